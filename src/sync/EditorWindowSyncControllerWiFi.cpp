// Synchronising with the phone: finding its server, what the port says, the
// download of the phone's copy into the Datafiles folder, and the merge with it.

#include "EditorWindowSyncController.h"

#include "Alert.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "EditorProgressSheet.h"
#include "EditorWindowController.h"
#include "HttpExchange.h"
#include "Log.h"
#include "ParseAhead.h"
#include "PhoneServiceFinder.h"
#include "Strings.h"
#include "SyncCommit.h"
#include "SyncDownload.h"
#include "SyncMerge.h"
#include "SyncSession.h"
#include "formats/PhoneProtocol.h"
#include "plist/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Matched in resolvedPhone against the finder's operation. With no finder yet wiFiOperation
// reports 0, which is neither this nor kUpload.
constexpr qint32 kDownloadAndMerge = 1;
constexpr qint32 kUpload = 2;
// A datafile may be larger than the size that asks first.
constexpr qint64 kMaxDatafileBytes = qint64(2) << 30;

}  // namespace

// Looks at the first window controller only. The result is null for a null document, for one
// opened without a window, and when that controller is of another type, so callers have to accept
// null.
EditorWindowController *EditorWindowSyncController::firstEditorOf(Document *document)
{
    if (!document || document->windowControllers().isEmpty())
        return nullptr;
    return qobject_cast<EditorWindowController *>(document->windowControllers().first());
}

// Made on first use and owned as a Qt child of this controller. That is why the callbacks may
// capture this: the finder is destroyed along with it.
PhoneServiceFinder *EditorWindowSyncController::finder()
{
    if (m_finder)
        return m_finder;
    PhoneServiceFinder::Owner owner;
    owner.window = [this]() -> QWidget * { return m_window ? m_window->window() : nullptr; };
    owner.resolved = [this](const QString &port) { resolvedPhone(port); };
    owner.nothingFound = [this] { noPhoneFound(); };
    m_finder = new PhoneServiceFinder(std::move(owner), this);
    return m_finder;
}

// Asks the member, not finder(), so a mere query does not create a finder.
qint32 EditorWindowSyncController::wiFiOperation() const
{
    return m_finder ? m_finder->wifiOperation() : 0;
}

void EditorWindowSyncController::beginWiFiConnection()
{
    finder()->beginWiFiConnection();
}

void EditorWindowSyncController::shutDownNetServices()
{
    if (m_finder)
        m_finder->shutDownNetServices();
}

// The action is attached to the panel that is open now, so the panel has to be started first;
// without one only the flag is reset. The reset belongs before sendCopy, which reads m_cancelled
// once its copy is made and would otherwise drop the upload for an earlier cancel.
void EditorWindowSyncController::offerCancel()
{
    m_cancelled = false;
    if (m_window && m_window->progressPanel())
        m_window->progressPanel()->setCancelAction([this] { cancelExchangeWithPhone(); });
}

void EditorWindowSyncController::stopOfferingCancel()
{
    if (m_window && m_window->progressPanel())
        m_window->progressPanel()->setCancelAction({});
}

// Ends neither the panel nor the session. That is left to the code waiting for the result:
// finishGet for a download, the callbacks of sendCopy for an upload. The flag covers the time
// before a post, when there is no exchange to cancel.
void EditorWindowSyncController::cancelExchangeWithPhone()
{
    stopOfferingCancel();
    m_cancelled = true;
    // An upload whose copy is still being made stops once it is made.
    if (m_exchange)
        m_exchange->cancel();
}

void EditorWindowSyncController::showWiFiAlert(const QString &message, const QString &informative)
{
    if (!m_window)
        return;
    Alert alert;
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.beginSheetModalForWindow(m_window->window(), {});
}

// ---- what the resolve found

