// What the application says about itself: Help > About Norvane Pro (name,
// the project's version, the licence file when one is installed, the
// libraries), the program's --version and --help (run as a person runs them,
// without a display), its command line, and the icon its windows carry.

#include "AppTestSupport.h"
#include "TestDriver.h"

#include "app/ApplicationIdentity.h"
#include "app/CommandLine.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "framework/widgets/HelpGuide.h"
#include "platform/widgets/MenuItem.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The version CMake's project() gives the build.
QString projectVersion()
{
    // The expected version is read from the CMakeLists.txt one level above the source directory
    // when the test runs, so no test holds a number that must be raised with a release.
    const QString cmake =
        QString::fromUtf8(testsupport::fileContents(QStringLiteral(NORVANE_SOURCE_DIR) + QStringLiteral("/../CMakeLists.txt")));
    // The pattern needs the name, VERSION and the number on one line with single spaces:
    // "project(NorvanePro VERSION 1.2.3" gives "1.2.3". If that line is laid out otherwise, the
    // text returned below turns up as the expected version in the failing comparison and tells
    // why.
    const auto m = QRegularExpression(QStringLiteral("project\\(NorvanePro VERSION ([0-9.]+)")).match(cmake);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("(no project version in CMakeLists.txt)");
}

struct Run {
    // Stays -1 when the program did not start, did not finish in time or crashed; no row of the
    // tests expects that value.
    int code = -1;
    QString out, err;
};

