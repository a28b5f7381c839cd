/*
 * Builds and runs the find and replace panel, which works on the editor window that is the main
 * window at the time. Each button handler picks that window anew, refills the list of fields for
 * it and hands the texts and options to its EditorSearchController. The panel's window is built on
 * demand, so several methods call window() before they touch a widget. The choice in the field
 * list is remembered as a position outside the list, because the list is rebuilt at every button
 * press that finds a target. Handlers that change records stop if the datafile is a clone or is
 * syncing.
 */
#include "FindAndReplaceController.h"

#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "EditorSearchController.h"
#include "EditorWindowController.h"
#include "ModalPresenter.h"
#include "QKPopUpButtonCategories.h"
#include "Strings.h"
#include "UserDefaults.h"
#include "WindowTracker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Serves both as object name and as frame autosave name, so a change here alters both.
const QString kFrameName = QStringLiteral("FindAndReplaceController");

QPlainTextEdit *plainTextView(QWidget *parent, const QString &name)
{
    auto *view = new QPlainTextEdit(parent);
    view->setObjectName(name);
    // The Tab key moves on to the next control instead of putting a tab into the text.
    view->setTabChangesFocus(true);
    // Room for three lines plus 12 pixels: a line spacing of 16 gives a height of 60.
    view->setFixedHeight(view->fontMetrics().lineSpacing() * 3 + 12);
    return view;
}

// The search panels' windows: no datafile to work on.
bool isSearchPanel(const QWidget *window)
{
    if (!window)
        return false;
    // The panels are told by their localized titles, so loadWindow has to take its title from the
    // same key, or this panel would no longer be recognised.
    const QString title = window->windowTitle();
    return title == localizedString(QStringLiteral("Find and Replace")) ||
           title == localizedString(QStringLiteral("Multi-File Find"));
}

}  // namespace

FindAndReplaceController::FindAndReplaceController()
{
    setObjectName(kFrameName);
    setWindowFrameAutosaveName(kFrameName);
}

FindAndReplaceController::~FindAndReplaceController() = default;

void FindAndReplaceController::openFindAndReplaceDialog()
{
    window();
    showWindow();
}

// Creates the widgets and hands the window over with setWindow only when all of them are in place.
// The first target and the field list are left to windowDidLoad.
void FindAndReplaceController::loadWindow()
{
    auto *w = new QWidget(nullptr, Qt::Tool);
    w->setObjectName(QStringLiteral("FindAndReplaceWindow"));
    w->setWindowTitle(localizedString(QStringLiteral("Find and Replace")));
    auto *layout = new QVBoxLayout(w);
    m_datafileName = new QLabel(w);
    m_datafileName->setObjectName(QStringLiteral("datafileName"));
    layout->addWidget(m_datafileName);
    auto *form = new QFormLayout;
    m_findWhat = plainTextView(w, QStringLiteral("findWhat"));
    m_replaceWith = plainTextView(w, QStringLiteral("replaceWith"));
    m_searchIn = new QComboBox(w);
    m_searchIn->setObjectName(QStringLiteral("searchIn"));
    form->addRow(localizedString(QStringLiteral("Find:")), m_findWhat);
    form->addRow(localizedString(QStringLiteral("Replace with:")), m_replaceWith);
    form->addRow(localizedString(QStringLiteral("Search in:")), m_searchIn);
    layout->addLayout(form);
    auto *options = new QHBoxLayout;
    const auto box = [w, options](const char *title, const char *name) {
        auto *check = new QCheckBox(localizedString(QString::fromLatin1(title)), w);
        check->setObjectName(QString::fromLatin1(name));
        options->addWidget(check);
        return check;
    };
    m_caseSensitive = box("Case sensitive", "caseSensitive");
    m_wholeWord = box("Whole words", "wholeWord");
    m_limitToCurrentRecord = box("This record only", "limitToCurrentRecord");
    options->addStretch(1);
    layout->addLayout(options);
    auto *buttons = new QHBoxLayout;
    const auto button = [w, buttons](const char *title, const char *name) {
        auto *b = new QPushButton(localizedString(QString::fromLatin1(title)), w);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_replaceAllButton = button("Replace All", "replaceAllButton");
    m_replaceButton = button("Replace", "replaceButton");
    m_replaceThenFindButton = button("Replace and Find", "replaceThenFindButton");
    buttons->addStretch(1);
    m_findNextButton = button("Next", "findNextButton");
    m_findNextButton->setDefault(true);
    layout->addLayout(buttons);
    connect(m_findNextButton, &QPushButton::clicked, this, [this] { findNext(); });
    connect(m_replaceButton, &QPushButton::clicked, this, [this] { replace(); });
    connect(m_replaceAllButton, &QPushButton::clicked, this, [this] { replaceAll(); });
    connect(m_replaceThenFindButton, &QPushButton::clicked, this, [this] { replaceThenFind(); });
    // activated is sent only when the user picks an item, so the clearing and refilling in
    // addFieldsToPopup does not overwrite the remembered position.
    connect(m_searchIn, &QComboBox::activated, this, [this] { selectField(); });
    // Reacts only when this panel's own window becomes key. The test for null is needed because
    // windowIfLoaded() may give null as well, and two nulls would compare equal.
    connect(&WindowTracker::shared(), &WindowTracker::keyWindowChanged, this, [this](QWidget *key) {
        if (key && key == windowIfLoaded())
            windowDidBecomeKey();
    });
    w->resize(460, 260);
    setWindow(w);
}

void FindAndReplaceController::windowDidLoad()
{
    QWidget *main = WindowTracker::shared().mainWindow();
    if (!main || !anyDocumentOpen()) {
        close();
        return;
    }
    m_limitToCurrentRecord->setChecked(false);
    // Reset before takeMainWindow, which fills the list and selects the item at this position.
    _popupItem = 0;
    takeMainWindow();
}

// ---- the target

bool FindAndReplaceController::anyDocumentOpen()
{
    return !DocumentController::sharedDocumentController().documents().isEmpty();
}

void FindAndReplaceController::beep(Beep beep)
{
    if (beep == Beep::Always ||
        UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("GeneralBeepWhenFindFails")))
        Workspace::beep();
}

