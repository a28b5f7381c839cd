// The window's actions, the notifications it observes, its answers as the
// window's delegate (becoming main, moving, resizing, closing), the password
// gate's timer and the refresh of a clone window.

#include "EditorWindowController.h"

#include "Alert.h"
#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "EditorEditingCommands.h"
#include "EditorFieldKeys.h"
#include "EditorSessionCommands.h"
#include "EditorTableController.h"
#include "EditorToolbarController.h"
#include "FreeformLineSort.h"
#include "FreeformTextView.h"
#include "ListViewSortMenu.h"
#include "Log.h"
#include "MenuItem.h"
#include "ModalPresenter.h"
#include "NotificationCenter.h"
#include "QKSharedController.h"
#include "SortTasksMenu.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "Timer.h"
#include "UserDefaults.h"
#include "WindowFrame.h"
#include "WindowTracker.h"

#include <QLineEdit>

namespace {

// Ties an editor window to the application around it: its actions and their validators, the
// notifications of its document and the events of its life up to closing. A clone window follows
// the document's first window, so many handlers branch on isClone() and send a clone to
// refreshFromMainWindow(). Closing has two stages: windowShouldClose() may refuse and ask again
// later through scheduleClose(), and windowWillClose() then releases the lock file, saves the
// settings and lowers the count of open datafiles, once per window.
const QString kDidAdd = QStringLiteral("DidAddRecordNotification");
const QString kFieldFormat = QStringLiteral("DatafileFieldFormatChangedNotification");
const QString kReverted = QStringLiteral("RevertedDatafileWindow");

}  // namespace

// ---- actions

void EditorWindowController::registerActions()
{
    // The records commands go to the session; the editor's own collaborators add theirs.
    EditorSessionCommands::installActions(this);
    EditorEditingCommands::installActions(this);
    EditorFieldKeys::installActions(this);
    FreeformLineSort::installActions(this);
    // Shared by the plain view commands below. It asks the session at each validation, so the
    // commands come back by themselves after a synchronisation.
    const auto notSyncing = [this](ValidatedItem &) { return !m_session->nowSyncing(); };
    addWindowAction(QStringLiteral("switchView:"), [this](QObject *s) { switchView(s); }, [this](ValidatedItem &) {
        // The settings and their fields can both be missing, so each is tested before use; without
        // at least one field the command stays off.
        auto fields = settings() ? settings()->fields() : nullptr;
        return !m_session->nowSyncing() && fields && !fields->isEmpty();
    });
    addWindowAction(
        QStringLiteral("activateFreeformText:"), [this](QObject *s) { activateFreeformText(s); }, notSyncing);
    addWindowAction(
        QStringLiteral("scaleFTA:"), [this](QObject *s) { scaleFTA(s); }, notSyncing);
    addWindowAction(
        QStringLiteral("increaseScale:"), [this](QObject *s) { increaseScale(s); }, notSyncing);
    addWindowAction(
        QStringLiteral("decreaseScale:"), [this](QObject *s) { decreaseScale(s); }, notSyncing);

    // The three record printouts need only canPrint(), while the list view printout also wants at
    // least one field, since fields make up its columns.
    const auto prints = [this](ValidatedItem &) { return canPrint(); };
    addWindowAction(QStringLiteral("printCurrentRecord:"), [this](QObject *s) { printCurrentRecord(s); }, prints);
    addWindowAction(
        QStringLiteral("printAllIndividualBasicViewRecords:"),
        [this](QObject *s) { printAllIndividualBasicViewRecords(s); }, prints);
    addWindowAction(
        QStringLiteral("printAllContinuousBasicViewRecords:"),
        [this](QObject *s) { printAllContinuousBasicViewRecords(s); }, prints);
    addWindowAction(
        QStringLiteral("printAllListViewRecords:"), [this](QObject *s) { printAllListViewRecords(s); },
        [this](ValidatedItem &) { return canPrint() && m_session->fieldCount() > 0; });
}

// ---- notifications

void EditorWindowController::registerObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Dropping the old registrations first makes a repeated call harmless; otherwise each handler
    // would run twice for one notification.
    center.removeObserver(this);
    // Passed as the object to observe. The handlers registered with it compare it once more
    // through isOwnDocument().
    const void *doc = document();
    center.addObserver(this, kDidAdd, doc, [this](const Notification &n) { didAddRecord(n); });
    center.addObserver(this, DatafileSession::didDeleteNotification(), doc, [this](const Notification &n) { didDeleteRecord(n); });
    center.addObserver(this, kFieldFormat, doc, [this](const Notification &n) { didChangeFieldFormat(n); });
    center.addObserver(this, kReverted, doc, [this](const Notification &n) { datafileReverted(n); });
    // The catalog may be replaced (a revert): the handler compares with the present one.
    center.addObserver(this, SubsetSortedData::selectionWouldBeEmptyErrorNotification, nullptr,
                       [this](const Notification &n) { emptySelectionAlert(n); });
}

