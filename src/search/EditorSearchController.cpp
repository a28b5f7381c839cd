#include "EditorSearchController.h"

#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FindBoxImages.h"
#include "ModalPresenter.h"
#include "SearchTerms.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"
#include "WindowTracker.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace {

const QString kMagnifyingGlassDisabled = QStringLiteral("MagnifyingGlassDisabled");
const QString kBeepWhenFindFails = QStringLiteral("GeneralBeepWhenFindFails");
constexpr qint64 kSelectMode = 1;

QString toggleToolTip(bool locked)
{
    // Set as they are, not looked up in the string tables.
    return locked ? QStringLiteral("This button is disabled. See the last item in the Find sub-menu under the Edit menu.")
                  : QStringLiteral("Click to toggle between Find and Select.\nOption-click to toggle between Classic "
                                   "Norvane-style and Internet-style searching.\nControl-click to toggle "
                                   "Case-sensitive searching.");
}

}  // namespace

EditorSearchController::EditorSearchController(EditorWindowController *window) : m_window(window)
{
    buildButtons();
    if (QLineEdit *box = searchField())
        box->installEventFilter(this);
}

EditorSearchController::~EditorSearchController() = default;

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
    layout->insertWidget(0, m_findToggleButton);
    m_findToggleButton->setCheckable(true);
    connect(m_findToggleButton, &QToolButton::clicked, this, [this] { toggleFindButton(m_findToggleButton); });
    connect(m_reverseSearchButton, &QToolButton::clicked, this, [this] { reverseSearch(m_reverseSearchButton); });
    connect(m_forwardSearchButton, &QToolButton::clicked, this, [this] { forwardSearch(m_forwardSearchButton); });
    findBoxPrepared();
}

void EditorSearchController::findBoxPrepared()
{
    if (!m_window)
        return;
    const auto s = m_window->settings();
    const qint64 mode = s->findDisplayState();
    if (m_findToggleButton)
        m_findToggleButton->setChecked(mode == kSelectMode);
    setArrowButtons(mode);
    setOptionImage(s->findEntryMode(), s->caseSensitiveSearches());
    searchOptionLockChanged();
}

void EditorSearchController::searchOptionLockChanged()
{
    if (m_findToggleButton)
        m_findToggleButton->setToolTip(
            toggleToolTip(UserDefaults::standardUserDefaults().boolForKey(kMagnifyingGlassDisabled)));
}

void EditorSearchController::setOptionImage(qint64 entryMode, bool caseSensitive)
{
    const QString name = entryMode == SearchTerms::ClassicEntryStyle
                             ? (caseSensitive ? QStringLiteral("TB_C_findButtonAmperCase") : QStringLiteral("TB_C_findButtonAmper"))
                             : (caseSensitive ? QStringLiteral("TB_C_findButtonQuotesCase") : QStringLiteral("TB_C_findButtonQuotes"));
    FindBoxImages::setImages(m_findToggleButton, name, name);
}

void EditorSearchController::setArrowButtons(qint64 findMode)
{
    const bool select = findMode == kSelectMode;
    const QString forwardKey = QStringLiteral("\nCommand-G");
    const QString reverseKey = QStringLiteral("\nCommand-Shift-G");
    if (select) {
        FindBoxImages::setImages(m_reverseSearchButton, QStringLiteral("TB_C_selectAllButton"),
                                 QStringLiteral("TB_C_selectAllButtonDark"));
        FindBoxImages::setImages(m_forwardSearchButton, QStringLiteral("TB_C_selectButton"),
                                 QStringLiteral("TB_C_selectButtonDark"));
    } else {
        FindBoxImages::setImages(m_reverseSearchButton, QStringLiteral("TB_C_findBwd"), QStringLiteral("TB_C_findBwdDark"));
        FindBoxImages::setImages(m_forwardSearchButton, QStringLiteral("TB_C_findFwd"), QStringLiteral("TB_C_findFwdDark"));
    }
    if (m_reverseSearchButton)
        m_reverseSearchButton->setToolTip(
            localizedString(select ? QStringLiteral("Select ALL records.")
                                   : QStringLiteral("Perform reverse search for text in Find Box.")) +
            reverseKey);
    if (m_forwardSearchButton)
        m_forwardSearchButton->setToolTip(
            localizedString(select ? QStringLiteral("Select records that contain text in Find Box.")
                                   : QStringLiteral("Perform forward search for text in Find Box.")) +
            forwardKey);
}