void EditorWindowSyncController::resolvedPhone(const QString &port)
{
    EditorWindowController *window = m_window;
    if (!window || !window->document())
        return;
    updateMinorStatus(QStringLiteral("Line 1804 netServiceDidResolveAddress"));
    const bool mobile = window->isMobile();
    const phone::ServerKind kind = finder()->serverKind(port);
    // The pair must match: a mobile window is refused when the port says Desktop, any other window
    // when it says Mobile. This comes before either transfer starts, so a wrong pair costs nothing
    // but the alert.
    if (kind == (mobile ? phone::ServerKind::Desktop : phone::ServerKind::Mobile)) {
        finder()->stopResolvingService();
        showWiFiAlert(QStringLiteral("Incorrect Datafile Type"),
                      mobile ? QStringLiteral("An nvm datafile cannot be synced to Norvane Mobile PLUS.\nIt requires "
                                              "Norvane Mobile.")
                             : QStringLiteral("An nv3 datafile cannot be synced to Norvane Mobile.\nIt requires "
                                              "Norvane Mobile PLUS."));
        return;
    }
    // The port names no known kind, so the service sheet is shown and resolving is left running,
    // unlike in the branches around this one.
    if (kind == phone::ServerKind::None) {
        finder()->showServiceSheet();
        return;
    }
    finder()->stopResolvingService();
    if (finder()->wifiOperation() == kDownloadAndMerge) {
        performGet();
    } else if (finder()->wifiOperation() == kUpload) {
        // performPost starts no panel itself, while uploadNewSyncFile hangs its cancel action on
        // the open one, so it is started here. performGet starts its own.
        window->startIndeterminateProgressPanel(localizedString(QStringLiteral("Uploading...")));
        performPost();
    }
}

void EditorWindowSyncController::noPhoneFound()
{
    // The finder's report can come late. It is ignored when an exchange is running, a session
    // exists or a phone path is already known; otherwise it would close the panel of work in
    // progress.
    if (isTalkingToPhone() || m_session || !finder()->iPhonePath().isEmpty())
        return;
    finder()->shutDownNetServices();
    if (m_window)
        m_window->endIndeterminateProgressPanel();
    showWiFiAlert(localizedString(QStringLiteral("No Norvane Mobile Server Detected")),
                  QStringLiteral("Make sure the WiFi Server page is open in Norvane Mobile."));
}

// ---- the download

void EditorWindowSyncController::performGet()
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    // m_exchange holds a single exchange, so a second download is not begun over a running one.
    if (!document || isTalkingToPhone())
        return;
    if (finder()->iPhonePath().isEmpty()) {
        showWiFiAlert(localizedString(QStringLiteral("No Norvane Mobile Server Detected")),
                      QStringLiteral("Make sure the WiFi Server page is open in Norvane Mobile."));
        return;
    }
    // 1.
    window->startIndeterminateProgressPanel(localizedString(QStringLiteral("Downloading...")));
    // Must follow the start of the panel, since the cancel action is set on it.
    offerCancel();
    // 2. The phone keeps its datafiles under their file names.
    HttpRequestSpec spec;
    spec.url = phone::datafileURL(finder()->iPhonePath(), QFileInfo(document->fileURL()).fileName(), QString());
    // The limit is 2 << 30, or 2147483648 bytes, one more than a signed 32-bit number holds; hence
    // the qint64 in the constant.
    spec.maxReplyBytes = kMaxDatafileBytes;
    spec.timeouts = HttpExchange::defaultTimeouts();
    m_exchange = HttpExchange::start(spec, this, [this](const HttpResult &result) {
        // Cleared before the result is handled, because finishGet can run on through the merge
        // into an upload that sets m_exchange anew. Clearing it afterwards would lose that
        // exchange.
        m_exchange = nullptr;
        finishGet(result);
    });
}

// Called both before a session exists, from finishGet, and after saveGottenFile has set one, so
// endSession has to cope with either. The panel goes before the alert's sheet is put on the same
// window.
void EditorWindowSyncController::downloadFailed(const QString &informative)
{
    if (m_window)
        m_window->endIndeterminateProgressPanel();
    endSession();
    showWiFiAlert(localizedString(QStringLiteral("Download Failed")), informative);
}

