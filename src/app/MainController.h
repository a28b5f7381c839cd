#pragma once

// The application controller: the application's delegate and its one
// application-wide controller. It runs the launch (the user defaults, the
// datafiles given on the command line, the one-time notice), rebuilds the
// Datafiles menu each time the application becomes active, answers the menu
// items of the application, starts the application's own windows, and runs
// the quit: the confirmation, then every document closed before the point of
// no return (read-only ones first, unchanged ones without a question, the rest
// with their save question; a cancelled question abandons the quit).
//
// Code below the application shell reaches it through
// QKSharedController::mainController() and the virtual operations declared there.

#include "framework/widgets/QKSharedController.h"
#include "platform/plist/Value.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class DatafileDocument;
class Document;
class HotKeyController;
class MainMenu;
class MenuHostWindow;
class FindAndReplaceController;
class MultiFileFindController;
class PreferencesController;
class QMenu;
class RecordInfoPaletteController;
class WiFiListRequestController;

class MainController : public QKSharedController {
    Q_OBJECT
public:
    explicit MainController(QObject *parent = nullptr);
    ~MainController() override;

    // The application's controller as this class (null while there is none).
    static MainController *mainController();

    // ---- launch and activation
    // The datafiles given on the command line; opened during the launch, after
    // the defaults are registered and before the previous session.
    void setLaunchPaths(const QStringList &paths) { m_launchPaths = paths; }
    // What the application runs once its event loop has started: shows the
    // menu window, finishes launching, then follows the application's activation.
    void launch();
    void finishLaunchingStuff() override;
    // No untitled datafile is ever opened by the platform.
    bool applicationShouldOpenUntitledFile() const { return false; }
    bool applicationShouldHandleReopen() const { return false; }
    // Brings back the first window when every datafile window is minimised,
    // then rebuilds the Datafiles menu (asking for the folder when it is missing).
    void applicationDidBecomeActive();
    // Opens the start page of the user guide (the desktop's help mode started).
    void didEnterHelpMode();

    // ---- state
    int openDatafileCount() const override { return m_openDatafileCount; }
    void setOpenDatafileCount(int count) override;
    bool lastDatafileClosing() const override { return m_lastDatafileClosing; }
    void setLastDatafileClosing(bool closing) override { m_lastDatafileClosing = closing; }
    bool findDatafilesFolderDialogShowing() const { return m_findDatafilesFolderDialogShowing; }
    // The folder chosen in the chooser during this run (empty: none).
    QString newDatafilesURL() const { return m_newDatafilesURL; }

    // ---- menus
    MainMenu *mainMenu() const { return m_mainMenu; }
    QMenuBar *installMainMenu(QWidget *window) override;
    QMenu *sortTasksMenu() const override;
    QMenu *scaleMenu() const override;
    QMenu *datafilesMenu() const override;
    MenuItem *saveAsMenuItem() const override;
    MenuItem *magnifyingGlassToggleItem() const override;
    // The window that carries the menus while no datafile window is open.
    MenuHostWindow *menuHostWindow() const { return m_menuHost; }
    bool validateUserInterfaceItem(ValidatedItem &item) override;

    // ---- the Datafiles folder and menu
    // Writes pending defaults, then the folder's URL; empty (and a log line) when there is none.
    QString datafilesFolderURL() override;
    // Asks for the Datafiles folder when it is missing (at most once per run
    // unless it is reset). A missing default folder (a first launch) is
    // proposed first and made when the user takes it; any other folder is
    // chosen in an open panel that starts in the desktop's documents folder.
    void checkDatafilesURL();
    void setupDatafilesMenu() override;
    void setupNorvaneMenus() { setupDatafilesMenu(); }
    void resetupNorvaneMenus(QObject *sender = nullptr);
    int scanDirectoryIntoMenuAndArray(const QString &folderPath, QMenu *menu, const plist::ArrayPtr &array);
    static std::optional<QString> targetOfAlias(const QString &path);
    QString findHotKeysEquivalentForPath(const QString &path) const;
    void openFromDatafileMenu(QObject *sender);
    void resetDatafilesFolder(QObject *sender = nullptr);
    void revealDatafilesFolderInFinder(QObject *sender = nullptr);

    // ---- the previous session and the auto-open list
    // Stores "PreviousSessionList": for each open datafile that has a file, its
    // file URL and the identifier of the record its window shows ("" for none).
    // With no datafile open the key is removed.
    void saveCurrentSession();
    // Opens the datafiles of the stored session, each showing its stored record.
    // A datafile that cannot be opened is only logged.
    void restorePreviousSession();
    // Opens the datafiles of "AutoOpenDatafilePaths", unless datafiles are open
    // already and the previous session is not restored.
    void autoOpenDatafiles();

    // ---- new datafiles
    // File > New: the New Datafile sheet on the window of an unshown host datafile.
    void newDatafile(QObject *sender = nullptr);
    // The sheet's OK: a new datafile with the sheet's fields and one record,
    // shown, then the Save panel for its name and place.
    void newDatafileDidEnd(QWidget *sheetWindow, int returnCode, const QVariant &contextInfo);
    // The untitled datafile an import fills: fields from the names (none for an
    // empty list), the freeform text's name when one is given, one record, shown
    // as the main window; not saved. draftName is what its Save panel proposes.
    Document *createNewImportedDatafile(const QStringList &fieldNames, const QString &textName,
                                        const QString &draftName) override;
    // The unshown datafiles that carry the New Datafile sheet and the import sheets.
    Document *makeSheetHostDatafile() override;
    void closeSheetHostDatafile(Document *host) override;
    // One field definition per name: a new identifier, the name, the width 150.
    static plist::ArrayPtr arrayForFieldNames(const QStringList &names);

