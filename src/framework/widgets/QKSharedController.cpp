/*
 * Sets up the application-wide controller and lets the rest of the program find it. Construction
 * registers the default preferences, runs the upgrade hook, adds the update defaults and then
 * hooks up the update notification and the Help actions. setApplicationDelegate() makes a
 * controller known, and mainController() caches it on first request. Main menu additions are
 * recorded in a list shared by the whole program, so they may arrive before any controller exists.
 * Most Help actions look up an address in the user defaults and open it.
 */
#include "QKSharedController.h"

#include "HelpGuide.h"
#include "QKUpdateController.h"
#include "QKUserDefaultsCategories.h"

#include "platform/Alert.h"
#include "platform/ModalPresenter.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QPointer>

namespace {

// The platform application's delegate, and the controller mainController() found.
QPointer<QKSharedController> g_applicationDelegate;
// Both pointers are QPointers, so they turn null by themselves when the controller is destroyed
// and mainController() can't return a dangling one.
QPointer<QKSharedController> g_mainController;

// Created on first use and kept until the process ends. As a plain null pointer it is ready even
// for code that adds items during static initialization.
QList<QKMainMenuAddition> *g_menuAdditions = nullptr;

}  // namespace

QKSharedController::QKSharedController(QObject *parent) : QObject(parent)
{
    // defaultPreferences() is static, so the base's set is registered here even when a subclass is
    // being constructed.
    UserDefaults::standardUserDefaults().registerDefaults(defaultPreferences());
    // The application controller keeps the base's hook, so calling it from here
    // is what a later call would do.
    upgradePreferences();
    QKUpdateController::sharedUpdateController().setupDefaultPrefs();
    // Every system this builds for is new enough: the minimum-platform check has nothing to refuse.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("CheckForUpdates"), nullptr,
                                                    [this](const Notification &) { checkForUpdates(); });

    addAction(QStringLiteral("checkForUpdates:"), [this](QObject *sender) { checkForUpdates(sender); });
    addAction(QStringLiteral("helpGuide:"), [this](QObject *sender) { helpGuide(sender); });
    addAction(QStringLiteral("helpTransitionGuide:"), [this](QObject *sender) { helpTransitionGuide(sender); });
    addAction(QStringLiteral("helpEmail:"), [this](QObject *sender) { helpEmail(sender); });
    addAction(QStringLiteral("helpAppSite:"), [this](QObject *sender) { helpAppSite(sender); });
    addAction(QStringLiteral("helpOrders:"), [this](QObject *sender) { helpOrders(sender); });
    addAction(QStringLiteral("helpFeedback:"), [this](QObject *sender) { helpFeedback(sender); });
}

QKSharedController::~QKSharedController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

QKSharedController *QKSharedController::mainController()
{
    if (!g_mainController)
        g_mainController = g_applicationDelegate;
    return g_mainController.data();
}

void QKSharedController::setApplicationDelegate(QKSharedController *controller)
{
    g_applicationDelegate = controller;
    // Drops a cached controller that is no longer the delegate. Otherwise mainController() would
    // go on returning the old one for as long as it lives. Passing null clears both pointers.
    if (g_mainController != controller)
        g_mainController = nullptr;
}

plist::DictionaryPtr QKSharedController::defaultPreferences()
{
    auto prefs = plist::Dictionary::make();
    prefs->insert(QStringLiteral("SharedConfirmQuit"), plist::Value(false));
    prefs->insert(QStringLiteral("SupportMailURL"),
                  plist::Value(localizedString(
                      QStringLiteral("mailto:support@norvane.example?subject=Norvane%20Pro%20Support"), QStringLiteral("Specific"))));
    prefs->insert(QStringLiteral("HomePageURL"),
                  plist::Value(localizedString(QStringLiteral("https://www.norvane.example/"), QStringLiteral("Specific"))));
    prefs->insert(QStringLiteral("OrdersPageURL"), plist::Value("https://www.norvane.example/store/"));
    prefs->insert(QStringLiteral("FeedbackPageURL"), plist::Value("https://www.norvane.example/norvanepro/features/"));
    return prefs;
}

void QKSharedController::upgradePreferences()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("QKSpecificPreferencesVersion");
    const qint64 stored = defaults.integerForKey(key);
    const qint64 upgraded = upgradePreferencesFromVersion(stored);
    // The stored version only ever rises here: with 3 stored, an answer of 0 writes nothing and an
    // answer of 4 stores 4.
    if (upgraded > stored)
        defaults.setIntegerForKey(upgraded, key);
}

qint64 QKSharedController::upgradePreferencesFromVersion(qint64 version)
{
    Q_UNUSED(version);
    return 0;
}

void QKSharedController::applicationDidFinishLaunching()
{
    finishLaunchingStuff();
    // Set after the launch work, so fullyStarted() is still false while finishLaunchingStuff()
    // runs, unless that hook sets it itself. An override of this method that doesn't call the base
    // has to set the flag too.
    setFullyStarted(true);
}

void QKSharedController::finishLaunchingStuff() {}

void QKSharedController::finishQuittingStuff() {}

