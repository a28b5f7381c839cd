// Launch: the user defaults and their order, the folder migration, the files
// given on the command line, the one-time notice, the menu window.

#include "AppTestSupport.h"
#include "TestDriver.h"

#include "app/ApplicationDefaults.h"
#include "app/DatafilesFolder.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "framework/QKFilePathStringCategories.h"
#include "framework/widgets/QKSharedController.h"
#include "platform/widgets/MenuItem.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>

using apptest::resetDefaults;

// Starts the application through a MainController in a test process and compares what the start
// leaves behind: stored and registered defaults, open documents, menus, alerts and opened
// addresses. The tests that launch share one order: put values in the standard user defaults,
// queue answers on a TestDriver, make the controller, call applicationDidFinishLaunching() or
// launch(), then ask the driver what was shown. Values must be stored before the controller is
// made, because its constructor already works on some of them. The standard defaults and the
// shared document controller outlive a single test, so init() and cleanup() bring both back to a
// known state.
class LaunchTest : public QObject {
    Q_OBJECT

    QString home() const { return QDir::homePath(); }

    // Stores the value that noticeIsShownOnce() finds once the notice has been answered, so a
    // later launch takes the notice as already shown. Call it before
    // applicationDidFinishLaunching(); without it the launch raises an alert that the test has to
    // answer and that changes its alert count.
    static void markNoticeSeen()
    {
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and, for a data-driven test, before each of its
    // rows. That lets a row such as "first launch" rely on finding nothing stored by the row
    // before it.
    void init()
    {
        resetDefaults();
        apptest::useTestWindows();
    }
    void cleanup()
    {
        apptest::closeAllDocuments();
        // Objects handed to deleteLater() are destroyed only when their deferred delete events are
        // delivered. Sending those events here ends the closed documents' leftovers now, instead
        // of in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the order of the launch by using the window factory as a probe. Opening Given.nv3
    // makes a window, and at that moment the factory copies four defaults. If the launch opened
    // the files before registering, the copies would be null values and an empty address, and the
    // comparisons at the end would fail.
    void registersDefaultsBeforeOpeningGivenDatafiles()
    {
        TestDriver driver;
        // The notice is not marked as seen here, so this launch shows it. The answer has to be
        // queued beforehand, and the closing check of unexpected() would report an alert nobody
        // had prepared for.
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Transition Guide"));
        const QString path = home() + QStringLiteral("/given/Given.nv3");
        QVERIFY(apptest::copyDatafile(path));

        // What the defaults look like when the datafile's window is made.
        plist::Value toolbarFormat, confirmQuit, updateMode;
        QString folderURL;
        // The three settings are read from the registration domain alone, so a stored value of the
        // same name could not hide a registration that came too late. The folder address is read
        // by the ordinary lookup, because the launch stores it rather than registers it.
        DatafileDocument::setWindowControllerFactory([&](DatafileDocument *document) -> WindowController * {
            const UserDefaults &d = UserDefaults::standardUserDefaults();
            toolbarFormat = d.valueInRegistrationDomain(QStringLiteral("GeneralToolbarFormat"));
            confirmQuit = d.valueInRegistrationDomain(QStringLiteral("SharedConfirmQuit"));
            updateMode = d.valueInRegistrationDomain(QStringLiteral("SoftwareUpdateMode"));
            folderURL = d.URLForKey(QStringLiteral("DatafilesFolderURL"));
            return new apptest::TestDatafileWindow(document);
        });

        MainController controller;
        controller.setLaunchPaths({path});
        // The two checks stand on both sides of the call: making the controller and giving it
        // paths does not count as started, and finishing the launch does.
        // quitDuringStartUpIsNotConfirmed() looks at the same two stages through the quit
        // question.
        QVERIFY(!controller.fullyStarted());
        controller.applicationDidFinishLaunching();
        QVERIFY(controller.fullyStarted());

        QCOMPARE(toolbarFormat, plist::Value(5));
        QCOMPARE(confirmQuit, plist::Value(false));
        QCOMPARE(updateMode, plist::Value(1));
        QVERIFY2(folderURL.startsWith(QStringLiteral("file://localhost/")), qPrintable(folderURL));
        Document *opened = DocumentController::sharedDocumentController().documentForURL(path);
        QVERIFY(opened);
        QCOMPARE(opened->windowControllers().size(), 1);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The file exists and can be read, but its content is no property list, so the failure comes
    // from reading the format rather than from a missing file. The notice is marked as seen so
    // that the single alert counted below is the one about Broken.nv3.
    void givenFileThatCannotOpenIsReported()
    {
        TestDriver driver;
        markNoticeSeen();
        const QString path = home() + QStringLiteral("/given/Broken.nv3");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no property list");
        // QFile buffers what is written. Closing it puts the text on disk before the controller
        // opens the same path; otherwise the launch might find an empty file and the test would
        // cover another case.
        f.close();
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Broken.nv3"));

        MainController controller;
        controller.setLaunchPaths({path});
        controller.applicationDidFinishLaunching();
        QCOMPARE(driver.alerts().size(), 1);
        QVERIFY2(driver.alerts().first().message.contains(QStringLiteral("could not be opened")),
                 qPrintable(driver.alerts().first().message));
        // The failed document must not stay behind in the shared list, where it would count as
        // open without having a window.
        QCOMPARE(DocumentController::sharedDocumentController().documents(), QList<Document *>());
    }

    void registeredValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");  // debugString of the registered value; "" when none

        // The key serves as the row's name as well as its first value, so a failure names the
        // setting at once. Qt Test turns the plain character strings into QString, which is what
        // both columns hold.
        const auto row = [](const char *key, const char *expected) { QTest::newRow(key) << key << expected; };
        // Expected strings keep their own quotes, as debugString() writes them. "List" in quotes
        // is thus a string while 150 and true are not, and a setting registered with the wrong
        // type fails even if it would read the same.
        row("DatafilesFolderPath", "\"~/Documents/Norvane/Norvane Pro Datafiles\"");
        row("EditorSplitHeight", "150");
        row("EditorMode", "\"List\"");
        row("GeneralHighlightFindField", "true");
        row("GeneralBeepWhenFindFails", "true");
        row("GeneralHighlightFieldText", "true");
        row("GeneralUseAlternatingColors", "false");
        row("GeneralQuitAfterLastFile", "false");
        row("GeneralTimeInDateStamp", "true");
        row("GeneralDateTimeFormat", "1");
        row("GeneralToolbarFormat", "5");
        row("DefaultTextFontName", "\"Helvetica\"");
        row("DefaultFindBoxFontSize", "12");
        row("SharedConfirmQuit", "false");
        row("SoftwareUpdateMode", "1");
        row("SoftwareUpdateFrequency", "1");
        row("SoftwareUpdateStatus", "0");
        row("SoftwareUpdateLevel", "0");
        // The Help menu's web addresses are settings.
        row("HomePageURL", "\"https://www.norvane.example/\"");
        row("SupportMailURL", "\"mailto:support@norvane.example?subject=Norvane%20Pro%20Support\"");
        row("OrdersPageURL", "\"https://www.norvane.example/store/\"");
        row("FeedbackPageURL", "\"https://www.norvane.example/norvanepro/features/\"");
        row("ProductPageURL", "\"https://www.norvane.example/norvanepro/\"");
        row("UpdateVersionFileURL", "\"https://www.norvane.example/updates/NorvaneProVersion.plist\"");
        // Keys the program reads without registering them.
        row("RestorePreviousSession", "");
        row("HotKeySettings", "");
        row("GeneralHighlighterColor", "");
        row("MagnifyingGlassDisabled", "");
        row("DatafilesFolderURL", "");
        row("NoBackupForDelectedSelectedRecords", "");
        row("UsePhoneNumberBracket", "");
        row("PhoneNumberBracket", "");
    }
    void registeredValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TestDriver driver;
        markNoticeSeen();
        MainController controller;
        controller.applicationDidFinishLaunching();
        const plist::Value v = UserDefaults::standardUserDefaults().valueInRegistrationDomain(key);
        // A null value becomes a null QString, which compares equal to the empty string of the
        // rows for unregistered keys. A key that someone starts to register then fails its row,
        // since its debugString() is no longer empty.
        QCOMPARE(v.isNull() ? QString() : v.debugString(), expected);
    }

    // Compares the key list as a sequence, so a key added, dropped or moved fails the test. Keys
    // such as SharedConfirmQuit, SoftwareUpdateMode and HomePageURL are not in this list although
    // registeredValues() finds them registered after a launch; they reach the registration domain
    // by another way than registeredDefaults().
    void registrationOrder()
    {
        const QStringList expected{
            "DatafilesFolderPath", "AutoOpenDatafilePaths", "EditorSplitHeight", "EditorMode",
            "GeneralHighlightFindField", "GeneralBeepWhenFindFails", "GeneralHighlightFieldText",
            "GeneralUseAlternatingColors", "GeneralSpellCheckerOff", "GeneralQuitAfterLastFile",
            "GeneralNoUpdateForViewChanges", "GeneralTimeInDateStamp", "GeneralShowSecondsInTimeStamp",
            "GeneralLeaveTextSelected", "GeneralDateTimeFormat", "GeneralToolbarFormat", "DefaultTextFontName",
            "DefaultTextFontSize", "DefaultFieldsFontName", "DefaultFieldsFontSize", "DefaultFindBoxFontName",
            "DefaultFindBoxFontSize", "PhoneNumberTemplates", "WebGrabDebuggingPort"};
        QCOMPARE(ApplicationDefaults::registeredDefaults()->keys(), expected);
        const auto empty = ApplicationDefaults::registeredDefaults()->array(QStringLiteral("AutoOpenDatafilePaths"));
        // Tells a missing key from a key with an empty list, and guards the dereference on the
        // next line. The default must be there as an array with no elements.
        QVERIFY(empty);
        QCOMPARE(*empty, plist::Array());
    }

    void migratesFolderPath_data()
    {
        QTest::addColumn<QString>("storedPath");  // "" when none is stored
        QTest::addColumn<QString>("storedURL");
        QTest::addColumn<QString>("expectedURL");  // "~" for the home folder's path
        QTest::addColumn<QString>("expectedFolder");

        // Nothing is stored, so the address has to come from the registered default of
        // DatafilesFolderPath. The expected address encodes the spaces as %20 and ends in a slash,
        // while the folder read back from it has neither.
        QTest::newRow("first launch") << "" << ""
                                      << "file://localhost~/Documents/Norvane/Norvane%20Pro%20Datafiles/"
                                      << "~/Documents/Norvane/Norvane Pro Datafiles";
        // The stored address is kept exactly as it is, including its form without "localhost", and
        // the older path ~/Old is dropped without being looked at. The migration therefore must
        // not rewrite an address that is already there.
        QTest::newRow("stored URL wins") << "~/Old" << "file:///srv/Datafiles/" << "file:///srv/Datafiles/"
                                         << "/srv/Datafiles";
        // In an address an unencoded "?" would begin the query and "#" the fragment, cutting the
        // path short after "My ". They have to become %3F and %23, and come back as the plain
        // characters when the folder is read.
        QTest::newRow("question mark and hash") << "~/My ?Folder #1" << ""
                                                << "file://localhost~/My%20%3FFolder%20%231/" << "~/My ?Folder #1";
        // The letter U+00E9 is encoded byte by byte from its UTF-8 form, C3 A9, which gives
        // %C3%A9. Encoding it as one Latin-1 byte would give %E9 and fail here.
        QTest::newRow("accents") << "/tmp/Donn\u00e9es" << "" << "file://localhost/tmp/Donn%C3%A9es/"
                                 << "/tmp/Donn\u00e9es";
        // A path that already ends in a slash must not get a second one in the address, and the
        // folder read back has none.
        QTest::newRow("trailing slash") << "/srv/Data/" << "" << "file://localhost/srv/Data/" << "/srv/Data";
    }
    void migratesFolderPath()
    {
        QFETCH(QString, storedPath);
        QFETCH(QString, storedURL);
        QFETCH(QString, expectedURL);
        QFETCH(QString, expectedFolder);
        expectedURL.replace(QLatin1Char('~'), home());
        expectedFolder.replace(QLatin1Char('~'), home());

        TestDriver driver;
        markNoticeSeen();
        UserDefaults &d = UserDefaults::standardUserDefaults();
        // An empty column means that the key is not set at all. Storing an empty string instead
        // would be another case, since a stored value hides the registered default.
        if (!storedPath.isEmpty())
            d.setObjectForKey(plist::Value(storedPath), QStringLiteral("DatafilesFolderPath"));
        if (!storedURL.isEmpty())
            d.setURLForKey(storedURL, QStringLiteral("DatafilesFolderURL"));
        // The old bookmark is stored in every row, so its removal is checked whether the address
        // was already there or had to be made from a path.
        d.setObjectForKey(plist::Value(QByteArray("old bookmark")), QStringLiteral("DatafilesFolderBookmark"));

        MainController controller;
        controller.applicationDidFinishLaunching();
        QCOMPARE(d.URLForKey(QStringLiteral("DatafilesFolderURL")), expectedURL);
        // The persistent domain is asked directly because DatafilesFolderPath also has a
        // registered default. An ordinary lookup would still find that one after the stored path
        // was removed.
        QVERIFY(d.valueInPersistentDomain(QStringLiteral("DatafilesFolderPath")).isNull());
        QVERIFY(d.valueInPersistentDomain(QStringLiteral("DatafilesFolderBookmark")).isNull());
        QCOMPARE(QKFilePathStringCategories::pathForFileURL(controller.datafilesFolderURL()), expectedFolder);
        // And what is stored on disk says the same.
        QVERIFY(d.synchronize());
        // A second object reads the file that synchronize() has just written. Asking the standard
        // defaults again would also pass if the address had changed only in memory.
        UserDefaults reread(UserDefaults::defaultPersistentDomainPath());
        QCOMPARE(reread.URLForKey(QStringLiteral("DatafilesFolderURL")), expectedURL);
    }

    void noticeIsShownOnce()
    {
        TestDriver driver;
        // One answer is queued for two launches, and no text is given for it to match; the wording
        // is compared below instead. The driver lives through both launches, so its list of alerts
        // covers them together.
        driver.answerAlertButton(QStringLiteral("OK"));
        {
            // The inner block ends the first controller before the second is made, as two runs of
            // the program would. mainControllerIsTheDelegate() shows that the controller registers
            // itself for as long as it lives.
            MainController controller;
            controller.applicationDidFinishLaunching();
        }
        QCOMPARE(driver.alerts().size(), 1);
        const TestDriver::ShownAlert &notice = driver.alerts().first();
        QCOMPARE(notice.message, QStringLiteral("Please click Transition Guide in the Help menu."));
        QCOMPARE(notice.informative,
                 QStringLiteral("This will show you information on what to expect when the Norvane Pro "
                                "programmer/producer retires."));
        QCOMPARE(notice.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(notice.style, Alert::Style::Informational);
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("TransitionGuideSeen")),
                 QStringLiteral("Seen"));

        // The next launch, reading the stored defaults again, says nothing.
        UserDefaults::resetStandardUserDefaults();
        MainController again;
        again.applicationDidFinishLaunching();
        // The count still includes the alert of the first launch, so 1 means that the second
        // launch added none.
        QCOMPARE(driver.alerts().size(), 1);
    }

