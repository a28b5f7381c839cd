/*
 * Ties the application together: the constructor fills the main menu, maps action names to
 * handlers and makes this object the application's delegate and responder. Later, launch() shows
 * the menu window, finishes launching and starts following activation, and each activation passes
 * through applicationDidBecomeActive(), which refreshes the Datafiles menu. The number of open
 * datafiles, with the launched and terminating flags, decides whether the separate menu window is
 * visible. The helper windows are made on request and held in guarded pointers, so a pointer whose
 * object is gone reads as null and the next request makes a new one.
 */
#include "MainController.h"

#include "ApplicationDefaults.h"
#include "ApplicationIdentity.h"
#include "DatafilesFolder.h"
#include "HotKeyController.h"
#include "MainMenu.h"
#include "PreferencesController.h"
#include "RecordInfoPaletteController.h"

#include "editor/EditorToolbarController.h"
#include "editor/EditorWindowController.h"
#include "framework/widgets/HelpGuide.h"
#include "framework/QKFilePathStringCategories.h"
#include "search/FindAndReplaceController.h"
#include "search/MultiFileFindController.h"
#include "sync/WiFiListRequestController.h"
#include "model/DatafileDocument.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/Alert.h"
#include "platform/DocumentController.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/Timer.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowController.h"
#include "platform/widgets/WindowTracker.h"

#include <QApplication>

#include <algorithm>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>

MainController::MainController(QObject *parent) : QKSharedController(parent)
{
    // The application ends when it quits, never because its last window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    m_mainMenu = new MainMenu(this);
    m_mainMenu->addItems(QStringLiteral("File"),
                         {MenuItemSpec::item(QStringLiteral("New..."), QStringLiteral("newDatafile:"), QStringLiteral("n"))},
                         QStringLiteral("openDocument:"));
    for (const QKMainMenuAddition &addition : mainMenuAdditions())
        m_mainMenu->addItems(addition.menuName, addition.items, addition.beforeAction);
    registerActions();
    setApplicationDelegate(this);
    ActionRouter::setApplicationResponder(this);
    DatafileDocument::registerDocumentTypes();
    // The rebuilder is kept outside this object and could be called after it is gone. The guarded
    // pointer turns such a call into a no-op, where a plain captured this would dangle.
    QPointer<MainController> self(this);
    DatafileDocument::setDatafilesMenuRebuilder([self] {
        if (self)
            self->setupDatafilesMenu();
    });
    connect(&DocumentController::sharedDocumentController(), &DocumentController::lastDocumentClosed, this,
            &MainController::lastDocumentClosed);
}

MainController::~MainController()
{
    // Outside registrations are withdrawn before anything is deleted, so that a callback set off
    // by the deletions below does not come back into a half-destroyed controller.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (qApp)
        qApp->removeEventFilter(this);
    // Cleared only while it still points here, so a responder that another object has installed
    // since then is left in place.
    if (ActionRouter::applicationResponder() == this)
        ActionRouter::setApplicationResponder(nullptr);
    DatafileDocument::setDatafilesMenuRebuilder({});
    // The guarded pointers read as null when their object has already been destroyed, and deleting
    // null does nothing, so no controller is deleted twice. Deleting them here also means they go
    // while this object's members still exist, before the base destructors run.
    delete m_hotKeyController.data();
    delete g_preferencesController.data();
    delete g_findAndReplaceController.data();
    delete g_multiFileFindController.data();
    delete g_WiFiListRequestController.data();
    delete m_recordInfoPaletteController.data();
    delete m_menuHost;
}

MainController *MainController::mainController()
{
    // The cast gives null both when no controller exists and when the shared one is of another
    // class, so callers have to test the result.
    return qobject_cast<MainController *>(QKSharedController::mainController());
}