// ---- the find box's keys

bool EditorSearchController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != searchField())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The find box never takes a line break.
        if (key->modifiers() & Qt::ShiftModifier)
            reverseSearch(this);
        else
            forwardSearch(this);
        return true;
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

void EditorSearchController::findBoxAction(bool reverse, bool skip, QObject *sender)
{
    EditorWindowController *w = m_window;
    if (!w || w->nowSyncing())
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
    const bool activate = !g_simulatedControlKeyDown && !(modifiers & Qt::MetaModifier);
    g_simulatedControlKeyDown = false;
    const QString text = searchField() ? searchField()->text() : QString();
    if (text.isEmpty()) {
        if (reverse)
            w->goToPreviousRecord(sender);
        else
            w->goToNextRecord(sender);
        return;
    }
    const QStringList terms = targetStringListInWindow(text, w);
    // Option: the rest of the shown record is skipped.
    if (!skip && (modifiers & Qt::AltModifier)) {
        w->setLastHitField(reverse ? 0 : EditorWindowController::FreeformTextHitField);
        w->activateFreeformText(this);
        if (reverse)
            w->highlightBeginningOfCurrentRecord();
        else
            w->highlightEndOfCurrentRecord();
    }
    const bool caseSensitive = s->caseSensitiveSearches();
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
    selectSearchField();
}

// ---- Select mode

void EditorSearchController::quickSelect(QObject *sender)
{
    EditorWindowController *w = m_window;
    if (!w || !w->catalog())
        return;
    const QString text = searchField() ? searchField()->text() : QString();
    if (text.isEmpty()) {
        w->goToNextRecord(sender);
        return;
    }
    const QStringList terms = targetStringListInWindow(text, w);
    // What was typed into the shown record counts.
    w->updateCurrentRecord();
    if (w->catalog()->selectForFindCaseSensitive(terms, w->settings()->caseSensitiveSearches())) {
        w->autoSaveChanges(false);
        w->loadRecordAtIndex(0);
        w->freshenWindowContentSettings();
    } else if (UserDefaults::standardUserDefaults().boolForKey(kBeepWhenFindFails)) {
        Workspace::beep();
    }
}

void EditorSearchController::quickSelectAll(QObject *sender)
{
    EditorWindowController *w = m_window;
    if (!w || !w->catalog())
        return;
    const bool allSelected = w->catalog()->countSelected() == w->catalog()->count();
    if (allSelected && (!searchField() || searchField()->text().isEmpty()))
        w->goToPreviousRecord(sender);
    else
        w->selectAllRecords(sender);
}

void EditorSearchController::toggleFindButton(QObject *sender)
{
    Q_UNUSED(sender);
    EditorWindowController *w = m_window;
    if (!w)
        return;
    const auto s = w->settings();
    const qint64 mode = s->findDisplayState();
    if (UserDefaults::standardUserDefaults().boolForKey(kMagnifyingGlassDisabled)) {
        Workspace::beep();
    } else {
        const qint64 style = s->findEntryMode();
        const bool caseSensitive = s->caseSensitiveSearches();
        const Qt::KeyboardModifiers modifiers = WindowTracker::shared().currentEventModifiers();
        if (modifiers & Qt::AltModifier) {
            const qint64 flipped = style == SearchTerms::InternetEntryStyle ? SearchTerms::ClassicEntryStyle
                                                                            : SearchTerms::InternetEntryStyle;
            s->setFindEntryMode(flipped);
            setOptionImage(flipped, caseSensitive);
        } else if (modifiers & Qt::MetaModifier) {
            s->setCaseSensitiveSearches(!caseSensitive);
            setOptionImage(style, !caseSensitive);
        } else {
            const qint64 flipped = mode == kSelectMode ? 0 : kSelectMode;
            s->setFindDisplayState(flipped);
            setArrowButtons(flipped);
        }
        s->setDatafileSettingsDidChange(true);
    }
    // The button shows the mode, whatever the click changed.
    if (m_findToggleButton)
        m_findToggleButton->setChecked(s->findDisplayState() == kSelectMode);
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