    void updateDefaultLevel_data()
    {
        QTest::addColumn<int>("stored");  // -1: none
        QTest::addColumn<qint64>("expectedStored");
        QTest::addColumn<qint64>("expectedLevel");
        QTest::newRow("fresh") << -1 << qint64(0) << qint64(0);
        QTest::newRow("zero") << 0 << qint64(0) << qint64(0);
        QTest::newRow("three stays") << 3 << qint64(3) << qint64(3);
    }
    // There is no launch here: making the controller is enough to bring the two levels into line,
    // so the stored value has to be in place before that line. With 3 stored, the default level
    // stays 3 and SoftwareUpdateLevel reads 3 as well, although its usual registered value is 0.
    void updateDefaultLevel()
    {
        QFETCH(int, stored);
        QFETCH(qint64, expectedStored);
        QFETCH(qint64, expectedLevel);
        UserDefaults &d = UserDefaults::standardUserDefaults();
        if (stored >= 0)
            d.setIntegerForKey(stored, QStringLiteral("SoftwareUpdateDefaultLevel"));
        MainController controller;
        const plist::Value level = d.valueInPersistentDomain(QStringLiteral("SoftwareUpdateDefaultLevel"));
        // Checks the type before the number, so that a level that was not stored cannot pass for
        // the stored 0 which the "fresh" row expects.
        QVERIFY(level.isInteger());
        QCOMPARE(level.toInteger(), expectedStored);
        QCOMPARE(d.integerForKey(QStringLiteral("SoftwareUpdateLevel")), expectedLevel);
    }