void EditorWindowSyncController::finishGet(const HttpResult &result)
{
    EditorWindowController *window = m_window;
    if (!window || !window->document())
        return;
    stopOfferingCancel();
    // Tested before arrived, so that a download the user stopped ends quietly and not with a
    // failure alert.
    if (result.cancelled) {
        finder()->shutDownNetServices();
        window->endIndeterminateProgressPanel();
        endSession();
        return;
    }
    // 3.
    if (!result.arrived) {
        downloadFailed(phone::downloadFailureText(result.description, result.reason, result.errorCode));
        return;
    }
    // 4.
    switch (phone::classifyDownload(result.body)) {
    case phone::DownloadReply::Empty:
    case phone::DownloadReply::Other:
        downloadFailed(localizedString(QStringLiteral("What the phone sent is not a datafile.")));
        return;
    // A phone that lacks the file is no failure: no alert is shown and nothing is merged. The
    // original URL is set before toggleOriginalDatafile2, the same order as after the upload of a
    // new sync file.
    case phone::DownloadReply::FileNotFound:
        window->endIndeterminateProgressPanel();
        finder()->setServiceChosen(false);
        finder()->shutDownNetServices();
        window->setOriginalDatafileURL(QUrl::fromLocalFile(window->document()->fileURL()));
        toggleOriginalDatafile2(firstEditorOf(window->document()));
        return;
    case phone::DownloadReply::Datafile:
        saveGottenFile(result.body);
        return;
    }
}

void EditorWindowSyncController::saveGottenFile(const QByteArray &data)
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    if (!document)
        return;
    // Out of the Datafiles folder, and held against the clean-up of leftovers.
    QString error;
    std::shared_ptr<SyncDownload> download =
        SyncDownload::make(document->isMobile() ? QStringLiteral(".nvm") : QStringLiteral(".nv3"), &error);
    if (!download) {
        updateMinorStatus(QStringLiteral("Download failed"));
        downloadFailed(error);
        return;
    }
    // Read before the download is moved into the session, which leaves the local pointer empty.
    const QString path = download->path();
    auto session = std::make_shared<SyncSession>();
    session->local = window;
    session->method = WiFiSyncMethod;
    session->downloadedCopy = path;
    session->download = std::move(download);
    // Set before the file is written, so that a failed write reaches endSession with the session
    // in place. performPost also goes by m_session to choose between the merged datafile and a new
    // sync file.
    m_session = session;
    window->session().setAutoSaveSuspended(true);
    // Parsed while it is written, for the open that follows; the end of the session withdraws it.
    ParseAhead::offer(path, data);
    // Only merged and deleted again: it need not outlive a crash.
    if (!AtomicFile::write(path, data, &error, AtomicFile::Flush::NotNeeded)) {
        updateMinorStatus(QStringLiteral("Download failed"));
        downloadFailed(error);
        return;
    }
    updateMinorStatus(QStringLiteral("Download successful"));
    syncDatafileOnWiFi();
}

void EditorWindowSyncController::syncDatafileOnWiFi()
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    const std::shared_ptr<SyncSession> session = m_session;
    if (!document || !session)
        return;
    // 3.1.
    g_origingalDatafileDocument = document;
    // toggleOriginalDatafile reads this controller back once the merged datafile is uploaded and
    // saved.
    window->setOriginalWindowController(firstEditorOf(document));
    window->setOriginalDatafileURL(QUrl::fromLocalFile(document->fileURL()));
    updateMinorStatus(QStringLiteral("Line 1377 ") + document->fileURL());
    // 3.2.
    window->incrementProgressPanel(localizedString(QStringLiteral("Synchronizing...")));
    // 3.3.
    window->endEditing();
    SyncMerge::selectAllRecords(window->session());
    // Noted before the merge, which is given these fields as they stood at the start.
    session->localFields = window->settings()->fields();
    // 3.4. Opened without a window; the merge runs from the event loop.
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        session->downloadedCopy, false,
        [self = QPointer<EditorWindowSyncController>(this)](Document *opened, bool, const QString &errorText) {
            // A guarded pointer, since the merge is queued and the document could be closed before
            // it runs. A document of another type gives null here, and the next line then supplies
            // the error text for it.
            const QPointer<DatafileDocument> remote(qobject_cast<DatafileDocument *>(opened));
            const QString error = opened && !remote ? localizedString(QStringLiteral("It is no datafile.")) : errorText;
            // With the controller gone nobody else would close the copy just opened.
            if (!self) {
                SyncCommit::closeOtherCopy(remote);
                return;
            }
            // Lets the open finish before the merge touches its document. With self as the
            // context, Qt does not run the call once self is destroyed.
            QMetaObject::invokeMethod(
                self, [self, remote, error] { self->mergeWithPhoneCopy(remote, error); }, Qt::QueuedConnection);
        });
}