bool EditorWindowController::isOwnDocument(const Notification &notification) const
{
    // The null test matters when the window has no document: a notification without an object
    // would then compare equal and pass for its own.
    return notification.object && notification.object == static_cast<const void *>(document());
}

EditorWindowController *EditorWindowController::mainWindowController() const
{
    DatafileDocument *doc = document();
    if (!doc)
        return nullptr;
    // The first controller in the document's list counts as the main window. The result is null
    // for an empty list or when the first controller is of another type, so callers have to check
    // it.
    const auto controllers = doc->windowControllers();
    return controllers.isEmpty() ? nullptr : qobject_cast<EditorWindowController *>(controllers.first());
}

void EditorWindowController::refreshFromMainWindow()
{
    // Text in a clone is for reading only; edits are made in the main window.
    if (m_freeformTextView)
        m_freeformTextView->setReadOnly(true);
    // The main window saves first, so that the reload below can pick up what was typed there. The
    // comparison with this window keeps it from acting as its own source when it heads the list.
    if (EditorWindowController *main = mainWindowController(); main && main != this)
        main->saveIfDifferentRecord(nullptr);
    if (m_editorTableController)
        m_editorTableController->reload();
    m_session->reloadShownRecord();
}

// The session takes records that come in into its catalog, and takes records
// that go out of it and its history; a clone shows what its main window shows.
void EditorWindowController::didAddRecord(const Notification &notification)
{
    if (isOwnDocument(notification) && m_session->isClone())
        refreshFromMainWindow();
}

void EditorWindowController::didDeleteRecord(const Notification &notification)
{
    if (isOwnDocument(notification) && m_session->isClone())
        refreshFromMainWindow();
}

void EditorWindowController::didChangeFieldFormat(const Notification &notification)
{
    // Clones stay out of this, so one format change marks the datafile as changed through the main
    // window alone.
    if (!isOwnDocument(notification) || m_session->isClone())
        return;
    setupTables();
    m_session->setDatafileChanged();
}

void EditorWindowController::datafileReverted(const Notification &notification)
{
    if (!isOwnDocument(notification))
        return;
    if (m_session->isClone()) {
        refreshFromMainWindow();
        return;
    }
    // Editing ends while the old catalog is still in place, before the record being edited is let
    // go.
    endEditing();
    m_session->setCatalog(datafileCatalog());
    // The shown record came from the catalog just replaced, so it is dropped before the tables are
    // set up and the record is loaded anew.
    m_session->setShownRecord(nullptr);
    setupTables();
    reloadStatusBar();
    m_session->reloadShownRecord();
}

void EditorWindowController::emptySelectionAlert(const Notification &notification)
{
    // This observer is registered without an object and hears every catalog, so a notification
    // from another datafile's catalog is turned away here.
    if (!m_session->catalog() || notification.object != static_cast<const void *>(m_session->catalog().get()))
        return;
    // A clone shares the catalog: the document's first window answers for both.
    if (mainWindowController() != this)
        return;
    Alert alert;
    alert.setAlertStyle(Alert::Style::Informational);
    alert.setMessageText(localizedString(QStringLiteral("Selection Did Not Change")));
    alert.setInformativeText(localizedString(QStringLiteral(
        "Selection criterion would have caused zero records to be selected (viewable), which cannot be done")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    // The sheet goes to the application's main window, and to this controller's own window when
    // there is none.
    QWidget *main = WindowTracker::shared().mainWindow();
    alert.beginSheetModalForWindow(main ? main : window(), [](int) {});
}

void EditorWindowController::darkModeChanged()
{
    Log::system(QStringLiteral("Dark mode changed"));
    applyDarkMode();
}

// ---- window delegate

void EditorWindowController::windowDidBecomeMain()
{
    // With the old search text selected, the next typing replaces it.
    if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("GeneralHighlightFindField")) && m_searchField)
        m_searchField->selectAll();
    // The palette, the save-as title and the menus set further down are shared by all windows, so
    // each window brings them up to date when it becomes main.
    updateRecordInfoPalette();
    if (m_session->isClone())
        refreshFromMainWindow();
    else if (m_freeformTextView)
        m_freeformTextView->setReadOnly(false);
    // The title offers the format the document does not have: a mobile datafile is offered the Pro
    // wording, any other the Mobile wording.
    if (QKSharedController *app = QKSharedController::mainController()) {
        if (MenuItem *saveAs = app->saveAsMenuItem())
            saveAs->setTitle(localizedString(isMobile() ? QStringLiteral("Save As Norvane Pro Datafile...")
                                                        : QStringLiteral("Save As Norvane Mobile Datafile...")));
    }
    // The timer dies with the window.
    Timer::performAfterDelay(1.0, this, [this] { setCanSaveChanges(); });
    SortTasksMenu::setupSortTasksMenu(this);
    resetScaleMenu();
}

void EditorWindowController::windowDidMove()
{
    QWidget *w = windowIfLoaded();
    // Moves made while the window is hidden or still being prepared are not the user's, and
    // storing them would overwrite the saved frame.
    if (!w || !w->isVisible() || g_preparing)
        return;
    const QString frame = WindowFrame::frameStringOfWindow(w);
    // The same frame again is no change of the settings.
    if (frame != currentViewFrame())
        setCurrentViewFrame(frame);
}