    void preferencesVersionIsKept_data()
    {
        QTest::addColumn<int>("stored");  // -1: none
        QTest::newRow("missing stays missing") << -1;
        QTest::newRow("three stays three") << 3;
    }
    // The counterpart of updateDefaultLevel(): here the constructor must not fill in a missing
    // value. With nothing stored the key stays absent from the persistent domain, and a stored 3
    // comes out as 3.
    void preferencesVersionIsKept()
    {
        QFETCH(int, stored);
        UserDefaults &d = UserDefaults::standardUserDefaults();
        const QString key = QStringLiteral("QKSpecificPreferencesVersion");
        if (stored >= 0)
            d.setIntegerForKey(stored, key);
        MainController controller;
        const plist::Value v = d.valueInPersistentDomain(key);
        if (stored < 0)
            QVERIFY(v.isNull());
        else
            QCOMPARE(v.toInteger(), qint64(stored));
    }

    void mainControllerIsTheDelegate()
    {
        QVERIFY(!QKSharedController::mainController());
        QVERIFY(!QKSharedController::mainController());  // nothing was remembered
        {
            MainController controller;
            QCOMPARE(QKSharedController::mainController(), &controller);
            QCOMPARE(MainController::mainController(), &controller);
        }
        // The shared pointer has to be cleared when the controller is destroyed. If it were left,
        // later callers of mainController() would get the address of an object that is gone.
        QVERIFY(!QKSharedController::mainController());
    }