void EditorWindowSyncController::mergeWithPhoneCopy(DatafileDocument *remote, const QString &openError)
{
    EditorWindowController *window = m_window;
    DatafileDocument *document = window ? window->document() : nullptr;
    const std::shared_ptr<SyncSession> session = m_session;
    const QString cannot = localizedString(QStringLiteral("Cannot synchronize"));
    // Has to come first: below it the window, document and session are used without a further
    // check.
    if (abandonedWhileOpening(remote))
        return;
    // 4.
    if (!remote || remote == document) {
        Log::system(Strings::stringWithFormat(QStringLiteral("Unable to open %@: Error %@"),
                                              QUrl::fromLocalFile(session->downloadedCopy).toString(), openError));
        window->endIndeterminateProgressPanel();
        endSession();
        showWiFiAlert(cannot, localizedString(QStringLiteral("The datafile from the phone could not be opened.")) +
                                  (openError.isEmpty() ? QString() : QStringLiteral("\n\n") + openError));
        return;
    }
    // 5.
    updateMinorStatus(QStringLiteral("Line1412"));
    updateMinorStatus(remote->fileURL());
    // A copy of another pair is refused before anything changes.
    if (!SyncMerge::syncIDsMatch(document, remote)) {
        SyncCommit::closeOtherCopy(remote);
        window->endIndeterminateProgressPanel();
        endSession();
        showWiFiAlert(cannot, localizedString(QStringLiteral("The datafile on the phone is not the sync file of this "
                                                             "datafile: the two files have different Sync IDs.")));
        return;
    }
    // 7.
    if (!SyncMerge::goodMatchBetweenLocalDatafile(document, remote)) {
        // Read before the copy is closed and the session ended, while its file is still held. If
        // the read fails, nothing is sent back to the phone.
        const std::optional<QByteArray> phoneCopy = SyncWriter::bytesAt(session->downloadedCopy);
        SyncCommit::closeOtherCopy(remote);
        window->endIndeterminateProgressPanel();
        updateMinorStatus(QStringLiteral("Line 1417 openDocument error"));
        endSession();
        updateMinorStatus(QStringLiteral("Line 1438"));
        updateMinorStatus(document->fileURL());
        if (phoneCopy)
            cancelWiFiSync(*phoneCopy);
        showWiFiAlert(cannot, localizedString(QStringLiteral("The field structure of the selected datafile does not match.")));
        return;
    }
    // 6.
    session->remote = remote;
    session->remotePath = session->downloadedCopy;
    // Collected before the merge and before uploadMerged empties the list. SyncBookkeeping needs
    // them to put the deletions back if the phone does not take the upload.
    for (const plist::Value &value : *document->datafileSettings()->deletedIdentifiers())
        session->deletedBefore.append(value.toString());
    const SyncMergeCounts counts = mergeIntoWindow(window, remote, session->conflicts, session->localFields);
    // Earlier deletions count too: with 0 overwritten, 0 created and 0 deleted but one identifier
    // in deletedBefore, the datafile is still marked as changed.
    if (counts.overwritten + counts.created + counts.deleted > 0 || !session->deletedBefore.isEmpty())
        window->session().setDatafileChanged();
    // The merge filled this list. When it is empty the upload follows at once with the panel left
    // open; otherwise the panel closes, the phone's copy gets the window it was opened without,
    // and no upload starts here.
    if (session->conflicts.isEmpty()) {
        SyncCommit::closeOtherCopy(remote);
        uploadMerged();
        return;
    }
    window->endIndeterminateProgressPanel();
    if (remote->windowControllers().isEmpty())
        remote->makeWindowControllers();
    remote->showWindows();
    handOverConflicts(remote);
}

// ---- reopening

void EditorWindowSyncController::toggleOriginalDatafile(const QString &trace)
{
    updateMinorStatus(trace);
    // Passes on the controller noted by syncDatafileOnWiFi, or null when the window is gone.
    toggleOriginalDatafile2(m_window ? m_window->originalWindowController() : nullptr);
}
