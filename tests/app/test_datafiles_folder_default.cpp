// The Datafiles folder of a first launch: in the desktop's documents folder
// (xdg-user-dir DOCUMENTS), proposed when it does not exist yet and made when
// the user takes it; the open panel for another folder starts there.

#include "AppTestSupport.h"
#include "TestDriver.h"

#include "app/DatafilesFolder.h"
#include "app/MainController.h"
#include "framework/QKFilePathStringCategories.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Key of the chosen folder in the defaults, held there as a file URL; storedFolder() turns it back
// into a path before a test compares it.
const QString kFolderKey = QStringLiteral("DatafilesFolderURL");
// Names the proposal when an answer is queued, so a button meant for it is not spent on some other
// alert.
const QString kProposal = QStringLiteral("Norvane Pro keeps your datafiles in one folder");

// Read from the environment at each call. XDG_CONFIG_HOME has to be set for the test run: an unset
// variable reads as an empty string, and the path would then be /user-dirs.dirs.
QString userDirsFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs");
}

}  // namespace

class DatafilesFolderDefaultTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before the controller, so it is destroyed after it, the same order cleanup() uses:
    // the controller's alerts and panels are answered here.
    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;

    // The desktop's documents folder, as xdg-user-dirs-update writes it.
    void useDocumentsFolder(const QString &line)
    {
        QVERIFY(testsupport::writeFileContents(userDirsFile(), "# written by the test\n" + line.toUtf8() + "\n"));
    }
    // Not called "Documents", so a result taken from the file cannot be mistaken for the
    // ~/Documents used when there is no file.
    QString documents() const { return m_dir->filePath(QStringLiteral("Dokumente")); }
    // Two levels below the documents folder. init() makes neither, so taking the proposal has to
    // make the parent "Norvane" as well.
    QString proposed() const { return documents() + QStringLiteral("/Norvane/Norvane Pro Datafiles"); }

    // A first launch, up to the moment it asks for the folder.
    void launch()
    {
        m_controller = std::make_unique<MainController>();
        m_controller->launch();
        // The question for the folder waits on a timer. Without this call launch() would return
        // before anything had been asked.
        m_driver->fireDueTimers();
    }
    QString storedFolder() const
    {
        return QKFilePathStringCategories::pathForFileURL(UserDefaults::standardUserDefaults().URLForKey(kFolderKey));
    }

