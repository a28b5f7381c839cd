#pragma once

// The synchronisation of one editor window: the commands Synchronize, Save As
// New Sync File and Remove Sync ID, the choice of the sync method, the local
// sync file, and the state a running synchronisation keeps. One controller
// belongs to each editor window (a child of its controller, made when the
// window's actions are installed); the editor itself knows nothing of it.
//
// The sync method code (the user default "DefaultSynchMethod"): 0 none chosen,
// 1 ask each time, 2 WiFi, 3 local sync file. WiFi reaches startWiFi..., which
// for now only says that it is not available.
//
// The g_ fields carry the names the rest of the system gives them; fields of
// our own are m_.
//
// Definitions by concern:
//   EditorWindowSyncController.cpp          the window's controller, actions, validation, menu items, traces
//   EditorWindowSyncControllerCommands.cpp  Synchronize, Save As New Sync File, Remove Sync ID, the method choice
//   EditorWindowSyncControllerLocal.cpp     the local sync file: making one, synchronising with it, reopening

#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "MenuBuilder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class DatafileDocument;
class SyncChoiceNewSheetController;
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

    // ---- WiFi, built later: each says it is not available
    void beginWiFiConnection();
    void createWiFiSyncFile();
    // Forgets the transport state (what the window asks when its last window closes).
    void shutDownNetServices();

    // ---- the sync-file default of a datafile: "<path>-sync" -> the sync file's URL
    static QString syncFileDefaultKey(const QString &datafilePath);
    static QString syncFileForDatafile(const QString &datafilePath);  // a path, or empty
    static void setSyncFileForDatafile(const QString &datafilePath, const QString &syncFilePath);
    static void removeSyncFileForDatafile(const QString &datafilePath);

    // A trace line on standard error ("  %s\n").
    static void updateMinorStatus(const QString &status);

    // ---- state
    qint64 localSyncChoice() const { return g_localSyncChoice; }
    qint32 wiFiOperation() const { return g_WiFiOperation; }
    bool savingAsNewSyncFile() const { return g_savingAsNewSyncFile; }
    QString remoteDatafileURL() const { return g_remoteDatafileURL; }
    // The synchronisation under way, between the merge and its end.
    std::shared_ptr<SyncSession> session() const { return m_session; }
    // It ends: auto-save comes back.
    void endSession();

private:
    void showNotAvailable();
    // The sheet for the choice, with the did-end to run on OK.
    void beginSyncChoice(void (EditorWindowSyncController::*didEnd)(SyncChoiceNewSheetController *));
    // The other copy is open: the tests, the merge, then the conflict window or the commit.
    void mergeWithOpenedSyncFile(DatafileDocument *remote, const QString &openError);
    void finishWithoutConflicts(DatafileDocument *remote);
    void handOverConflicts(DatafileDocument *remote);

    QPointer<EditorWindowController> m_window;
    std::shared_ptr<SyncSession> m_session;

    qint64 g_localSyncChoice = 0;
    qint32 g_WiFiOperation = 0;
    QString g_iPhonePath;
    bool g_serviceChosen = false;
    bool g_savingAsNewSyncFile = false;
    QPointer<DatafileDocument> g_origingalDatafileDocument;
    QString g_remoteDatafileURL;  // a path
};
