// The local sync file: making one (a copy that shares the datafile's Sync ID),
// synchronising with it (open it, merge, then the conflict window or the
// commit) and opening the datafile again afterwards.

#include "EditorWindowSyncController.h"

#include "Alert.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "FilePanel.h"
#include "ModalPresenter.h"
#include "QKFilePathStringCategories.h"
#include "QKStringCategories.h"
#include "Strings.h"
#include "SyncCommit.h"
#include "SyncMerge.h"
#include "SyncSession.h"
#include "SynchronizationController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

namespace {

// The same file, whatever the spelling (links, "..", a second name of a hard link).
bool sameFile(const QString &a, const QString &b)
{
    // A datafile never saved has an empty path, and that must not count as equal to another path,
    // not even to a second empty one.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists()) {
        // The canonical path has links and ".." resolved, so a link to "/data/a.nv3" and that path
        // itself give the same text.
        if (first.canonicalFilePath() == second.canonicalFilePath())
            return true;
        // Two hard links to one file have different canonical paths. They share the device and
        // inode numbers, and both must agree because an inode number is unique only within its
        // device. If either stat call fails, the files count as different.
        struct stat one {};
        struct stat other {};
        return ::stat(QFile::encodeName(a).constData(), &one) == 0 &&
               ::stat(QFile::encodeName(b).constData(), &other) == 0 && one.st_dev == other.st_dev &&
               one.st_ino == other.st_ino;
    }
    // At least one file does not exist, and a canonical path would be empty for it. The cleaned
    // absolute paths are compared instead, so "/data/x/../a.nv3" equals "/data/a.nv3"; links are
    // not followed here.
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

void showAlert(QWidget *window, const QString &message, const QString &informative)
{
    Alert alert;
    alert.setAlertStyle(Alert::Style::Informational);
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.beginSheetModalForWindow(window, {});
}

void showWithItselfAlert(QWidget *window)
{
    showAlert(window, localizedString(QStringLiteral("You cannot synchronize a datafile with itself.")),
              localizedString(QStringLiteral(
                  "Perhaps you intended to synchronize with a file with the same name, but in a different location.")));
}

}  // namespace

// ---- making a sync file