    // ---- the import menu actions: each starts its importer with this controller
    void importCSV(QObject *sender = nullptr);
    void importSSV(QObject *sender = nullptr);
    void importTabDelimited(QObject *sender = nullptr);
    void importEntourageContacts(QObject *sender = nullptr);
    void importCustomDelimited(QObject *sender = nullptr);
    void importFolderOfTextFiles(QObject *sender = nullptr);
    void importFolderOfTextFilesWithFileNames(QObject *sender = nullptr);
    // A folder of mail message files, and the mailbox files of the six mail
    // programs; one mail import at a time (the items wait while one runs).
    void importNewAppleMail(QObject *sender = nullptr);
    void importEmailFile(qint32 client);
    // A bookmark file of the kind the source tag names.
    void importBookmarks(qint64 tag);
    // A quit stops a mail import that runs, keeping what it has made.
    void stopRunningImports();

    // ---- the application's windows
    // Closes the Datafile Hot Keys window when it is open and makes a new one.
    void startDatafileHotKeys(QObject *sender = nullptr);
    HotKeyController *hotKeyController() const;
    // Makes the Preferences window on first use and brings it to the front.
    void startPreferences(QObject *sender = nullptr);
    PreferencesController *preferencesController() const;
    // The Preferences window on its Telephone pane (the Records menu's item
    // beside Link All Telephone Numbers).
    void showTelephoneNumberTemplates(QObject *sender = nullptr);
    void startFindAndReplace(QObject *sender = nullptr);
    FindAndReplaceController *findAndReplaceController() const;
    void startMultiFileFind(QObject *sender = nullptr);
    MultiFileFindController *multiFileFindController() const;
    // The WiFi datafile list window: made on first use, brought to the front, and asked for the phone's list.
    void startWiFiListRequest(QObject *sender = nullptr);
    WiFiListRequestController *wifiListRequestController() const;
    // The Record Info palette, made on first use.
    RecordInfoPaletteController *recordInfoPaletteController();
    void updateAllToolbars() override;

    // ---- quit
    // The Quit command: finishQuittingStuff(), then terminate().
    void quit(QObject *sender = nullptr);
    // The platform's terminate: asks applicationShouldTerminate(), closes every
    // document (applicationWillTerminate) and, when all of them closed, ends the
    // application's event loop. A refusal anywhere leaves the application
    // running as before, ready for the next quit.
    void terminate();
    bool isTerminating() const { return m_terminating; }
    // True when the application may go on quitting; asks confirmQuit() when the
    // user wants to be asked and the launch has finished.
    bool applicationShouldTerminate();
    // "Are you sure you want to quit?"; true for Quit.
    bool confirmQuit();
    void finishQuittingStuff() override;
    // Closes every datafile in the quit's order, one after another; done(all closed).
    void applicationWillTerminate(std::function<void(bool)> done);
    // The Close All command: read-only datafiles, then unchanged ones without a
    // question, then the close of every other window (with its save question).
    void closeAllOpenDatafiles(QObject *sender = nullptr);
    void closeAllReadOnlyDatafiles();
    bool applicationShouldTerminateAfterLastWindowClosed() const;

private:
    void registerActions();
    void registerImportActions();
    void openLaunchPaths();
    void showTransitionNotice();
    // The folder the user takes for the Datafiles folder (made when it is the
    // proposed default), or empty when the user cancels.
    QString chooseDatafilesFolder(const QString &storedURL);
    void updateMenuHost();
    void lastDocumentClosed();
    void endApplication();
    // An untitled desktop datafile, registered, its window made; null when the platform cannot make it.
    DatafileDocument *makeUntitledDatafile(const std::function<void(DatafileDocument *)> &beforeWindow = {});
    QList<DatafileDocument *> datafileDocuments() const;
    static bool hasUnsavedChanges(DatafileDocument *document);
    void insertMainMenuItems(const QString &menuName, const QList<MenuItemSpec> &items,
                             const QString &beforeAction) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    int m_openDatafileCount = 0;
    bool m_lastDatafileClosing = false;
    bool m_findDatafilesFolderDialogShowing = false;
    QString m_newDatafilesURL;
    QStringList m_launchPaths;
    bool m_launched = false;
    bool m_active = false;
    bool m_terminating = false;
    MainMenu *m_mainMenu = nullptr;
    MenuHostWindow *m_menuHost = nullptr;
    QPointer<HotKeyController> m_hotKeyController;
    // The unshown datafile that carries the New Datafile sheet.
    QPointer<Document> m_newDatafileHost;
    QPointer<PreferencesController> g_preferencesController;
    QPointer<FindAndReplaceController> g_findAndReplaceController;
    QPointer<MultiFileFindController> g_multiFileFindController;
    QPointer<WiFiListRequestController> g_WiFiListRequestController;
    QPointer<RecordInfoPaletteController> m_recordInfoPaletteController;
};