    void quitDuringStartUpIsNotConfirmed()
    {
        TestDriver driver;
        markNoticeSeen();
        // The registered value of this setting is false, so the question has to be switched on
        // first. Without this line the first check would pass for the wrong reason and the second
        // would fail.
        UserDefaults::standardUserDefaults().setIntegerForKey(1, QStringLiteral("SharedConfirmQuit"));
        MainController controller;
        QVERIFY(controller.applicationShouldTerminate());  // no question while starting
        QCOMPARE(driver.alertMessages(), QStringList());

        controller.applicationDidFinishLaunching();
        driver.answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("Are you sure you want to quit?"));
        QVERIFY(!controller.applicationShouldTerminate());
        // No answer was queued for the first call and one alert was counted in the end, so the
        // question came only from the call made after the launch.
        QCOMPARE(driver.alerts().size(), 1);
    }

    void menuWindowWhileNoDatafileIsOpen()
    {
        TestDriver driver;
        markNoticeSeen();
        MainController controller;
        controller.launch();
        driver.fireDueTimers();
        MenuHostWindow *host = controller.menuHostWindow();
        QVERIFY(host);
        QVERIFY(host->isVisible());
        QStringList titles;
        // The ampersand in a menu title marks its keyboard letter and is not part of the name. It
        // is taken out before the titles are compared.
        for (QAction *a : host->menuBar()->actions())
            titles << a->text().remove(QLatin1Char('&'));
        QCOMPARE(titles, (QStringList{"File", "Edit", "Format", "Datafiles", "Window", "Help"}));

        // A datafile window takes the menus over, and gives them back when it goes.
        controller.setOpenDatafileCount(1);
        QVERIFY(!host->isVisible());
        controller.setOpenDatafileCount(0);
        QVERIFY(host->isVisible());

        // The menu window cannot be closed from its File menu.
        MenuItem *close = controller.mainMenu()->itemWithAction(QStringLiteral("performClose:"));
        QVERIFY(close);
        // The window was hidden and shown again a moment ago, and activation comes from the window
        // system with a delay. The close item is judged, and the key below is pressed, only once
        // the window is the active one.
        QVERIFY(QTest::qWaitForWindowActive(host));
        QVERIFY(!close->validate());

        // Ctrl+Q quits, as a person would press it.
        QVERIFY(apptest::applicationEnds([host] { QTest::keyClick(host, Qt::Key_Q, Qt::ControlModifier); }));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void fileOpenStartsInTheDatafilesFolder_data()
    {
        QTest::addColumn<QString>("folder");     // the Datafiles folder, under the home folder
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("startsIn");  // empty: the panel's own choice
        QTest::newRow("the folder") << "Datafiles" << true << "Datafiles";
        QTest::newRow("a name with a space") << "My Datafiles" << true << "My Datafiles";
        QTest::newRow("a folder that is gone") << "Gone" << false << "";
    }
    // Uses two folders to show when the setting is read. "At Launch" is in force while the program
    // starts and is then replaced by the row's folder, so an Open panel starting in "At Launch"
    // would mean that the address had been remembered from the launch.
    void fileOpenStartsInTheDatafilesFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, exists);
        QFETCH(QString, startsIn);
        const QString path = home() + QLatin1Char('/') + folder;
        if (exists)
            QVERIFY2(QDir().mkpath(path), qPrintable(path));
        TestDriver driver;
        markNoticeSeen();
        // An existing folder answers the chooser of a first launch.
        const QString launchFolder = home() + QStringLiteral("/At Launch");
        QVERIFY(QDir().mkpath(launchFolder));
        UserDefaults::standardUserDefaults().setURLForKey(DatafilesFolder::folderURLForPath(launchFolder),
                                                          QStringLiteral("DatafilesFolderURL"));
        MainController controller;
        controller.launch();
        driver.fireDueTimers();
        MenuHostWindow *host = controller.menuHostWindow();
        QVERIFY(host && host->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(host));

        // The folder chosen after launch is the one File > Open starts in.
        UserDefaults::standardUserDefaults().setURLForKey(DatafilesFolder::folderURLForPath(path),
                                                          QStringLiteral("DatafilesFolderURL"));
        // The answer is queued before the key is pressed. The panel is cancelled because only what
        // it was asked to show matters here, and no datafile is to be opened.
        driver.cancelPanel();
        QTest::keyClick(host, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.panels().size(), 1);
        QCOMPARE(driver.panels().first().kind, SavePanel::Kind::Open);
        // For the folder "Gone" the panel gets an empty directory, not the path that does not
        // exist. In the other rows the path comes back decoded, so "My Datafiles" has its space
        // again.
        QCOMPARE(driver.panels().first().directory, startsIn.isEmpty() ? QString() : path);
        QCOMPARE(driver.panels().first().allowedFileTypes, (QStringList{"nv3", "nvm"}));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void webActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("opened");  // "guide:" stands for the installed user guide
        QTest::newRow("guide") << "helpGuide:" << "guide:index.html";
        QTest::newRow("transition guide") << "helpTransitionGuide:" << "guide:transitionGuide.html";
        QTest::newRow("support mail") << "helpEmail:" << "mailto:support@norvane.example?subject=Norvane%20Pro%20Support";
        QTest::newRow("home page") << "helpAppSite:" << "https://www.norvane.example/";
        QTest::newRow("orders") << "helpOrders:" << "https://www.norvane.example/store/";
        QTest::newRow("feedback") << "helpFeedback:" << "https://www.norvane.example/norvanepro/features/";
    }
    void webActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, opened);
        // The prefix has six characters, so "guide:index.html" leaves "index.html", which is
        // turned into the address of the installed page. The place of the guide depends on the
        // machine and cannot stand in the table.
        if (opened.startsWith(QLatin1String("guide:")))
            opened = testsupport::guidePageURL(opened.mid(6));
        TestDriver driver;
        markNoticeSeen();
        MainController controller;
        controller.applicationDidFinishLaunching();
        MenuItem *item = controller.mainMenu()->itemWithAction(action);
        QVERIFY(item);
        // An item that is switched off could not be chosen by a person, so this is checked before
        // trigger() is called from code.
        QVERIFY(item->validate());
        item->trigger();
        QCOMPARE(driver.openedURLs(), QStringList{opened});
    }

    // A stored address takes precedence over the registered one. The command is called straight on
    // a controller that has not been launched, so it has to look up its setting when it is used.
    void addressesAreSettings()
    {
        TestDriver driver;
        markNoticeSeen();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("https://mirror.example/shop"),
                                                             QStringLiteral("OrdersPageURL"));
        MainController controller;
        controller.helpOrders();
        QCOMPARE(driver.openedURLs(), QStringList{"https://mirror.example/shop"});
    }

    void helpModeOpensTheGuide()
    {
        TestDriver driver;
        markNoticeSeen();
        MainController controller;
        controller.applicationDidFinishLaunching();
        QEvent enter(QEvent::EnterWhatsThisMode);
        // sendEvent() delivers at once, which lets the opened page be compared on the next line.
        // It also leaves the event with its owner; postEvent() would take it over and could not be
        // given one that lives on the stack.
        QCoreApplication::sendEvent(qApp, &enter);
        QCOMPARE(driver.openedURLs(), QStringList{testsupport::guidePageURL(QStringLiteral("index.html"))});
    }

    void menuItemsAddedByOthers()
    {
        QKSharedController::addMainMenuItems(QStringLiteral("Record"),
                                             {MenuItemSpec::item(QStringLiteral("Next Record"),
                                                                 QStringLiteral("goToNextRecord:"), QStringLiteral("]"))});
        MainController controller;
        // Added before the controller existed: in place once it builds its menus.
        QMenu *record = controller.mainMenu()->menuNamed(QStringLiteral("Record"));
        QVERIFY(record);
        const QList<QMenu *> menus = controller.mainMenu()->menus();
        // The new menu goes directly before Datafiles: if Record is at index 3, Datafiles has to
        // be at 4. Both positions come from the same list, so the check does not depend on how
        // many menus stand before them.
        QCOMPARE(menus.indexOf(record), menus.indexOf(controller.datafilesMenu()) - 1);

        // Added later: shown at once, in every menu bar, before the item named.
        auto window = std::make_unique<QMainWindow>();
        // The menus are installed in this window's bar before further items are added, so the
        // titles compared below also show that an existing bar is brought up to date.
        QMenuBar *bar = controller.installMainMenu(window.get());
        QKSharedController::addMainMenuItems(QStringLiteral("File"),
                                             {MenuItemSpec::item(QStringLiteral("Import CSV..."), QStringLiteral("importCSV:"),
                                                                 QStringLiteral("n"))},
                                             QStringLiteral("openDocument:"));
        QMenu *file = controller.mainMenu()->menuNamed(QStringLiteral("File"));
        MenuItem *first = nullptr;
        MenuItem *next = nullptr;
        const QList<QAction *> fileItems = file->actions();
        // The loop stops one short of the end because it also reads the item that follows. An
        // entry that is no MenuItem gives null from the cast and is passed over; if the import
        // item were last or absent, first would stay null and the next check would fail.
        for (qsizetype i = 0; i + 1 < fileItems.size(); ++i) {
            auto *item = qobject_cast<MenuItem *>(fileItems.at(i));
            if (item && item->actionName() == QLatin1String("importCSV:")) {
                first = item;
                next = qobject_cast<MenuItem *>(fileItems.at(i + 1));
            }
        }
        QVERIFY(first);
        QVERIFY(next);
        QCOMPARE(next->actionName(), QStringLiteral("openDocument:"));
        QKSharedController::addMainMenuItems(QStringLiteral("Format"), {MenuItemSpec::item("Bold", "toggleBold:")});
        QStringList titles;
        for (QAction *a : bar->actions())
            titles << a->text().remove(QLatin1Char('&'));
        QCOMPARE(titles, (QStringList{"File", "Edit", "Format", "Record", "Datafiles", "Window", "Help"}));
        // The application controller answers the import; nothing answers Bold yet, so its item is off.
        QVERIFY(first->validate());
        QMenu *format = controller.mainMenu()->menuNamed(QStringLiteral("Format"));
        QVERIFY(format);
        MenuItem *bold = MenuBuilder::itemWithAction(format, QStringLiteral("toggleBold:"));
        QVERIFY(bold);
        QVERIFY(!bold->validate());
    }
};

NORVANE_TEST_MAIN(LaunchTest)
#include "test_launch.moc"
