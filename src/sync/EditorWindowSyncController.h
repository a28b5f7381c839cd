#pragma once

// The synchronisation of one editor window: the commands Synchronize, Save As
// New Sync File and Remove Sync ID, the choice of the sync method, the local
// sync file, and the state a running synchronisation keeps. One controller
// belongs to each editor window (a child of its controller, made when the
// window's actions are installed); the editor itself knows nothing of it.
//
// The sync method code (the user default "DefaultSynchMethod"): 0 none chosen,
// 1 ask each time, 2 WiFi, 3 local sync file.
//
// The g_ fields carry the names the rest of the system gives them; fields of
// our own are m_.
//
// Definitions by concern:
//   EditorWindowSyncController.cpp          the window's controller, actions, validation, menu items, traces
//   EditorWindowSyncControllerCommands.cpp  Synchronize, Save As New Sync File, Remove Sync ID, the method choice
//   EditorWindowSyncControllerLocal.cpp     the local sync file: making one, synchronising with it, reopening
//   EditorWindowSyncControllerWiFi.cpp      the phone: finding it, the download, the merge with its copy
//   EditorWindowSyncControllerUpload.cpp    the uploads: a new WiFi sync file, the merged datafile, the phone's copy back
//
// Over WiFi nothing is committed before the phone has it: the upload is a copy
// written from the merged datafile with its flags cleared; only once the phone
// took it are the cleared flags and deletions kept and the datafile saved. A
// failed upload puts them back and saves the merged datafile, so the next
// synchronisation picks up where this one stopped; the Sync ID stays (only a
// new sync file that did not reach the phone goes back to having none). The
// copy downloaded from the phone never outlives the synchronisation.

#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "HttpExchange.h"
#include "MenuBuilder.h"
#include "SyncMerge.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DatafileCheckedCopy;
class DatafileDocument;
class Document;
class PhoneServiceFinder;
class SyncChoiceNewSheetController;
struct HttpResult;
struct SyncBookkeeping;
struct SyncSession;

class EditorWindowSyncController : public QObject {
    Q_OBJECT
public:
    // Sync method codes.
    static constexpr qint64 NoSyncMethod = 0;
    static constexpr qint64 AskSyncMethod = 1;
    static constexpr qint64 WiFiSyncMethod = 2;
    static constexpr qint64 LocalSyncMethod = 3;

    explicit EditorWindowSyncController(EditorWindowController *window);
    ~EditorWindowSyncController() override;

    // The controller of a window (null for none).
    static EditorWindowSyncController *forWindow(EditorWindowController *window);
    // The first window of a document (null for none).
    static EditorWindowController *firstEditorOf(Document *document);
    EditorWindowController *windowController() const { return m_window; }

    // ---- joining the window and the menus
    // "synchronizeDatafiles:", "saveAsNewSyncFile:" and "removeSyncID:" with their validation.
    static QList<EditorWindowAction> actions(EditorWindowController *window);
    // Makes the window's controller and hands its actions to add.
    static void installActions(EditorWindowController *window, const EditorWindowActionAdder &add);
    static QList<MenuItemSpec> menuItems();
    static bool validateAction(EditorWindowController *window, const QString &action);

    // ---- the commands
    void synchronizeDatafiles();
    void setLocalSyncChoice();
    // The did-end of the choice sheet for Synchronize (OK only).
    void resolveLocalSyncChoice(SyncChoiceNewSheetController *sheet);
    void handleSynchronization();
    void saveAsNewSyncFile();
    // The did-end of the choice sheet for Save As New Sync File (OK only).
    void saveSyncChoiceDidEnd(SyncChoiceNewSheetController *sheet);
    void createNewSyncFile();
    void removeSyncID();

    // ---- the local sync file
    void createLocalSyncFile();
    void syncDatafileLocally();
    void syncDatafileLocally2();
    // Closes the window controller and opens the starting datafile again.
    void toggleOriginalDatafile2(EditorWindowController *controller);
    // The merge pass on the window's session (SyncMerge::mergePass, which the
    // window follows); each deletion the datafile refused, its last record, is
    // told with a beep, as Delete Record tells it.
    static SyncMergeCounts mergeIntoWindow(EditorWindowController *window, DatafileDocument *remote,
                                           QStringList &conflicts, const plist::ArrayPtr &localFields);

    // ---- WiFi
    // The largest datafile file that goes to the phone without a warning: 400 MB.
    static constexpr qint64 maxWiFiSyncFileBytes = 419430400;
    // Megabytes (of 1,048,576 bytes) cut after the first decimal: "450.9".
    static QString megabytesText(qint64 bytes);
    void beginWiFiConnection();
    // Save As New Sync File over WiFi: the size warning, then the search for the phone.
    void createWiFiSyncFile();
    // Asks whether to go on with a datafile of sizeText megabytes.
    bool reportWiFiFileTooLarge(const QString &sizeText);
    void createWiFiSyncFile2();
    // The download of the phone's copy ("Downloading...").
    void performGet();
    void saveGottenFile(const QByteArray &data);
    void syncDatafileOnWiFi();
    // The upload after the search found the phone: the new sync file, or the merged datafile.
    void performPost();
    // Puts the phone's own copy back on the phone unchanged (a field structure mismatch).
    void cancelWiFiSync(const QByteArray &phoneCopy);
    // Forgets the transport state (what the window asks when its last window closes).
    void shutDownNetServices();
    PhoneServiceFinder *finder();
    // An exchange with the phone is under way.
    bool isTalkingToPhone() const { return m_exchange != nullptr; }