// ---- the update check on request

void QKSharedController::checkForUpdates(QObject *)
{
    // The fetch's callback may run after the controller is gone; the QPointer lets it notice that
    // and stop.
    QPointer<QKSharedController> self(this);
    QKUpdateController::sharedUpdateController().fetchVersionFile([self](plist::DictionaryPtr versionFile,
                                                                        QString reason) {
        if (!self)
            return;
        const auto version = QKUpdateController::currentVersionOf(versionFile);
        // One test covers both failures: no file came, or the file came but names no version. Only
        // the first may bring a reason along, so an empty one is filled in below.
        if (!version) {
            if (reason.isEmpty())
                reason = QStringLiteral("The update server's version file names no version.");
            Alert alert;
            alert.setAlertStyle(Alert::Style::Critical);
            alert.setMessageText(localizedString(QStringLiteral("Unable to check for updates")));
            alert.setInformativeText(
                localizedString(QStringLiteral("Please try again later, or visit the product web site.")) +
                QStringLiteral("\n\n") + reason);
            alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
            alert.runModal();
            return;
        }
        Alert alert;
        alert.setAlertStyle(Alert::Style::Informational);
        // The file's version is only the last part of what is shown: a version of 2 reads "5.3.2".
        alert.setMessageText(Strings::stringWithFormat(QStringLiteral("Current version is: %@.\n"),
                                                       Strings::stringWithFormat(QStringLiteral("5.3.%@"), *version)));
        alert.addButtonWithTitle(QStringLiteral("See Updates"));
        alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
        // The first button added is "See Updates"; any other answer opens nothing.
        if (alert.runModal() == Alert::FirstButtonReturn)
            Workspace::openURL(QKUpdateController::productPageURL());
    });
}

// ---- web actions

QString QKSharedController::transitionGuideURL()
{
    // Goes from the key to a page and from the page to its address, while helpTransitionGuide()
    // hands the same key straight to HelpGuide::open().
    return HelpGuide::urlForPage(HelpGuide::pageFor(QStringLiteral("TransitionGuide")));
}

QString QKSharedController::supportMailURL()
{
    return QKUserDefaultsCategories::stringOrFactorySettingForKey(UserDefaults::standardUserDefaults(),
                                                                  QStringLiteral("SupportMailURL"));
}

QString QKSharedController::homePageURL()
{
    return QKUserDefaultsCategories::stringOrFactorySettingForKey(UserDefaults::standardUserDefaults(),
                                                                  QStringLiteral("HomePageURL"));
}

QString QKSharedController::ordersPageURL()
{
    return QKUserDefaultsCategories::stringOrFactorySettingForKey(UserDefaults::standardUserDefaults(),
                                                                  QStringLiteral("OrdersPageURL"));
}

QString QKSharedController::feedbackPageURL()
{
    return QKUserDefaultsCategories::stringOrFactorySettingForKey(UserDefaults::standardUserDefaults(),
                                                                  QStringLiteral("FeedbackPageURL"));
}

void QKSharedController::helpGuide(QObject *)
{
    HelpGuide::open(QString());
}

void QKSharedController::helpTransitionGuide(QObject *)
{
    HelpGuide::open(QStringLiteral("TransitionGuide"));
}

void QKSharedController::helpEmail(QObject *)
{
    Workspace::openURL(supportMailURL());
}

void QKSharedController::helpAppSite(QObject *)
{
    Workspace::openURL(homePageURL());
}

void QKSharedController::helpOrders(QObject *)
{
    Workspace::openURL(ordersPageURL());
}

void QKSharedController::helpFeedback(QObject *)
{
    Workspace::openURL(feedbackPageURL());
}

// ---- the main menu

void QKSharedController::addMainMenuItems(const QString &menuName, const QList<MenuItemSpec> &items,
                                          const QString &beforeAction)
{
    if (!g_menuAdditions)
        g_menuAdditions = new QList<QKMainMenuAddition>;
    // Recorded before it is applied, and recorded even when a controller takes it at once. Without
    // a controller the list grows by one and nothing is inserted yet; the controller that builds
    // its menus later has to go through mainMenuAdditions().
    g_menuAdditions->append(QKMainMenuAddition{menuName, items, beforeAction});
    if (QKSharedController *controller = mainController())
        controller->insertMainMenuItems(menuName, items, beforeAction);
}

const QList<QKMainMenuAddition> &QKSharedController::mainMenuAdditions()
{
    // Creates the list as addMainMenuItems() does, since this may be called before any addition.
    // The reference is to the live list, so later additions show up in it; don't add items while
    // looping over it.
    if (!g_menuAdditions)
        g_menuAdditions = new QList<QKMainMenuAddition>;
    return *g_menuAdditions;
}

// With the base as delegate an addition is recorded and nothing more; inserting it is the
// subclass's work.
void QKSharedController::insertMainMenuItems(const QString &, const QList<MenuItemSpec> &, const QString &) {}

QMenuBar *QKSharedController::installMainMenu(QWidget *)
{
    // Callers have to be ready for a null menu bar.
    return nullptr;
}
