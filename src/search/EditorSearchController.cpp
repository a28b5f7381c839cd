/*
 * Turns keys in the find box and clicks on its arrows into one find-box action, which either
 * changes the selection of records or starts a text search. Both directions meet in findBoxAction:
 * Select mode branches off to quickSelect or quickSelectAll, an empty box steps through the
 * records, and other text is split into terms for the one-term or all-terms search. Two flags last
 * beyond a call: one stands in for a held Control key and is used up by the next Find mode action,
 * the other is cleared before each forward search and raised by it.
 */
#include "EditorSearchController.h"

#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FindBoxImages.h"
#include "LongJob.h"
#include "ModalPresenter.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"
#include "WindowTracker.h"
#include "formats/SearchTerms.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <vector>

namespace {

const QString kBeepWhenFindFails = QStringLiteral("GeneralBeepWhenFindFails");
// Compared with findDisplayState(); every other value runs as Find mode.
constexpr qint64 kSelectMode = 1;

}  // namespace

EditorSearchController::EditorSearchController(EditorWindowController *window) : m_window(window)
{
    buildButtons();
    if (QLineEdit *box = searchField())
        box->installEventFilter(this);
}

EditorSearchController::~EditorSearchController() = default;

// Null for a null window, and also when the window's hook is missing or of another class, so
// callers must test the answer.
EditorSearchController *EditorSearchController::of(EditorWindowController *window)
{
    return window ? dynamic_cast<EditorSearchController *>(window->editorSearchController()) : nullptr;
}

// ---- outlets

QLineEdit *EditorSearchController::searchField() const
{
    return m_window ? m_window->searchField() : nullptr;
}

QWidget *EditorSearchController::scrollView() const
{
    return searchField();
}

// ---- buttons

void EditorSearchController::buildButtons()
{
    QWidget *bar = m_window ? m_window->findBoxBar() : nullptr;
    // Only a box layout can take a widget at a given place. Without one no button or menu is made
    // and the button pointers stay null.
    auto *layout = bar ? qobject_cast<QBoxLayout *>(bar->layout()) : nullptr;
    if (!layout)
        return;
    // The option button before the find box, the arrows after it; the find box keeps the focus.
    m_findToggleButton = new QToolButton(bar);
    m_reverseSearchButton = new QToolButton(bar);
    m_forwardSearchButton = new QToolButton(bar);
    m_findToggleButton->setObjectName(QStringLiteral("findToggleButton"));
    m_reverseSearchButton->setObjectName(QStringLiteral("reverseSearchButton"));
    m_forwardSearchButton->setObjectName(QStringLiteral("forwardSearchButton"));
    for (QToolButton *button : {m_findToggleButton.data(), m_reverseSearchButton.data(), m_forwardSearchButton.data()}) {
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    // The loop has put all three buttons at the end; inserting this one again moves it. A bar
    // holding just the find box ends up as option button, find box, reverse, forward.
    layout->insertWidget(0, m_findToggleButton);
    m_findToggleButton->setCheckable(true);
    // clicked() comes from a click and not from setChecked(), so code that sets the checked state
    // does not toggle the mode again.
    connect(m_findToggleButton, &QToolButton::clicked, this, [this] { toggleFindButton(m_findToggleButton); });
    connect(m_reverseSearchButton, &QToolButton::clicked, this, [this] { reverseSearch(m_reverseSearchButton); });
    connect(m_forwardSearchButton, &QToolButton::clicked, this, [this] { forwardSearch(m_forwardSearchButton); });
    buildOptionMenu();
    findBoxPrepared();
}

// ---- the find box's keys

bool EditorSearchController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_findToggleButton && optionButtonEvent(event))
        return true;
    if (event->type() != QEvent::KeyPress || watched != searchField())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    // Only Shift is read from the key event. Alt and Control are looked up later in findBoxAction,
    // which serves the arrow buttons in the same way.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The find box never takes a line break.
        if (key->modifiers() & Qt::ShiftModifier)
            reverseSearch(this);
        else
            forwardSearch(this);
        // The key stops here, so the line edit does not emit returnPressed as well.
        return true;
    // Taken even without a table controller, so Tab does not move the focus along Qt's tab chain.
    // Shift-Tab arrives as Key_Backtab and takes the default path.
    case Qt::Key_Tab:
        if (m_window && m_window->editorTableController())
            m_window->editorTableController()->tableViewHit(this);
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// ---- the find box's actions

void EditorSearchController::forwardSearch(QObject *sender)
{
    // The forward searches only raise this flag, so a find from an earlier search would still show
    // if it were not cleared first.
    g_foundInForwardSearch = false;
    findBoxAction(false, false, sender);
}

void EditorSearchController::reverseSearch(QObject *sender)
{
    findBoxAction(true, false, sender);
}

void EditorSearchController::forwardSearchSkip()
{
    g_foundInForwardSearch = false;
    findBoxAction(false, true, this);
}

void EditorSearchController::reverseSearchSkip()
{
    findBoxAction(true, true, this);
}