    // ---- the sync-file default of a datafile: "<path>-sync" -> the sync file's URL
    static QString syncFileDefaultKey(const QString &datafilePath);
    static QString syncFileForDatafile(const QString &datafilePath);  // a path, or empty
    static void setSyncFileForDatafile(const QString &datafilePath, const QString &syncFilePath);
    static void removeSyncFileForDatafile(const QString &datafilePath);

    // A trace line on standard error ("  %s\n").
    static void updateMinorStatus(const QString &status);

    // ---- state
    qint64 localSyncChoice() const { return g_localSyncChoice; }
    qint32 wiFiOperation() const;
    bool savingAsNewSyncFile() const { return g_savingAsNewSyncFile; }
    QString remoteDatafileURL() const { return g_remoteDatafileURL; }
    // The synchronisation under way, between the merge (over WiFi: the download) and its end.
    std::shared_ptr<SyncSession> session() const { return m_session; }
    // It ends: auto-save comes back and the copy downloaded from the phone is deleted.
    void endSession();
    // The conflict window's Done over WiFi.
    void finishWiFiSynchronization() { uploadMerged(); }

private:
    void showNotAvailable();
    // The sheet for the choice, with the did-end to run on OK.
    void beginSyncChoice(void (EditorWindowSyncController::*didEnd)(SyncChoiceNewSheetController *));
    // When the window or its session went while the other copy opened: that copy
    // is closed, the session ended, and true.
    bool abandonedWhileOpening(DatafileDocument *remote);
    // The other copy is open: the tests, the merge, then the conflict window or the commit.
    void mergeWithOpenedSyncFile(DatafileDocument *remote, const QString &openError);
    void finishWithoutConflicts(DatafileDocument *remote);
    void handOverConflicts(DatafileDocument *remote);
    // ---- WiFi
    void resolvedPhone(const QString &port);
    void noPhoneFound();
    void finishGet(const HttpResult &result);
    void downloadFailed(const QString &informative);
    void mergeWithPhoneCopy(DatafileDocument *remote, const QString &openError);
    // The end of a synchronisation over WiFi (no conflicts, or the conflict window's Done).
    void uploadMerged();
    void uploadNewSyncFile();
    // The text of the datafile as it is when its turn on the write queue comes,
    // checked that the form can carry it: done(text, "") as soon as it is made
    // (copy is written and checked beside the sending), or (nothing, why not).
    using CopyPtr = std::shared_ptr<DatafileCheckedCopy>;
    using Text = std::optional<QList<QByteArray>>;
    void uploadCopy(const CopyPtr &copy, std::function<void(Text text, const QString &error)> done);
    // uploadCopy, then copied(), then post: done(sent, the alert's message and
    // text when not (no message: cancelled), the copy for the datafile's save
    // once sent; withdrawn otherwise).
    void sendCopy(const QString &notSent, std::function<void()> copied,
                  std::function<void(bool sent, const QString &message, const QString &reason, const CopyPtr &copy)> done);
    // One POST of the form: body, then pieces as they are; done(ok, failure text; none when cancelled).
    void post(const QByteArray &body, QList<QByteArray> pieces, std::function<void(bool ok, const QString &failure)> done);
    void showWiFiAlert(const QString &message, const QString &informative);
    // The progress sheet's Cancel (and Escape) while the phone is asked: the
    // exchange ends at once, as a failure the user chose (no alert).
    void offerCancel();
    void stopOfferingCancel();
    void cancelExchangeWithPhone();
    // Closes the window and opens the datafile again from its file, once.
    void toggleOriginalDatafile(const QString &trace);
    // Once the phone may have the merged datafile and it could not be saved
    // here, closing the window saves it first, whatever the answer to the save
    // question would be: without the merge, the next synchronisation would take
    // the phone's changes for old ones and lose them. Then the close goes on.
    bool holdClose();
    // Asks for that, until the datafile is saved (or reverted).
    void saveBeforeClosing();

    QPointer<EditorWindowController> m_window;
    std::shared_ptr<SyncSession> m_session;

    PhoneServiceFinder *m_finder = nullptr;
    QPointer<HttpExchange> m_exchange;
    bool m_cancelled = false;  // the upload was cancelled while its copy was made
    bool m_saveBeforeClosing = false;
    QMetaObject::Connection m_savedWatch;

    qint64 g_localSyncChoice = 0;
    bool g_savingAsNewSyncFile = false;
    QPointer<DatafileDocument> g_origingalDatafileDocument;
    QString g_remoteDatafileURL;  // a path
};
