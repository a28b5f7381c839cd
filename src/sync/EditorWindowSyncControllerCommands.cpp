// The sync commands and the choice of the sync method: Synchronize, Save As New
// Sync File, Remove Sync ID, and the choice sheet they may ask with.

#include "EditorWindowSyncController.h"

#include "Alert.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "PhoneServiceFinder.h"
#include "ModalPresenter.h"
#include "Strings.h"
#include "SyncChoiceNewSheetController.h"
#include "SyncCommit.h"
#include "SynchronizationController.h"
#include "UserDefaults.h"

namespace {

const QString kDefaultSynchMethod = QStringLiteral("DefaultSynchMethod");

// Read again for each command, so a method changed in the preferences counts from the next command
// on.
qint64 defaultSyncMethod()
{
    return UserDefaults::standardUserDefaults().integerForKey(kDefaultSynchMethod);
}

void showSheetAlert(EditorWindowController *window, const QString &message, const QString &informative)
{
    Alert alert;
    alert.setAlertStyle(Alert::Style::Informational);
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    // The completion is empty because nothing here waits for the answer; the command has already
    // been given up when the sheet shows.
    alert.beginSheetModalForWindow(window->window(), {});
}

}  // namespace

// ---- Synchronize

void EditorWindowSyncController::synchronizeDatafiles()
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    if (!document)
        return;
    // 1.
    if (isTalkingToPhone())
        return;
    // Cleared ahead of the refusals below, so a command that stops there leaves no operation or
    // path of an earlier run in the finder.
    finder()->setWiFiOperation(0);
    finder()->setIPhonePath(QString());
    // One synchronisation at a time: its conflict window comes forward.
    if (m_session) {
        // The conflict window exists only once the merge has found conflicts. While the other copy
        // is still opening there is none, and the command just returns.
        if (auto *conflicts = qobject_cast<SynchronizationController *>(window->synchronizationController()))
            conflicts->showWindow();
        return;
    }
    const QString cannot = localizedString(QStringLiteral("Cannot synchronize"));
    // 2. The merge starts from the datafile as saved.
    if (document->isDocumentEdited()) {
        // The sheet only informs: the user saves and then chooses the command again, as nothing
        // resumes by itself.
        showSheetAlert(window, cannot,
                       localizedString(QStringLiteral("This datafile has unsaved changes. Save them first, then "
                                                      "synchronize.")));
        return;
    }
    // Its result must be saved in the end: refused now rather than after the merge.
    const QString refused = SyncCommit::whyNotSavable(window);
    // An empty string means that the datafile can be saved; any other text is the reason, shown as
    // it stands.
    if (!refused.isEmpty()) {
        showSheetAlert(window, cannot, refused);
        return;
    }
    // 3.
    setLocalSyncChoice();
}

void EditorWindowSyncController::setLocalSyncChoice()
{
    // The code is copied into the field for this run, so an answer from the sheet can replace it
    // without writing the default here. A stored 1 opens the sheet, while 0, 2 and 3 go straight
    // on to handleSynchronization().
    g_localSyncChoice = defaultSyncMethod();
    if (g_localSyncChoice == AskSyncMethod)
        beginSyncChoice(&EditorWindowSyncController::resolveLocalSyncChoice);
    else
        handleSynchronization();
}

void EditorWindowSyncController::resolveLocalSyncChoice(SyncChoiceNewSheetController *sheet)
{
    // Replaces the 1 that led to the sheet with the method chosen there; the rest is the same as
    // for a stored method.
    g_localSyncChoice = sheet->creationMethod();
    handleSynchronization();
}

void EditorWindowSyncController::handleSynchronization()
{
    if (g_localSyncChoice == NoSyncMethod) {
        // No method has been chosen (the preferences were reset): nothing to do.
        Workspace::beep();
        return;
    }
    // An earlier Save As New Sync File may have left this true, and the flag is what tells the two
    // kinds of run apart.
    g_savingAsNewSyncFile = false;
    if (g_localSyncChoice == LocalSyncMethod) {
        syncDatafileLocally();
    } else if (g_localSyncChoice == WiFiSyncMethod) {
        // The finder is prepared in full before the connection begins, so the search starts
        // without the path or the chosen service of an earlier run.
        finder()->setIPhonePath(QString());
        finder()->setServiceChosen(false);
        finder()->setWiFiOperation(1);
        beginWiFiConnection();
    }
}