void EditorSearchController::findBoxAction(bool reverse, bool skip, QObject *)
{
    EditorWindowController *w = m_window;
    if (!w || w->session().nowSyncing())
        return;
    const auto s = w->settings();
    if (s->findDisplayState() == kSelectMode) {
        if (reverse)
            quickSelectAll(this);
        else
            quickSelect(this);
        return;
    }
    const Qt::KeyboardModifiers modifiers = WindowTracker::shared().currentEventModifiers();
    // False while Control is held (Qt reports the Mac's Control key as Meta) or simulated. The
    // simulated key counts for one action, so it is cleared as soon as it is read, even when the
    // box turns out to be empty.
    const bool activate = !g_simulatedControlKeyDown && !(modifiers & Qt::MetaModifier);
    g_simulatedControlKeyDown = false;
    const QString text = searchField() ? searchField()->text() : QString();
    if (text.isEmpty()) {
        if (reverse)
            w->session().goToPreviousRecord();
        else
            w->session().goToNextRecord();
        return;
    }
    const QStringList terms = targetStringListInWindow(text, w);
    // Option: the rest of the shown record is skipped.
    if (!skip && (modifiers & Qt::AltModifier)) {
        // Has to happen before the search starts, because prepareSearch copies the hit position
        // and the text's selection into its Walk. Going forward, the freeform position makes the
        // search pass over the shown record's fields.
        w->session().setLastHitField(reverse ? 0 : DatafileSession::FreeformTextHitField);
        w->activateFreeformText(this);
        if (reverse)
            w->highlightBeginningOfCurrentRecord();
        else
            w->highlightEndOfCurrentRecord();
    }
    const bool caseSensitive = s->caseSensitiveSearches();
    // An empty term list takes the all-terms branch too, where the forward search returns false at
    // once.
    if (terms.size() == 1) {
        if (reverse)
            reverseSearchForString(terms.first(), w, caseSensitive, false, activate, AllFieldsScope);
        else
            forwardSearchForString(terms.first(), w, caseSensitive, false, activate, AllFieldsScope, true, false, false);
    } else if (reverse) {
        reverseSearchForArrayOfStrings(terms, w, caseSensitive, false, activate, AllFieldsScope);
    } else {
        forwardSearchForArrayOfStrings(terms, w, caseSensitive, false, activate, AllFieldsScope, true, false);
    }
    // An all-terms forward hit does not select the box's text itself, so it is done here for every
    // outcome.
    selectSearchField();
}

// ---- Select mode

void EditorSearchController::quickSelect(QObject *)
{
    EditorWindowController *w = m_window;
    if (!w || !w->session().catalog())
        return;
    const QString text = searchField() ? searchField()->text() : QString();
    if (text.isEmpty()) {
        w->session().goToNextRecord();
        return;
    }
    const QStringList terms = targetStringListInWindow(text, w);
    // What was typed into the shown record counts.
    w->updateCurrentRecord();
    // The records are tested as a long job that reads them; Stop leaves the selection as it was.
    const SubsetSortedDataPtr catalog = w->session().catalog();
    const bool caseSensitive = w->settings()->caseSensitiveSearches();
    std::vector<char> holding;
    LongJob job(w->window(), localizedString(QStringLiteral("Selecting…")));
    job.setStoppable(true);
    // The flags are used only after run() returns. A stopped job leaves before
    // selectHoldingForFind, so a partial result never reaches the catalog.
    if (job.run(catalog->count(), [&](LongJob::Control &control) {
            holding = catalog->holdingForFindCaseSensitive(terms, caseSensitive, &control);
        }) == LongJob::Outcome::Stopped)
        return;
    // Positions count within the selection, which has just changed, so the window goes to its
    // first record. On a false answer the shown record stays.
    if (catalog->selectHoldingForFind(holding)) {
        w->session().autoSaveChanges(false);
        w->session().showRecordAtIndex(0);
        w->freshenWindowContentSettings();
    } else if (UserDefaults::standardUserDefaults().boolForKey(kBeepWhenFindFails)) {
        Workspace::beep();
    }
}

void EditorSearchController::quickSelectAll(QObject *)
{
    EditorWindowController *w = m_window;
    if (!w || !w->session().catalog())
        return;
    const bool allSelected = w->session().catalog()->countSelected() == w->session().catalog()->count();
    // With 40 of 40 records selected and an empty box this goes to the previous record; with 12 of
    // 40 selected, or with text in the box, it selects all.
    if (allSelected && (!searchField() || searchField()->text().isEmpty()))
        w->session().goToPreviousRecord();
    else
        w->session().selectAllRecords();
}

QStringList EditorSearchController::targetStringListInWindow(const QString &text, EditorWindowController *window) const
{
    return SearchTerms::termsForText(text, window ? window->settings()->findEntryMode() : SearchTerms::ClassicEntryStyle);
}

quint64 EditorSearchController::columnFromFieldIndexInWindow(quint64 fieldIndex, EditorWindowController *window)
{
    if (!window)
        return 0;
    const plist::ArrayPtr fields = window->settings()->fields();
    quint64 column = 0;
    for (qsizetype i = 0; i < fields->size() && quint64(i) < fieldIndex; ++i) {
        const plist::DictionaryPtr field = fields->value(i).toDictionary();
        const plist::Value show = field ? field->value(QStringLiteral("Show")) : plist::Value();
        // For Show values of true, false and missing, field index 3 gives column 2. The field's
        // own Show is not looked at, and an index past the end counts every shown field.
        if (show.boolReading().value_or(true))
            ++column;
    }
    return column;
}

void EditorSearchController::selectSearchField()
{
    if (QLineEdit *box = searchField())
        box->selectAll();
}