// Follows the main window if it is an editor. If not, it returns silently and the previous name,
// target and list stay, whereas chooseTarget beeps and returns null.
void FindAndReplaceController::takeMainWindow()
{
    QWidget *main = WindowTracker::shared().mainWindow();
    auto *target = qobject_cast<EditorWindowController *>(WindowController::controllerForWidget(main));
    if (!target || isSearchPanel(main))
        return;
    setDatafileName(displayedTitle(main));
    setDatafileWindowController(target);
    addFieldsToPopup(target);
}

// Gives the editor window a button is to act on, or null after asking for a beep, and then the
// caller must stop. With no document open the panel closes too. The name and the target are
// updated but not the field list, so the handlers call addFieldsToPopup themselves.
EditorWindowController *FindAndReplaceController::chooseTarget(Beep beep)
{
    if (!anyDocumentOpen()) {
        close();
        FindAndReplaceController::beep(beep);
        return nullptr;
    }
    QWidget *main = WindowTracker::shared().mainWindow();
    auto *target = qobject_cast<EditorWindowController *>(WindowController::controllerForWidget(main));
    if (!target || isSearchPanel(main)) {
        FindAndReplaceController::beep(beep);
        return nullptr;
    }
    setDatafileName(displayedTitle(main));
    setDatafileWindowController(target);
    return target;
}

// True means the caller must stop. The beep here does not depend on the preference, so a refused
// change is always heard.
bool FindAndReplaceController::refusesChange(EditorWindowController *target) const
{
    if (!target->session().isClone() && !target->session().nowSyncing())
        return false;
    Workspace::beep();
    return true;
}

void FindAndReplaceController::windowDidBecomeKey()
{
    if (!anyDocumentOpen()) {
        close();
        return;
    }
    takeMainWindow();
}

// Rebuilds the list for one datafile. Position and tag differ: with three fields, All Fields is at
// 0, the separator at 1, the fields at 2 to 4 with tags 0 to 2, and the text at 5. selectField
// remembers the position, while fieldsToSearchIn reads the tag. A null target is treated like a
// datafile without fields.
void FindAndReplaceController::addFieldsToPopup(EditorWindowController *target)
{
    window();
    using QKPopUpButtonCategories::addItemWithTitle;
    m_searchIn->clear();
    const std::shared_ptr<DatafileSettingsData> settings = target ? target->settings() : nullptr;
    const plist::ArrayPtr fields = settings ? settings->fields() : nullptr;
    if (fields && !fields->isEmpty()) {
        addItemWithTitle(m_searchIn, localizedString(QStringLiteral("All Fields")),
                         int(EditorSearchController::AllFieldsScope));
        m_searchIn->insertSeparator(m_searchIn->count());
        for (qsizetype i = 0; i < fields->size(); ++i) {
            // A field without a definition still gets an item, with an empty title, so that the
            // items after it keep their positions.
            const plist::DictionaryPtr definition = fields->value(i).toDictionary();
            addItemWithTitle(m_searchIn, definition ? definition->string(DatafileFieldKey::name) : QString(), int(i),
                             definition ? definition->string(DatafileFieldKey::identifier) : QString());
        }
        addItemWithTitle(m_searchIn, settings->textName(), int(EditorSearchController::FreeformTextScope));
    } else {
        addItemWithTitle(m_searchIn, localizedString(QStringLiteral("Whole Record")),
                         int(EditorSearchController::FreeformTextScope));
    }
    // A position this datafile does not have (or a separator) shows the first item.
    const bool valid = _popupItem >= 0 && _popupItem < m_searchIn->count() &&
                       m_searchIn->itemData(_popupItem, QKPopUpButtonCategories::TagRole).isValid();
    // Falling back to the first item leaves _popupItem unchanged, so the earlier choice comes back
    // with the next datafile that has a selectable item at that position.
    m_searchIn->setCurrentIndex(valid ? _popupItem : 0);
}