void EditorWindowSyncController::createLocalSyncFile()
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    if (!document)
        return;
    const QString notMade = localizedString(QStringLiteral("The sync file could not be made."));
    // Asked before the panel opens, because a Sync ID made below has to be saved into the
    // datafile's own file as well.
    const QString refused = SyncCommit::whyNotSavable(window);
    if (!refused.isEmpty()) {
        showAlert(window->window(), notMade, refused);
        return;
    }
    // 1. and 2.
    SavePanel panel;
    // The copy is of the same kind as the datafile, so the extension follows from it and is not a
    // choice: "nvm" for a mobile datafile, "nv3" for a desktop one.
    panel.setAllowedFileTypes({document->isMobile() ? QStringLiteral("nvm") : QStringLiteral("nv3")});
    panel.setCanCreateDirectories(true);
    panel.setCanSelectHiddenExtension(true);
    panel.setTitle(localizedString(QStringLiteral(" ")));
    panel.setNameFieldStringValue(window->windowTitleForDocumentDisplayName(document->displayName()));
    if (!document->fileURL().isEmpty())
        panel.setDirectory(QFileInfo(document->fileURL()).absolutePath());
    // Nothing has been changed up to here, so a cancelled panel needs no clean-up.
    if (panel.runModal() != SavePanel::OK || panel.path().isEmpty())
        return;
    const QString path = panel.path();
    // Tested before anything is written, as the copy would otherwise go over the datafile's own
    // file.
    if (sameFile(path, document->fileURL())) {
        showWithItselfAlert(window->window());
        return;
    }

    // 3. A new pairing starts with nothing to synchronise.
    const auto settings = document->datafileSettings();
    // Remembers whether the ID is made by this call. A datafile that already had one keeps its ID
    // and its flags, both now and after a failure.
    const bool madeSyncID = settings->syncID().isEmpty();
    // Must be taken before resetSyncFlags() clears the flags below, or a failure would have
    // nothing to put back.
    const SyncBookkeeping before = SyncBookkeeping::of(document);
    if (madeSyncID) {
        settings->setSyncID(QKStringCategories::universallyUniqueIdentifier());
        SyncMerge::resetSyncFlags(window->session());
    }
    // A failure leaves the datafile unpaired and the chosen file as it was.
    const std::optional<QByteArray> earlier = SyncWriter::bytesAt(path);
    // The write and the save finish after this method has returned, so the callbacks hold guarded
    // pointers to the window and the document.
    const QPointer<EditorWindowController> guard(window);
    const QPointer<DatafileDocument> doc(document);
    const QString datafilePath = document->fileURL();
    // The one way back for three failures: the copy not written, the copy not readable, the
    // datafile not saved. It captures its values by copy because it runs later; written says
    // whether the chosen file has to be restored too.
    const auto undo = [guard, doc, before, madeSyncID, path, earlier, datafilePath, notMade](const QString &reason,
                                                                                            bool written) {
        // Only a pairing made by this call is taken apart, and only while the document is still
        // open.
        if (doc && madeSyncID) {
            doc->datafileSettings()->setSyncID(QStringLiteral(""));
            before.putBack(doc);
            removeSyncFileForDatafile(datafilePath);
        }
        QString error;
        // After a failed write there is no new copy to replace, so the file is restored only when
        // the write had succeeded.
        if (written)
            SyncWriter::current().putBack(path, earlier, &error);
        SyncCommit::showFailure(guard, notMade,
                                Strings::stringWithFormat(localizedString(QStringLiteral("Error: %@")), reason));
    };
    // 4.
    SyncWriter::current().writeCopy(document, path, SyncCommit::typeNameFor(document), [=](bool written,
                                                                                            const QString &error) {
        if (!doc || !guard)
            return;
        if (!written) {
            undo(error, false);
            return;
        }
        QString readError;
        // The copy must open again before it is remembered as the sync file and before the new
        // Sync ID is saved, so an unreadable copy never becomes half of a pair.
        if (!SyncWriter::current().readBack(doc, path, &readError)) {
            undo(readError, true);
            return;
        }
        // 5.
        setSyncFileForDatafile(datafilePath, path);
        // 6. The Sync ID must reach the datafile's own file too, or the copy is paired with nothing.
        if (!madeSyncID)
            return;
        // Marks the new Sync ID as a change to be saved; a datafile that was already paired has
        // returned above and is not saved again.
        guard->session().setDatafileChanged();
        // If this save fails, the written copy carries a Sync ID the datafile's file lacks, so the
        // copy is put back along with the settings. On success nothing is left to do.
        SyncWriter::current().saveLocal(doc, [undo](bool saved, const QString &saveError) {
            // The save may fail without a text, and the alert then uses a general sentence.
            if (!saved)
                undo(saveError.isEmpty() ? localizedString(QStringLiteral("The datafile could not be saved.")) : saveError,
                     true);
        });
    });
}

// ---- synchronising with it

void EditorWindowSyncController::syncDatafileLocally()
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    if (!document)
        return;
    // 1.
    g_origingalDatafileDocument = document;
    // The window controller and the URL are noted now because toggleOriginalDatafile2() closes the
    // one and reopens the other after the commit. The URL also serves syncDatafileLocally2() to
    // detect a datafile chosen as its own sync file.
    window->setOriginalWindowController(firstEditorOf(document));
    window->setOriginalDatafileURL(QUrl::fromLocalFile(document->fileURL()));
    // 2.
    OpenPanel panel;
    panel.setAllowedFileTypes({QStringLiteral("nv3"), QStringLiteral("nvm")});
    panel.setAllowsMultipleSelection(false);
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(true);
    panel.setResolvesAliases(true);
    panel.setMessage(localizedString(QStringLiteral("Select a Datafile for Synchronization")));
    // 3.
    const QString remembered = syncFileForDatafile(document->fileURL());
    // A remembered sync file supplies both name and folder, so the usual case needs only a
    // confirmation. Otherwise the panel starts in the datafile's own folder with no name.
    if (!remembered.isEmpty()) {
        panel.setNameFieldStringValue(QFileInfo(remembered).fileName());
        panel.setDirectory(QFileInfo(remembered).absolutePath());
    } else {
        panel.setNameFieldStringValue(QStringLiteral(""));
        if (!document->fileURL().isEmpty())
            panel.setDirectory(QFileInfo(document->fileURL()).absolutePath());
    }
    // 4.
    if (panel.runModal() != SavePanel::OK || panel.path().isEmpty())
        return;
    // Kept for the later steps. It replaces the remembered sync file only after the Sync ID and
    // field tests have passed, so a wrong choice does not disturb the default.
    g_remoteDatafileURL = panel.path();
    syncDatafileLocally2();
}

