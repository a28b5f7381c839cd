#pragma once

// The framework's base of the application controller. It registers the
// framework's own default and the update defaults, runs the preferences
// upgrade hook, drives the launch around the subclass's launch work, holds the
// fully-started flag the quit confirmation reads, and carries the Help menu's
// web actions and the update check on request.
//
// The application has exactly one controller, its delegate, and everything
// reaches it through mainController(). Code below the application shell (the
// documents, the editor window, the commands) cannot see the subclass, so what
// it asks of the application controller is declared here as virtual
// operations; the base answers them as if nothing were open and no menu
// existed.

#include "platform/widgets/MenuBuilder.h"
#include "platform/Responder.h"
#include "platform/plist/Value.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Document;
class MenuItem;
class QMenu;
class QMenuBar;
class QWidget;

// Items some code added to the main menu (see QKSharedController::addMainMenuItems).
struct QKMainMenuAddition {
    QString menuName;
    QList<MenuItemSpec> items;
    QString beforeAction;
};

class QKSharedController : public QObject, public Responder {
    Q_OBJECT
public:
    explicit QKSharedController(QObject *parent = nullptr);
    ~QKSharedController() override;

    // ---- the one controller
    // The application's delegate; nothing while there is none (and nothing is
    // remembered then, so the next call looks again).
    static QKSharedController *mainController();
    // Makes controller the application's delegate (what mainController() finds).
    static void setApplicationDelegate(QKSharedController *controller);

    // ---- user defaults
    // The base's registered defaults: "SharedConfirmQuit" = NO and the web
    // addresses of the Help menu ("SupportMailURL", "HomePageURL",
    // "OrdersPageURL", "FeedbackPageURL"), which the user may set.
    static plist::DictionaryPtr defaultPreferences();
    // Stores upgradePreferencesFromVersion()'s answer under "QKSpecificPreferencesVersion"
    // when it is greater than the stored version.
    void upgradePreferences();
    // The version after upgrading the stored preferences from version; the base upgrades nothing (0).
    virtual qint64 upgradePreferencesFromVersion(qint64 version);

    // ---- launch and quit
    // The platform's notice that launching has finished: finishLaunchingStuff(),
    // then the controller counts as fully started.
    virtual void applicationDidFinishLaunching();
    // Hooks for the subclass's launch and quit work; empty in the base.
    virtual void finishLaunchingStuff();
    virtual void finishQuittingStuff();
    bool fullyStarted() const { return m_fullyStarted; }
    void setFullyStarted(bool started) { m_fullyStarted = started; }
    // A later quit skips the confirmation.
    void setMustQuitWithoutConfirmation() { m_fullyStarted = false; }
    QString productNumberString() const { return QStringLiteral("4"); }

    // ---- actions
    // Reads the version file from the update server and shows the version it
    // names; when the file cannot be had, an alert says so and why. Also the
    // observer of the "CheckForUpdates" notification.
    void checkForUpdates(QObject *sender = nullptr);
    void helpGuide(QObject *sender = nullptr);
    void helpTransitionGuide(QObject *sender = nullptr);
    void helpEmail(QObject *sender = nullptr);
    void helpAppSite(QObject *sender = nullptr);
    void helpOrders(QObject *sender = nullptr);
    void helpFeedback(QObject *sender = nullptr);

    // The addresses the web actions open: the user default of the same name
    // (registered with the maker's address; an empty one counts as not set).
    // The guide's pages are the installed user guide's (HelpGuide).
    static QString transitionGuideURL();
    static QString supportMailURL();   // "SupportMailURL" (registered: the "Specific" string table's text)
    static QString homePageURL();      // "HomePageURL" (registered: the "Specific" string table's text)
    static QString ordersPageURL();    // "OrdersPageURL"
    static QString feedbackPageURL();  // "FeedbackPageURL"

    // ---- the main menu, for code below the application shell
    // Adds items to a menu of the main menu, named by its title without the
    // mnemonic ("File", "Edit", "Datafiles", "Window", "Help") or by its object
    // name; a name no menu has makes a new top-level menu before "Datafiles".
    // The items go before the first item sending beforeAction, else at the
    // end. Additions made before the application controller exists are applied
    // when it builds its menus. An item spec without action and submenu whose
    // objectName is "SortTasksMenu" or "ScaleMenu" places that shared menu.
    static void addMainMenuItems(const QString &menuName, const QList<MenuItemSpec> &items,
                                 const QString &beforeAction = QString());

    // ---- asked by the windows and documents
    // Every editor window's menu bar: a new menu bar holding the shared menus, set
    // as window's menu bar when it is a QMainWindow. Nothing in the base.
    virtual QMenuBar *installMainMenu(QWidget *window);
    // The number of open datafile windows, kept by the editor window (a count below 0 is stored as 0).
    virtual int openDatafileCount() const { return 0; }
    virtual void setOpenDatafileCount(int count) { Q_UNUSED(count); }
    // Set by the editor window when the count falls from 1 to 0.
    virtual bool lastDatafileClosing() const { return false; }
    virtual void setLastDatafileClosing(bool closing) { Q_UNUSED(closing); }
    // The Datafiles folder as a file URL string; empty when there is none.
    virtual QString datafilesFolderURL() { return QString(); }
    // Rebuilds the Datafiles menu from the disk (asking for the folder when it is missing).
    virtual void setupDatafilesMenu() {}
    // Rebuilds the toolbar of every open editor window in the current style.
    virtual void updateAllToolbars() {}
    // The application's shared menus and items (null in the base or while no one added them).
    virtual QMenu *sortTasksMenu() const { return nullptr; }
    virtual QMenu *scaleMenu() const { return nullptr; }
    virtual QMenu *datafilesMenu() const { return nullptr; }
    virtual MenuItem *saveAsMenuItem() const { return nullptr; }
    virtual MenuItem *magnifyingGlassToggleItem() const { return nullptr; }

    // ---- new datafiles, for the importers
    // The untitled datafile an import fills: fields from the names, the freeform
    // text's name when one is given, one empty record; shown as the main window,
    // not saved. Answers it, or nothing when none could be made (the base makes none).
    virtual Document *createNewImportedDatafile(const QStringList &fieldNames, const QString &textName,
                                                const QString &draftName)
    {
        Q_UNUSED(fieldNames);
        Q_UNUSED(textName);
        Q_UNUSED(draftName);
        return nullptr;
    }
    // An unshown untitled datafile whose window carries one sheet. It closes when
    // that sheet ends (OK or Cancel); closeSheetHostDatafile closes it earlier,
    // when no sheet comes. Its closing is never the closing of the last datafile.
    virtual Document *makeSheetHostDatafile() { return nullptr; }
    virtual void closeSheetHostDatafile(Document *host) { Q_UNUSED(host); }

protected:
    // Called for additions made while this controller is the delegate.
    virtual void insertMainMenuItems(const QString &menuName, const QList<MenuItemSpec> &items,
                                     const QString &beforeAction);
    static const QList<QKMainMenuAddition> &mainMenuAdditions();

private:
    bool m_fullyStarted = false;
};