// ---- the buttons

bool FindAndReplaceController::searchForward(EditorWindowController *target)
{
    // A window without a search controller gives false. The check box is read below without a null
    // test, which relies on chooseTarget having built the window through setDatafileName.
    EditorSearchController *search = EditorSearchController::of(target);
    return search && search->forwardSearchForString(findWhat(), target, caseSensitiveIsOn(), wholeWordIsOn(), false,
                                                    fieldsToSearchIn(), true, m_limitToCurrentRecord->isChecked(),
                                                    false);
}

void FindAndReplaceController::findNext()
{
    EditorWindowController *target = chooseTarget(Beep::OnPreference);
    if (!target)
        return;
    // Has to come before the search: fieldsToSearchIn reads the selected tag, and the list may
    // still be that of another datafile.
    addFieldsToPopup(target);
    if (findWhat().isEmpty()) {
        beep(Beep::OnPreference);
        return;
    }
    // A search that finds nothing beeps by the same preference itself.
    searchForward(target);
}

// Passes on only the two texts and the case option, and does not search for the next place;
// replaceThenFind does both.
void FindAndReplaceController::replace()
{
    EditorWindowController *target = chooseTarget(Beep::OnPreference);
    if (!target || refusesChange(target))
        return;
    addFieldsToPopup(target);
    if (findWhat().isEmpty()) {
        beep(Beep::Always);
        return;
    }
    if (EditorSearchController *search = EditorSearchController::of(target))
        search->replaceString(findWhat(), replaceWith(), target, caseSensitiveIsOn());
}

void FindAndReplaceController::replaceAll()
{
    // The check box is read before chooseTarget runs, so the window must be built here first.
    window();
    const bool limit = m_limitToCurrentRecord->isChecked();
    EditorWindowController *target = chooseTarget(Beep::Always);
    if (!target || refusesChange(target))
        return;
    // Pending edits are taken over and saved first, so that the replacing works on them. This
    // happens even if the find text then turns out to be empty.
    target->updateCurrentRecord();
    target->session().autoSaveChanges(false);
    target->session().reloadShownRecord();
    addFieldsToPopup(target);
    if (findWhat().isEmpty()) {
        beep(Beep::Always);
        return;
    }
    // The shown record written back, and the replacing starts at the first record.
    if (limit) {
        target->saveIfDifferentRecord(nullptr);
    } else {
        target->session().goToLastRecord();
        target->session().goToFirstRecord();
    }
    if (EditorSearchController *search = EditorSearchController::of(target))
        search->replaceAll(findWhat(), replaceWith(), target, caseSensitiveIsOn(), wholeWordIsOn(), fieldsToSearchIn(),
                           limit);
    // The replacing may have changed the shown record, so it is read again.
    target->session().reloadShownRecord();
}

void FindAndReplaceController::replaceThenFind()
{
    EditorWindowController *target = chooseTarget(Beep::OnPreference);
    if (!target || refusesChange(target))
        return;
    addFieldsToPopup(target);
    if (findWhat().isEmpty()) {
        beep(Beep::Always);
        return;
    }
    EditorSearchController *search = EditorSearchController::of(target);
    if (!search)
        return;
    // The last hit field is looked at only after the replacement. A hit in field 3 is then set
    // back to 2, so that the forward search takes field 3 again; a hit in the text keeps its
    // marker.
    search->replaceString(findWhat(), replaceWith(), target, caseSensitiveIsOn());
    // The same field is searched again for its next occurrence (none, -1, becomes -2).
    if (target->session().lastHitField() != DatafileSession::FreeformTextHitField)
        target->session().setLastHitField(target->session().lastHitField() - 1);
    searchForward(target);
}

void FindAndReplaceController::selectField()
{
    _popupItem = m_searchIn->currentIndex();
}

// ---- what the panel holds

bool FindAndReplaceController::caseSensitiveIsOn() const
{
    return m_caseSensitive && m_caseSensitive->isChecked();
}

bool FindAndReplaceController::wholeWordIsOn() const
{
    return m_wholeWord && m_wholeWord->isChecked();
}

quint64 FindAndReplaceController::fieldsToSearchIn() const
{
    // Without a list yet the tag counts as -1. A negative tag is read as all fields, and a field's
    // own tag, such as 2, is returned as it is.
    const int tag = m_searchIn ? QKPopUpButtonCategories::selectedTag(m_searchIn) : -1;
    return tag < 0 ? EditorSearchController::AllFieldsScope : quint64(tag);
}

QString FindAndReplaceController::findWhat() const
{
    // Empty while the window is not built, which the button handlers treat like an empty text box.
    return m_findWhat ? m_findWhat->toPlainText() : QString();
}

QString FindAndReplaceController::replaceWith() const
{
    return m_replaceWith ? m_replaceWith->toPlainText() : QString();
}

void FindAndReplaceController::setDatafileName(const QString &name)
{
    // The label is created in loadWindow, so the window has to exist before the text is set.
    window();
    m_datafileName->setText(name);
}