// ---- Save As New Sync File

void EditorWindowSyncController::saveAsNewSyncFile()
{
    EditorWindowController *window = m_window;
    // A datafile that already has a Sync ID is paired; the ID must be removed before a new sync
    // file can be made with this command.
    if (!window || !window->document() || window->hasSyncID() || isTalkingToPhone())
        return;
    // 2.
    finder()->setWiFiOperation(0);
    finder()->setIPhonePath(QString());
    // 3.
    const qint64 method = defaultSyncMethod();
    // With no method stored, the default becomes 1, so a later Synchronize asks instead of
    // beeping. The local variable still holds 0, which is why the next test names both codes.
    if (method == NoSyncMethod)
        UserDefaults::standardUserDefaults().setIntegerForKey(AskSyncMethod, kDefaultSynchMethod);
    if (method == NoSyncMethod || method == AskSyncMethod) {
        beginSyncChoice(&EditorWindowSyncController::saveSyncChoiceDidEnd);
        return;
    }
    // Only a stored method other than 0 and 1 gets here, normally 2 or 3, and no sheet is needed.
    g_localSyncChoice = method;
    g_savingAsNewSyncFile = true;
    createNewSyncFile();
}

void EditorWindowSyncController::saveSyncChoiceDidEnd(SyncChoiceNewSheetController *sheet)
{
    g_localSyncChoice = sheet->creationMethod();
    createNewSyncFile();
}

void EditorWindowSyncController::createNewSyncFile()
{
    // Tested before the flag is set, so a sheet that ends without a method leaves the state of the
    // last run unchanged.
    if (g_localSyncChoice == NoSyncMethod)
        return;
    g_savingAsNewSyncFile = true;
    if (g_localSyncChoice == LocalSyncMethod) {
        createLocalSyncFile();
    } else if (g_localSyncChoice == WiFiSyncMethod) {
        // The WiFi operation is not set here, unlike in handleSynchronization():
        // saveAsNewSyncFile() has already put it to 0.
        finder()->setIPhonePath(QString());
        finder()->setServiceChosen(false);
        createWiFiSyncFile();
    }
}

// ---- Remove Sync ID

void EditorWindowSyncController::removeSyncID()
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    if (!document)
        return;
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("Are you sure that you want to remove the Synchronization ID?")));
    alert.setInformativeText(localizedString(QStringLiteral(
        "Once the Sync ID has been removed, this datafile will no longer synchronize with its current Sync File.\n\n"
        "This change will become permanent the next time you save changes to the datafile.")));
    alert.addButtonWithTitle(QStringLiteral("Remove It"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    // Buttons count in the order they were added, so the first is "Remove It". Any other answer
    // leaves the datafile unchanged.
    if (alert.runModal() != Alert::FirstButtonReturn)
        return;
    // An empty Sync ID is what createLocalSyncFile() takes as unpaired. It is only changed in
    // memory here, and marking the datafile changed makes the next save write it.
    window->settings()->setSyncID(QStringLiteral(""));
    window->session().setDatafileChanged();
    // The remembered sync file goes at once, without waiting for the save that makes the removal
    // of the Sync ID permanent.
    removeSyncFileForDatafile(document->fileURL());
}

// ---- the choice sheet

void EditorWindowSyncController::beginSyncChoice(void (EditorWindowSyncController::*didEnd)(SyncChoiceNewSheetController *))
{
    EditorWindowController *window = m_window;
    if (!window || !window->document())
        return;
    auto *sheet = QKSheetController::controller<SyncChoiceNewSheetController>();
    // The sheet ends later, perhaps after the window and this controller have gone, so the
    // callback tests a guarded pointer.
    const QPointer<EditorWindowSyncController> self(this);
    sheet->beginSyncChoiceForWindow(window->window(), window->isMobile(), this,
                                    [self, didEnd](SyncChoiceNewSheetController *chosen) {
                                        // The member pointer decides whether the answer leads to
                                        // Synchronize or to Save As New Sync File. QPointer has no
                                        // ->* operator, hence data().
                                        if (self)
                                            (self.data()->*didEnd)(chosen);
                                    });
}