private Q_SLOTS:
    void init()
    {
        // Comes first: a folder stored by the test before would otherwise count as chosen, and
        // this would no longer be a first launch.
        apptest::resetDefaults();
        apptest::useTestWindows();
        // Made in the home folder and not in the system's temporary folder, because the entry in
        // user-dirs.dirs is written relative to $HOME and the proposal shows the path with a
        // tilde.
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/docs-XXXXXX"));
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(documents()));
        // The path as the file has it, under $HOME.
        useDocumentsFolder(QStringLiteral("XDG_DOCUMENTS_DIR=\"$HOME/%1/Dokumente\"")
                               .arg(QFileInfo(m_dir->path()).fileName()));
        m_driver = std::make_unique<TestDriver>();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
    }
    void cleanup()
    {
        // Documents close while the controller still exists. The controller goes before
        // unexpected() is read, so an alert raised during its teardown is counted too.
        apptest::closeAllDocuments();
        m_controller.reset();
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
        QFile::remove(userDirsFile());
    }

    void defaultFolderIsInTheDesktopsDocumentsFolder_data()
    {
        QTest::addColumn<QString>("line");      // of user-dirs.dirs; "" for none
        QTest::addColumn<QString>("expected");  // "~" for the home folder
        QTest::newRow("no user-dirs.dirs") << "" << "~/Documents/Norvane/Norvane Pro Datafiles";
        QTest::newRow("a documents folder in the home folder")
            << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"" << "~/Dokumente/Norvane/Norvane Pro Datafiles";
        // Outside the home folder the expected path stays absolute, with no tilde. The space in
        // the name shows that the quoted value is taken whole.
        QTest::newRow("one outside it") << "XDG_DOCUMENTS_DIR=\"/srv/Shared Documents\""
                                        << "/srv/Shared Documents/Norvane/Norvane Pro Datafiles";
    }
    // Calls applicationDidFinishLaunching() alone and not launch(), so only the defaults are
    // registered and no answer has to be queued. For "$HOME/Dokumente" the registered path is
    // "~/Dokumente" followed by the two fixed levels.
    void defaultFolderIsInTheDesktopsDocumentsFolder()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // init() has already written the file, so the row without one has to delete it.
        if (line.isEmpty())
            QFile::remove(userDirsFile());
        else
            useDocumentsFolder(line);
        m_controller = std::make_unique<MainController>();
        m_controller->applicationDidFinishLaunching();
        const UserDefaults &d = UserDefaults::standardUserDefaults();
        QCOMPARE(d.valueInRegistrationDomain(QStringLiteral("DatafilesFolderPath")).toString(), expected);
        // Nothing was stored under the URL key, yet it reads as the URL of the same default path,
        // handed over in its tilde form.
        QCOMPARE(d.URLForKey(kFolderKey), DatafilesFolder::folderURLForPath(expected));
    }

    void theProposedFolderIsMadeWhenTaken()
    {
        m_driver->answerAlertButton(QStringLiteral("Use This Folder"), kProposal);
        launch();
        QCOMPARE(m_driver->alerts().size(), 1);
        const TestDriver::ShownAlert &proposal = m_driver->alerts().first();
        QVERIFY2(proposal.informative.contains(DatafilesFolder::abbreviateWithTilde(proposed())),
                 qPrintable(proposal.informative));
        // The list is compared in order, so this also fixes the order of the buttons.
        QCOMPARE(proposal.buttons, (QStringList{"Use This Folder", "Choose Another Folder...", "Cancel"}));
        QCOMPARE(m_driver->panels().size(), 0);
        QVERIFY2(QFileInfo(proposed()).isDir(), qPrintable(proposed()));
        QCOMPARE(storedFolder(), proposed());

        // Asked once: the next activation finds the folder.
        m_controller->applicationDidBecomeActive();
        QCOMPARE(m_driver->alerts().size(), 1);
    }

    void anotherFolderIsChosenInAPanelStartingInTheDocumentsFolder()
    {
        // Beside the documents folder and not in it, so the panel's starting directory checked
        // below cannot have come from the choice.
        const QString chosen = m_dir->filePath(QStringLiteral("Mine"));
        QVERIFY(QDir().mkpath(chosen));
        m_driver->answerAlertButton(QStringLiteral("Choose Another Folder..."), kProposal);
        m_driver->answerOpenPanel({chosen});
        launch();
        QCOMPARE(m_driver->panels().size(), 1);
        QCOMPARE(m_driver->panels().first().directory, documents());
        QCOMPARE(m_driver->panels().first().message,
                 QStringLiteral("Select Your Datafiles Folder (Shown in the Popup Menu)."));
        QCOMPARE(storedFolder(), chosen);
        // Choosing another folder must leave the default one unmade.
        QVERIFY(!QFileInfo::exists(proposed()));
    }

    void cancelMakesNothingAndAsksAgainNextTime()
    {
        m_driver->answerAlertButton(QStringLiteral("Cancel"), kProposal);
        launch();
        QCOMPARE(m_driver->alerts().size(), 1);
        QCOMPARE(m_driver->panels().size(), 0);
        QVERIFY(!QFileInfo::exists(proposed()));
        // Queued only now, after the first answer was used up. The counts of the driver add up
        // over the test, so the second question makes two alerts.
        m_driver->answerAlertButton(QStringLiteral("Use This Folder"), kProposal);
        m_controller->applicationDidBecomeActive();
        QCOMPARE(m_driver->alerts().size(), 2);
        QVERIFY(QFileInfo(proposed()).isDir());
    }

    void aFolderThatCannotBeMadeIsChosenInThePanel()
    {
        // A file where the folder should go.
        QVERIFY(testsupport::writeFileContents(documents() + QStringLiteral("/Norvane"), "in the way"));
        const QString chosen = m_dir->filePath(QStringLiteral("Instead"));
        QVERIFY(QDir().mkpath(chosen));
        // Three answers in the order they are needed: the proposal is taken, making the folder
        // fails on the file in the way, and the panel follows once that alert is closed.
        m_driver->answerAlertButton(QStringLiteral("Use This Folder"), kProposal);
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("The Datafiles folder could not be made."));
        m_driver->answerOpenPanel({chosen});
        launch();
        QCOMPARE(m_driver->alertMessages().size(), 2);
        // The second alert is the failure. It gives the full path, where the proposal has the
        // abbreviated one.
        QVERIFY2(m_driver->alerts().at(1).informative.contains(proposed()), qPrintable(m_driver->alerts().at(1).informative));
        QCOMPARE(m_driver->panels().size(), 1);
        QCOMPARE(storedFolder(), chosen);
    }

    void aMissingFolderOfTheUsersOwnIsChosenInThePanel()
    {
        // Not the default folder (moved away, say): no proposal, the panel at once.
        const QString gone = m_dir->filePath(QStringLiteral("Gone"));
        UserDefaults::standardUserDefaults().setURLForKey(DatafilesFolder::folderURLForPath(gone), kFolderKey);
        // Cancelling is enough here, since only the panel's appearance and its starting directory
        // are checked.
        m_driver->cancelPanel();
        launch();
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(m_driver->panels().size(), 1);
        QCOMPARE(m_driver->panels().first().directory, documents());
    }
};

NORVANE_TEST_MAIN(DatafilesFolderDefaultTest)
#include "test_datafiles_folder_default.moc"