void MainController::registerActions()
{
    // The action strings are the only link between menu items and handlers. The New... item made
    // in the constructor carries "newDatafile:", for example, and reaches newDatafile() only
    // because the same text is registered here. A string changed in one place has to change in the
    // other.
    addAction(QStringLiteral("newDatafile:"), [this](QObject *sender) { newDatafile(sender); });
    addAction(QStringLiteral("openDocument:"),
              [](QObject *sender) { DocumentController::sharedDocumentController().openDocument(sender); });
    addAction(QStringLiteral("quit:"), [this](QObject *sender) { quit(sender); });
    addAction(QStringLiteral("closeAllOpenDatafiles:"), [this](QObject *sender) { closeAllOpenDatafiles(sender); });
    addAction(QStringLiteral("startDatafileHotKeys:"), [this](QObject *sender) { startDatafileHotKeys(sender); });
    addAction(QStringLiteral("startPreferences:"), [this](QObject *sender) { startPreferences(sender); });
    addAction(QStringLiteral("showTelephoneNumberTemplates:"),
              [this](QObject *sender) { showTelephoneNumberTemplates(sender); });
    addAction(QStringLiteral("startFindAndReplace:"), [this](QObject *sender) { startFindAndReplace(sender); });
    addAction(QStringLiteral("startMultiFileFind:"), [this](QObject *sender) { startMultiFileFind(sender); });
    addAction(QStringLiteral("startWiFiListRequest:"), [this](QObject *sender) { startWiFiListRequest(sender); });
    addAction(QStringLiteral("openFromDatafileMenu:"), [this](QObject *sender) { openFromDatafileMenu(sender); });
    addAction(QStringLiteral("resetDatafilesFolder:"), [this](QObject *sender) { resetDatafilesFolder(sender); });
    addAction(QStringLiteral("revealDatafilesFolderInFinder:"),
              [this](QObject *sender) { revealDatafilesFolderInFinder(sender); });
    addAction(QStringLiteral("resetupNorvaneMenus:"), [this](QObject *sender) { resetupNorvaneMenus(sender); });
    addAction(QStringLiteral("orderFrontStandardAboutPanel:"), [](QObject *) { ApplicationIdentity::showAboutPanel(); });
    registerImportActions();
}

// ---- launch

void MainController::launch()
{
    // Has to be set before updateMenuHost(), which returns at once while the flag is false.
    m_launched = true;
    updateMenuHost();
    applicationDidFinishLaunching();
    // Connected only after launching has finished, so state changes that arrive earlier, for
    // instance while a launch alert is up, do not start the activation work. m_active is then
    // still false, and the delayed call below makes up for them.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            m_active = false;
        } else if (!m_active) {
            // The flag lets one activation through for each change from inactive to active:
            // Active, Active, Inactive, Active runs the work twice, not three times. It is set
            // before the call because that work can open a modal panel, whose event loop may
            // deliver further state changes.
            m_active = true;
            applicationDidBecomeActive();
        }
    });
    // Launching ends with the application active, whether or not the window
    // system has told it so yet.
    Timer::performAfterDelay(0, this, [this] {
        // Whichever comes first, this call or the signal, sets m_active, and the other then finds
        // it set. The first activation is therefore handled once.
        if (!m_active) {
            m_active = true;
            applicationDidBecomeActive();
        }
    });
}

void MainController::finishLaunchingStuff()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Registered before anything below reads a setting, so that RestorePreviousSession, for
    // example, can fall back on its registered value when the user has never stored one.
    defaults.registerDefaults(ApplicationDefaults::registeredDefaults());
    QKSharedController::finishLaunchingStuff();

    // Cleared together with the URL below, because checkDatafilesURL() does not ask for a folder
    // while either the flag is set or a URL chosen in this run is present.
    m_findDatafilesFolderDialogShowing = false;
    m_newDatafilesURL.clear();
    defaults.removeObjectForKey(QStringLiteral("DatafilesFolderBookmark"));
    DatafilesFolder::migrateDatafilesFolderPath(defaults);
    setLastDatafileClosing(false);
    // File > Open starts in the Datafiles folder, wherever it is at the time.
    DocumentController::sharedDocumentController().setOpenPanelDirectory([] {
        return QKFilePathStringCategories::pathForFileURL(
            UserDefaults::standardUserDefaults().URLForKey(QStringLiteral("DatafilesFolderURL")));
    });

    openLaunchPaths();
    if (defaults.boolForKey(QStringLiteral("RestorePreviousSession")))
        restorePreviousSession();
    autoOpenDatafiles();

    auto &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("MultifileFIndClosed"), nullptr, [](const Notification &) {});
    center.addObserver(this, QStringLiteral("PreferencesControllerClosed"), nullptr, [](const Notification &) {});
    qApp->installEventFilter(this);
    // There is no Services menu to offer types to, and date formatting has one behaviour only.

    showTransitionNotice();
}

void MainController::openLaunchPaths()
{
    // The list is copied and emptied before the first open, so a second call, even one made while
    // a file is opening, finds no paths and opens nothing twice.
    const QStringList paths = m_launchPaths;
    m_launchPaths.clear();
    for (const QString &given : paths) {
        // The tilde is expanded first, since absoluteFilePath() would treat "~" as an ordinary
        // name. A relative path is then resolved against the working directory: started in /data,
        // "a/list" becomes /data/a/list.
        const QString path = QFileInfo(DatafilesFolder::expandTilde(given)).absoluteFilePath();
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, true, [path](Document *document, bool, const QString &errorText) {
                if (document)
                    return;
                // The reason follows the generic message in the error text.
                const QString message = Document::couldNotOpenMessage(QFileInfo(path).fileName());
                QString reason = errorText;
                // Removes the generic message so that it isn't shown twice: with message "M" and
                // error text "M no access", the reason becomes "no access". A text that doesn't
                // begin with the message is passed on whole.
                if (reason.startsWith(message))
                    reason = reason.mid(message.size()).trimmed();
                DocumentController::presentOpenFailure(path, reason);
            });
    }
}