void EditorWindowSyncController::syncDatafileLocally2()
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    if (!document)
        return;
    // 1.
    if (sameFile(g_remoteDatafileURL, QKFilePathStringCategories::pathForFileURL(window->originalDatafileURL()))) {
        // No session has been made yet and auto-save still runs, so returning is enough here.
        showWithItselfAlert(window->window());
        return;
    }
    // 2.
    window->endEditing();
    // Done before the session starts, so the merge and any conflict window find every local record
    // in the selection.
    SyncMerge::selectAllRecords(window->session());
    // Filled in completely before it goes into m_session, whose presence makes
    // synchronizeDatafiles() refuse a second run.
    auto session = std::make_shared<SyncSession>();
    session->local = window;
    session->method = LocalSyncMethod;
    session->localFields = window->settings()->fields();
    m_session = session;
    // From here on each way out has to reach endSession(), which is what turns auto-save on again;
    // until then a half-merged datafile is not auto-saved.
    window->session().setAutoSaveSuspended(true);
    // 3. The merge runs once the open is over, from the event loop.
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        g_remoteDatafileURL, true, [self = QPointer<EditorWindowSyncController>(this)](Document *opened, bool,
                                                                                      const QString &errorText) {
            // The cast gives null both for a failed open and for a document of another kind. The
            // next line tells them apart: something opened that is no datafile gets its own
            // message, otherwise the open's error text is kept.
            const QPointer<DatafileDocument> remote(qobject_cast<DatafileDocument *>(opened));
            const QString error = opened && !remote ? localizedString(QStringLiteral("It is no datafile.")) : errorText;
            // With the controller gone nobody would merge or close the opened copy, so it is
            // closed here.
            if (!self) {
                SyncCommit::closeOtherCopy(remote);
                return;
            }
            // Queued with the controller as receiver, so Qt drops the call if the controller is
            // destroyed first, and self is valid when the merge runs.
            QMetaObject::invokeMethod(
                self, [self, remote, error] { self->mergeWithOpenedSyncFile(remote, error); }, Qt::QueuedConnection);
        });
    // This trace comes before the merge's own, even if the open finishes at once, because the
    // merge waits for the event loop.
    updateMinorStatus(QStringLiteral("Exited syncDatafileLocally2 Line 2594"));
}