// The program as a person starts it from a terminal without a display.
Run runProgram(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes along with the two display variables: a platform such as offscreen,
    // inherited from the test run, would let a graphical start succeed and hide that the program
    // needed a display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(NORVANE_APP_BINARY), args);
    if (!p.waitForFinished(60000))
        return {};
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into
    // -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. The mark is set after the reset, so the
    // reset cannot take it away again.
    void init()
    {
        apptest::resetDefaults();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
    }
    // Runs after a failed test too, so the directory set by aboutNamesAnInstalledLicenceFile does
    // not reach the tests that follow.
    void cleanup() { HelpGuide::setApplicationDirForTesting(QString()); }

    void aboutShowsNameVersionAndLibraries()
    {
        TestDriver driver;
        // Queued before the item is triggered, because the alert is expected to have come and gone
        // by the time trigger() returns: the alerts are counted right after it.
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Norvane Pro"));
        MainController controller;
        controller.applicationDidFinishLaunching();
        MenuItem *about = controller.mainMenu()->itemWithAction(QStringLiteral("orderFrontStandardAboutPanel:"));
        QVERIFY(about);
        QCOMPARE(about->text(), QStringLiteral("About Norvane Pro"));
        QVERIFY(controller.mainMenu()->menuNamed(QStringLiteral("HelpMenu"))->actions().contains(about));
        about->trigger();
        QCOMPARE(driver.alerts().size(), 1);
        const TestDriver::ShownAlert &shown = driver.alerts().first();
        QCOMPARE(shown.message, QStringLiteral("Norvane Pro"));
        QCOMPARE(shown.buttons, QStringList{"OK"});
        const QStringList lines = shown.informative.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("Version ") + projectVersion());
        // The Qt version is that of the library running, escaped so that its dots match only dots;
        // for the other two libraries any digits and dots will do.
        const QRegularExpression libraries(
            QStringLiteral("Built on Qt %1, Avahi client [0-9.]+, Hunspell [0-9.]+\\.")
                .arg(QRegularExpression::escape(qVersion())));
        QVERIFY2(libraries.match(lines.last()).hasMatch(), qPrintable(lines.last()));
        // No licence file is installed with the build: About names none.
        QVERIFY2(!shown.informative.contains(QLatin1String("licence")), qPrintable(shown.informative));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aboutNamesAnInstalledLicenceFile()
    {
        QTemporaryDir prefix;
        // Lays out an installed tree under a temporary prefix, with bin beside share, so that the
        // licence is looked up from the application directory as after an installation.
        const QString doc = prefix.filePath(QStringLiteral("share/doc/norvane-pro"));
        QVERIFY(QDir().mkpath(doc + QStringLiteral("/help")));
        QVERIFY(testsupport::writeFileContents(doc + QStringLiteral("/help/index.html"), "<title>"));
        QVERIFY(testsupport::writeFileContents(doc + QStringLiteral("/COPYING"), "the terms"));
        QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
        HelpGuide::setApplicationDirForTesting(prefix.filePath(QStringLiteral("bin")));
        // Canonical because the temporary directory may be reached through a symbolic link, which
        // would make two spellings of the same file compare unequal.
        const QString licence = QFileInfo(doc + QStringLiteral("/COPYING")).canonicalFilePath();
        QCOMPARE(ApplicationIdentity::licenceFile(), licence);
        QVERIFY2(ApplicationIdentity::aboutInformativeText().contains(QStringLiteral("The licence is in %1.").arg(licence)),
                 qPrintable(ApplicationIdentity::aboutInformativeText()));
    }

    void versionAndHelpNeedNoDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");  // a pattern the whole output matches
        QTest::addColumn<QString>("err");
        // Escaped because the out column is a pattern: unescaped, the dots in 1.2.3 would also
        // match 1x2x3.
        const QString version = QStringLiteral("Norvane Pro ") + QRegularExpression::escape(projectVersion()) + "\n";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << version << "";
        // A dot does not match a line break here, so (.*\n)* takes whole lines: other lines may
        // stand before and after the three options, but these must follow one another in this
        // order.
        QTest::newRow("--help") << QStringList{"--help"} << 0
                                << "Usage: norvane-pro \\[OPTION\\]\\.\\.\\. \\[DATAFILE\\]\\.\\.\\.\n(.*\n)*"
                                   "  -h, --help .*\n  -v, --version .*\n  -- .*\n(.*\n)*"
                                << "";
        QTest::newRow("--help among datafiles") << QStringList{"a.nv3", "--help"} << 0 << "Usage: (.*\n)+" << "";
    }
    void versionAndHelpNeedNoDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run run = runProgram(args);
        QCOMPARE(run.code, code);
        // Anchored at both ends, since match() alone would accept the pattern anywhere within a
        // longer output. The error output below is compared literally.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(out)).match(run.out).hasMatch(), qPrintable(run.out));
        QCOMPARE(run.err, err);
    }

    void unknownOptionIsRefused()
    {
        // Started directly, with the environment of the test run left as it is, unlike in
        // runProgram.
        QProcess p;
        p.start(QStringLiteral(NORVANE_APP_BINARY), {QStringLiteral("--frobnicate")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("norvane-pro: unknown option --frobnicate\nTry 'norvane-pro --help'.")),
                 qPrintable(err));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");  // "run a|b", "help", "version" or "error TEXT"
        // The trailing space belongs to the expected text: "run " is followed by the joined file
        // names, here none.
        QTest::newRow("no arguments") << QStringList{} << "run ";
        QTest::newRow("datafiles") << QStringList{"a.nv3", "/x/b.nvm"} << "run a.nv3|/x/b.nvm";
        QTest::newRow("help wins over datafiles") << QStringList{"a.nv3", "-h"} << "help";
        QTest::newRow("version") << QStringList{"--version", "a.nv3"} << "version";
        // Everything after -- is a name, even --help, which would otherwise win; the -- itself is
        // dropped.
        QTest::newRow("after -- a dash is a datafile") << QStringList{"--", "-odd.nv3", "--help"} << "run -odd.nv3|--help";
        QTest::newRow("a lone dash is a name") << QStringList{"-"} << "run -";
        QTest::newRow("unknown option") << QStringList{"a.nv3", "-x"} << "error unknown option -x";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        // The action and what it carries are put into one string, so a row checks both at once:
        // files a.nv3 and /x/b.nvm become "run a.nv3|/x/b.nvm".
        const CommandLine::Parsed parsed = CommandLine::parse(args);
        QString seen;
        switch (parsed.action) {
        case CommandLine::Parsed::Action::Run: seen = QStringLiteral("run ") + parsed.files.join(QLatin1Char('|')); break;
        case CommandLine::Parsed::Action::Help: seen = QStringLiteral("help"); break;
        case CommandLine::Parsed::Action::Version: seen = QStringLiteral("version"); break;
        case CommandLine::Parsed::Action::Error: seen = QStringLiteral("error ") + parsed.error; break;
        }
        QCOMPARE(seen, expected);
        // Read before Qt starts, the same arguments ask for the same.
        const auto early = CommandLine::earlyAction(args);
        // Both sides say only whether help or version was asked for, so Run and Error count alike
        // here.
        QCOMPARE(early == CommandLine::Parsed::Action::Help || early == CommandLine::Parsed::Action::Version,
                 parsed.action == CommandLine::Parsed::Action::Help ||
                     parsed.action == CommandLine::Parsed::Action::Version);
    }

    void windowsCarryTheApplicationsIcon()
    {
        ApplicationIdentity::installIcon();
        QMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window sets no icon of its own, so windowIcon() falls back to the one installed on
        // the application.
        const QIcon icon = window.windowIcon();
        QVERIFY(!icon.isNull());
        // Without an installed theme icon the built-in sizes serve, the small ones a title bar draws too.
        for (int size : {16, 32, 48, 256})
            QCOMPARE(icon.pixmap(size, size).size(), QSize(size, size));
        // The icon is the application's, not Qt's default: its corner pixel is transparent, its middle is not.
        const QImage image = icon.pixmap(64, 64).toImage();
        // Alpha runs from 0, fully transparent, to 255, opaque; (32, 32) is the middle of the 64
        // by 64 image.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(32, 32)), 255);
    }
};

// The Q_OBJECT class is defined in a source file, so the moc include below must stay for its
// meta-object code to be built.
NORVANE_TEST_MAIN(AboutTest)
#include "test_about.moc"