void MainController::showTransitionNotice()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("TransitionGuideSeen");
    // Only the presence of a value counts, not what it is. It is stored after the alert has been
    // dismissed, so a run that ends while the alert is still up shows the notice again next time.
    if (!defaults.objectForKey(key).isNull())
        return;
    Alert alert;
    alert.setAlertStyle(Alert::Style::Informational);
    alert.setMessageText(QStringLiteral("Please click Transition Guide in the Help menu."));
    alert.setInformativeText(
        QStringLiteral("This will show you information on what to expect when the Norvane Pro programmer/producer retires."));
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.runModal();
    defaults.setObjectForKey(plist::Value(QStringLiteral("Seen")), key);
}

bool MainController::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of every object in the main thread, hence
    // the test on the receiver. The event is not swallowed here; the base class decides whether it
    // goes further.
    if (watched == qApp && event->type() == QEvent::EnterWhatsThisMode)
        didEnterHelpMode();
    return QKSharedController::eventFilter(watched, event);
}

void MainController::didEnterHelpMode()
{
    HelpGuide::open(QString());
}

void MainController::applicationDidBecomeActive()
{
    QList<QWidget *> windows;
    for (Document *document : DocumentController::sharedDocumentController().documents()) {
        // Only the first window controller of a document is considered, and a document whose
        // window is not loaded is left out.
        const auto controllers = document->windowControllers();
        if (!controllers.isEmpty() && controllers.first()->windowIfLoaded())
            windows.append(controllers.first()->windowIfLoaded());
    }
    // The empty test is needed because all_of() is true for an empty list, and first() below would
    // then have no element to return. With three windows, two of them minimised, nothing is
    // restored; with all three minimised, only the first comes back.
    const bool allMinimized =
        !windows.isEmpty() && std::all_of(windows.begin(), windows.end(), [](QWidget *w) { return w->isMinimized(); });
    if (allMinimized)
        windows.first()->showNormal();
    // Comes last because it may stop in a modal question about the folder, by which time the
    // window should be back on screen.
    setupNorvaneMenus();
}

// ---- state and menus

void MainController::setOpenDatafileCount(int count)
{
    // A negative count is stored as 0 and so means that no datafile is open, which brings up the
    // menu window.
    m_openDatafileCount = count < 0 ? 0 : count;
    updateMenuHost();
}

void MainController::updateMenuHost()
{
    // Before the launch a changed count is only remembered; launch() calls this again to act on
    // it.
    if (!m_launched)
        return;
    // With 0 datafiles open the window shows, with 1 or more it hides, and while the application
    // is terminating it stays hidden even at 0.
    const bool show = m_openDatafileCount == 0 && !m_terminating;
    if (show && !m_menuHost) {
        // Made once and afterwards only hidden and shown, so the menus are installed on it a
        // single time. The destructor deletes it.
        m_menuHost = new MenuHostWindow;
        m_mainMenu->installOn(m_menuHost);
        // Closing windows does not end the application by itself, as the constructor turned that
        // off, so closing this one has to ask for termination explicitly.
        connect(m_menuHost, &MenuHostWindow::closeRequested, this, [this] { terminate(); });
    }
    if (!m_menuHost)
        return;
    // The visibility tests make repeated calls harmless: going from 2 open datafiles to 3 changes
    // nothing, and a window already shown is not made key again, which would take the keyboard
    // from another window.
    if (show && !m_menuHost->isVisible())
        WindowTracker::shared().makeKeyAndOrderFront(m_menuHost);
    else if (!show && m_menuHost->isVisible())
        WindowTracker::shared().orderOut(m_menuHost);
}

QMenuBar *MainController::installMainMenu(QWidget *window)
{
    return m_mainMenu->installOn(window);
}

void MainController::insertMainMenuItems(const QString &menuName, const QList<MenuItemSpec> &items,
                                         const QString &beforeAction)
{
    m_mainMenu->addItems(menuName, items, beforeAction);
}

QMenu *MainController::sortTasksMenu() const
{
    return m_mainMenu->sortTasksMenu();
}

QMenu *MainController::scaleMenu() const
{
    return m_mainMenu->scaleMenu();
}