void EditorWindowSyncController::mergeWithOpenedSyncFile(DatafileDocument *remote, const QString &openError)
{
    // 4.
    updateMinorStatus(QStringLiteral("re-entered completionHandler syncDatafileLocally2 Line 2338"));
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    // A share of its own keeps the session object alive to the end of this method, even where a
    // step drops m_session.
    const std::shared_ptr<SyncSession> session = m_session;
    const QString cannot = localizedString(QStringLiteral("Cannot synchronize"));
    if (abandonedWhileOpening(remote))
        return;
    // The tests run in a fixed order: no copy at all, the datafile itself, the Sync IDs, then the
    // fields. The later ones read the remote document and need it to be there and to be another
    // one.
    if (!remote) {
        updateMinorStatus(QStringLiteral("Could not open remoteDocument: syncDatafileLocally Line 25912"));
        // The session ends before the alert shows, so auto-save is back while the sheet waits for
        // its OK.
        endSession();
        showAlert(window->window(), cannot,
                  openError.isEmpty() ? localizedString(QStringLiteral("The sync file could not be opened.")) : openError);
        return;
    }
    // Another spelling of the datafile's own file opens the same document.
    if (remote == document) {
        // The opened document is not closed here, unlike in the refusals below: it is the datafile
        // the user is working in.
        endSession();
        showWithItselfAlert(window->window());
        return;
    }
    // A Sync ID missing on either side passes; only two IDs that differ refuse the pair.
    if (!SyncMerge::syncIDsMatch(document, remote)) {
        SyncCommit::closeOtherCopy(remote);
        endSession();
        showAlert(window->window(), cannot,
                  localizedString(QStringLiteral("The selected datafile is not the sync file of this datafile: the "
                                                 "two files have different Sync IDs.")));
        return;
    }
    // 5.
    if (!SyncMerge::goodMatchBetweenLocalDatafile(document, remote)) {
        // Nothing has been merged yet, so closing the copy and ending the session is all that a
        // mismatch needs.
        SyncCommit::closeOtherCopy(remote);
        endSession();
        showAlert(window->window(), cannot,
                  localizedString(QStringLiteral("The field structure of the selected datafile does not match.")));
        return;
    }
    // 6.
    setSyncFileForDatafile(document->fileURL(), g_remoteDatafileURL);
    session->remote = remote;
    session->remotePath = remote->fileURL();
    // Copied before the merge pass, which empties the datafile's own list. The commit is given
    // these identifiers, and handOverConflicts() puts them back if it cannot go on.
    for (const plist::Value &value : *document->datafileSettings()->deletedIdentifiers())
        session->deletedBefore.append(value.toString());
    // The pass appends each record flagged on both sides to the session's list, and that list
    // alone decides below between the commit and the conflict window.
    const SyncMergeCounts counts = mergeIntoWindow(window, remote, session->conflicts, session->localFields);
    // The emptied deletion list is a change too: with counts of 0, 0 and 0 but one earlier
    // deletion, the datafile still has to be saved. Refused deletions change nothing and do not
    // count.
    if (counts.overwritten + counts.created + counts.deleted > 0 || !session->deletedBefore.isEmpty())
        window->session().setDatafileChanged();
    // 7. and 8.
    if (session->conflicts.isEmpty())
        finishWithoutConflicts(remote);
    else
        handOverConflicts(remote);
}

SyncMergeCounts EditorWindowSyncController::mergeIntoWindow(EditorWindowController *window, DatafileDocument *remote,
                                                            QStringList &conflicts, const plist::ArrayPtr &localFields)
{
    if (!window)
        return {};
    const SyncMergeCounts counts = SyncMerge::mergePass(window->session(), remote, conflicts, localFields);
    // One beep for each refused deletion: with refused at 2 it beeps twice, with 0 not at all.
    for (int i = 0; i < counts.refused; ++i)
        Workspace::beep();
    return counts;
}

void EditorWindowSyncController::finishWithoutConflicts(DatafileDocument *remote)
{
    EditorWindowController *window = m_window;
    // Held here because the path and the deletions are still needed after the other copy has been
    // closed.
    const std::shared_ptr<SyncSession> session = m_session;
    // 8.1.
    SyncCommit::closeOtherCopy(remote);
    // 8.2. to 8.4., in the order that loses nothing.
    const QPointer<EditorWindowSyncController> self(this);
    // The commit gets the path and not the document, which is closed by now. The completion may
    // come after the controller has gone, hence the guard.
    SyncCommit::commit(window, session->remotePath, session->deletedBefore, [self](bool committed) {
        if (!self)
            return;
        // Ends the session whether or not the commit succeeded. Only a commit that did is followed
        // by closing and reopening the datafile; after a failure the window stays open with the
        // merged records.
        self->endSession();
        // 8.5.
        if (committed && self->m_window)
            self->toggleOriginalDatafile2(self->m_window->originalWindowController());
    });
}