void EditorWindowController::windowDidResize()
{
    QWidget *w = windowIfLoaded();
    if (!w || !w->isVisible() || g_preparing)
        return;
    // Called with the size already reached; the flag is put back to false afterwards, so the
    // resize does not count as still under way.
    windowWillResizeToSize(w->size());
    g_windowWillResize = false;
    // A clone only refreshes and returns before the frame is stored, so its size does not replace
    // the main window's.
    if (m_session->isClone()) {
        refreshFromMainWindow();
        return;
    }
    const QString frame = WindowFrame::frameStringOfWindow(w);
    if (frame != currentViewFrame())
        setCurrentViewFrame(frame);
    // The field being edited is wrapped again for the new width; with none in
    // editing, resizing starts no editing.
    if (settings()->mode() == QLatin1String("Basic") && m_editorTableController && isEditingField())
        m_editorTableController->updateLineWrapping(nullptr);
}

void EditorWindowController::windowDidEndSheet()
{
    // Rebuilt only when the format changed since it was built: rebuilding it
    // after every sheet would only flicker.
    if (m_editorToolbarController &&
        m_editorToolbarController->builtFormat() != EditorToolbarController::toolbarFormat())
        m_editorToolbarController->showChangedStyle();
}

// ---- closing

bool EditorWindowController::windowShouldClose()
{
    // A clone closes at once, without the shutdown steps below, which concern the whole document.
    if (m_session->isClone())
        return true;
    // The hold is an optional callback; when it is set and answers true, the window stays open and
    // nothing has been shut down yet.
    if (m_closeHold && m_closeHold())
        return false;
    DatafileDocument *doc = document();
    const auto controllers = doc ? doc->windowControllers() : QList<WindowController *>();
    // Looks for another editor window of this document that is a clone or is syncing. Controllers
    // of other types fail the cast and do not hold up the closing.
    for (WindowController *other : controllers) {
        auto *editor = qobject_cast<EditorWindowController *>(other);
        if (!editor || editor == this)
            continue;
        if (editor->session().isClone() || editor->session().nowSyncing()) {
            // The other window goes first; this one is asked again afterwards, so the
            // document's closing question runs once.
            editor->performClose();
            scheduleClose();
            return false;
        }
    }
    // Reached only when no other window has to go first. What follows is shut down while the
    // question is still being answered, so true must be the only answer from here on.
    if (g_remoteWindowController)
        g_remoteWindowController->performClose();
    if (g_synchronizationController)
        g_synchronizationController->close();
    shutDownNetServices();
    // The scale menu outlives the window, so the check mark of its current item is taken off.
    if (g_currentScaleMenuItem)
        g_currentScaleMenuItem->setState(0);
    return true;
}

void EditorWindowController::scheduleClose()
{
    // A delay of 0 puts this off to a later turn of the event loop, after the close request just
    // made has returned. It goes on only when a single controller is left, so a window that stayed
    // open also stops this one.
    Timer::performAfterDelay(0, this, [this] {
        DatafileDocument *doc = document();
        if (doc && doc->windowControllers().size() == 1)
            performClose();
    });
}

// Tells the caller whether a record was noted. windowWillClose() has it on the left of its
// condition, so the identifier is in the settings before they are compared with what was last
// written.
bool EditorWindowController::noteMostRecentRecord()
{
    auto s = settings();
    // With opening to the first or last record chosen, the place is fixed already and no record
    // needs to be remembered.
    if (!s || s->openToFirstRecord() || s->openToLastRecord() || !m_session->shownRecord())
        return false;
    s->setMostRecentRecord(m_session->shownRecord()->identifier());
    return true;
}

void EditorWindowController::windowWillClose()
{
    // The flag lets the steps run once even if the window reports its closing again; a clone has
    // none of them to do.
    if (m_session->isClone() || m_closeSteps)
        return;
    m_closeSteps = true;
    DatafileDocument *doc = document();
    if (!doc)
        return;
    // 1. The lock file this window made.
    m_session->releaseLockFile();
    // 2. A write that would store again just what the last write of the file
    // stored is left out (a synchronisation that saved just before it reopens).
    if (noteMostRecentRecord() && !doc->holdsOnlyWhatWasLastWritten())
        settings()->setDatafileSettingsDidChange(true);
    // 3.
    doc->updateSettingsOnly();
    // 4.
    if (m_countedOpen) {
        // Cleared before counting down, so that this window can lower the number of open datafiles
        // only once.
        m_countedOpen = false;
        if (QKSharedController *app = QKSharedController::mainController()) {
            // The old count decides whether this is the last datafile: 1 becomes 0 and sets the
            // flag to true, while 3 becomes 2 and sets it to false.
            const int count = app->openDatafileCount();
            app->setOpenDatafileCount(count - 1);
            app->setLastDatafileClosing(count == 1);
        }
    }
}