QMenu *MainController::datafilesMenu() const
{
    return m_mainMenu->datafilesMenu();
}

// Found through its action string rather than its title, since the title changes.
MenuItem *MainController::saveAsMenuItem() const
{
    // The item the editor retitles for the type of the main window's datafile.
    return m_mainMenu->itemWithAction(QStringLiteral("saveAsOtherFormatDatafile:"));
}

MenuItem *MainController::magnifyingGlassToggleItem() const
{
    return m_mainMenu->itemWithAction(QStringLiteral("toggleSearchOptionLock:"));
}

bool MainController::validateUserInterfaceItem(ValidatedItem &item)
{
    const QString action = item.action();
    // Both commands work on open datafiles and are refused when there are none. Every other action
    // is left to the base class.
    if (action == QLatin1String("startFindAndReplace:") || action == QLatin1String("closeAllOpenDatafiles:"))
        return m_openDatafileCount > 0;
    return QKSharedController::validateUserInterfaceItem(item);
}

// ---- windows

void MainController::startDatafileHotKeys(QObject *)
{
    if (m_hotKeyController) {
        m_hotKeyController->close();
        // Deletion waits for the event loop, so code of the old controller that is still on the
        // call stack can finish. The pointer is replaced straight away, and hotKeyController()
        // returns the new one from then on.
        m_hotKeyController->deleteLater();
    }
    m_hotKeyController = new HotKeyController(this);
}

HotKeyController *MainController::hotKeyController() const
{
    return m_hotKeyController.data();
}

void MainController::startPreferences(QObject *)
{
    // The menu is installed only when the controller is made, not each time the window is brought
    // up.
    if (!g_preferencesController) {
        g_preferencesController = new PreferencesController(this);
        // The application's keys (Quit, Close) work from it as from every window.
        installMainMenu(g_preferencesController->window());
    }
    g_preferencesController->openPreferencesDialog();
}

PreferencesController *MainController::preferencesController() const
{
    return g_preferencesController.data();
}

void MainController::showTelephoneNumberTemplates(QObject *sender)
{
    startPreferences(sender);
    // Relies on startPreferences() having just made the controller if there was none; without that
    // call the pointer could be null here.
    g_preferencesController->showTelephoneTab();
}

void MainController::startFindAndReplace(QObject *)
{
    // Made without a parent, so no QObject owner frees it; the destructor of this class does.
    if (!g_findAndReplaceController)
        g_findAndReplaceController = new FindAndReplaceController;
    g_findAndReplaceController->openFindAndReplaceDialog();
}

FindAndReplaceController *MainController::findAndReplaceController() const
{
    return g_findAndReplaceController.data();
}

void MainController::startMultiFileFind(QObject *)
{
    // The Datafiles folder's tree is read once, when the panel is made.
    if (!g_multiFileFindController)
        g_multiFileFindController = new MultiFileFindController(datafilesFolderURL());
    g_multiFileFindController->openMultiFileFindDialog();
}

MultiFileFindController *MainController::multiFileFindController() const
{
    return g_multiFileFindController.data();
}

void MainController::startWiFiListRequest(QObject *)
{
    if (!g_WiFiListRequestController)
        g_WiFiListRequestController = new WiFiListRequestController;
    g_WiFiListRequestController->showWindow();
    // Sent on each call, so choosing the command while the window is already open asks for the
    // list again.
    g_WiFiListRequestController->startWiFiListRequest();
}

WiFiListRequestController *MainController::wifiListRequestController() const
{
    return g_WiFiListRequestController.data();
}

RecordInfoPaletteController *MainController::recordInfoPaletteController()
{
    // Creates the palette when needed, whereas the accessors for the other helper controllers
    // return null until their window has been started.
    if (!m_recordInfoPaletteController)
        m_recordInfoPaletteController = new RecordInfoPaletteController(this);
    return m_recordInfoPaletteController.data();
}

void MainController::updateAllToolbars()
{
    const auto documents = DocumentController::sharedDocumentController().documents();
    for (Document *document : documents) {
        auto *datafile = qobject_cast<DatafileDocument *>(document);
        // A document that is not a datafile gets an empty list and so falls through with a null
        // editor. A datafile without windows, one whose first controller is not an editor, and an
        // editor without a toolbar are skipped as well.
        const auto controllers = datafile ? datafile->windowControllers() : QList<WindowController *>();
        auto *editor = controllers.isEmpty() ? nullptr : qobject_cast<EditorWindowController *>(controllers.first());
        if (editor && editor->editorToolbarController())
            editor->editorToolbarController()->showChangedStyle();
    }
}