void EditorWindowSyncController::handOverConflicts(DatafileDocument *remote)
{
    EditorWindowController *window = m_window;
    EditorWindowController *remoteWindow = firstEditorOf(remote);
    // Conflicts are resolved between two windows, so without one for the other copy the
    // synchronisation stops here.
    if (!remoteWindow) {
        SyncCommit::closeOtherCopy(remote);
        // The merge pass has already emptied the list, so the deletions go back for the next
        // synchronisation. This must precede endSession(), which drops the session that holds
        // them.
        SyncBookkeeping::putBackDeletions(window->document(), m_session->deletedBefore);
        endSession();
        return;
    }
    // Every record of the other copy selected, so each conflict has its position
    // there; that document is never saved.
    EditorWindowRecordsController::selectAllRecordsOfCatalog(remoteWindow);
    // 2. to 4.
    remoteWindow->setNowSyncing(true);
    if (QWidget *w = remoteWindow->window()) {
        // Over WiFi the other copy's file has a made-up name: the local title serves.
        const QString title = m_session->method == WiFiSyncMethod
                                  ? window->windowTitleForDocumentDisplayName(window->document()->displayName())
                                  : remoteWindow->windowTitleForDocumentDisplayName(remote->displayName());
        // "[*]" is Qt's placeholder for the mark of a modified window and does not show as text:
        // "Notes" reads "Notes-REMOTE".
        w->setWindowTitle(title +
                          localizedString(QStringLiteral("-REMOTE")) + QStringLiteral("[*]"));
        // Shifted by 48 pixels each way, so that the two windows do not lie exactly on top of each
        // other if they opened at the same place.
        w->move(w->pos() + QPoint(48, 48));
    }
    // 5. and 6.
    SynchronizationController *conflicts = SynchronizationController::controller();
    // The session is handed over before the conflict window is set up. It stays under way when
    // this method returns, with auto-save still suspended until endSession() is called.
    conflicts->setSession(m_session);
    conflicts->initSyncController(window, remoteWindow, m_session->conflicts, qint32(m_session->method), window);
    // Both windows are given the same conflict controller. synchronizeDatafiles() finds it through
    // the local window and brings it forward when the command is chosen again.
    window->setSynchronizationController(conflicts);
    remoteWindow->setSynchronizationController(conflicts);
    remote->setOpenedReadOnly(true);
    window->setRemoteWindowController(remoteWindow);
}

// ---- opening the datafile again

void EditorWindowSyncController::toggleOriginalDatafile2(EditorWindowController *controller)
{
    // Read before the close below, because the window that holds the URL may be gone afterwards.
    const QString path =
        m_window ? QKFilePathStringCategories::pathForFileURL(m_window->originalDatafileURL()) : QString();
    // Also taken before the close. The guarded pointer becomes null if closing destroys the
    // document, and the reopening then does not wait for it.
    const QPointer<Document> closing = controller ? controller->document() : nullptr;
    // Closing the window may take this controller with it: nothing of it is used afterwards.
    if (controller)
        controller->close();
    // Without a path there is nothing to open again; the window has been closed all the same.
    if (path.isEmpty())
        return;
    // Opened from the event loop, once the closed datafile has written what its
    // close writes: an open that waited for that write inside a queued call
    // could wait for ever, as the write's completion is itself a queued call.
    DocumentController &documents = DocumentController::sharedDocumentController();
    // The function holds only the shared document controller and its own copy of the path, so it
    // can run after this controller has been destroyed.
    const auto open = [&documents, path] {
        QMetaObject::invokeMethod(
            &documents,
            [&documents, path] {
                // The callback only writes a trace, through a static method that needs no
                // controller; a failed open shows no alert from here.
                documents.openDocumentWithContentsOfURLDisplay(path, true, [](Document *opened, bool, const QString &) {
                    updateMinorStatus(opened ? QStringLiteral("toggleOriginalDatafile succeeded")
                                             : QStringLiteral("toggleOriginalDatafile failed"));
                });
            },
            Qt::QueuedConnection);
    };
    // With writes still pending, the reopening is started by their completion, so the file is read
    // with its final contents. Either way open() only queues the call, and the open itself comes
    // from the event loop.
    if (closing && closing->hasWritesInProgress())
        closing->whenWritesFinished(open);
    else
        open();
}
