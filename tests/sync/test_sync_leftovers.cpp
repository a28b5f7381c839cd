// What synchronisations leave on disk: the copy downloaded from the phone
// lives out of the Datafiles folder and goes when its synchronisation ends;
// what a killed one left (its copy, the half-written temporary file of its
// writing, its lock) goes at the next start or synchronisation, and a copy in
// use, by this instance or another, stays.

#include "SyncDownload.h"
#include "wifi_sync_test_support.h"

#include <QProcess>

using namespace wifitest;

namespace {

// Plays a synchronisation of another instance of the application: it holds
// its lock, writes its copy and a temporary file of its writing, says
// "ready", and runs until it is killed.
const char *const kOtherInstance = R"(
import fcntl, os, sys
folder, name = sys.argv[1], sys.argv[2]
fd = os.open(os.path.join(folder, name + '.lock'), os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600)
fcntl.flock(fd, fcntl.LOCK_EX)
open(os.path.join(folder, name + '.nv3'), 'wb').write(b'<plist>the phone copy</plist>')
open(os.path.join(folder, '.' + name + '.nv3.k3x9a.tmp'), 'wb').write(b'<plist>half')
print('ready', flush=True)
sys.stdin.read()
)";

}  // namespace

class TestSyncLeftovers : public WiFiSyncFixture {
    Q_OBJECT

    std::vector<std::unique_ptr<QProcess>> m_instances;

    // Another instance in the middle of a synchronisation with the copy id.
    bool startInstance(const QString &id)
    {
        auto process = std::make_unique<QProcess>();
        process->start(testsupport::python(), {QStringLiteral("-c"), QString::fromUtf8(kOtherInstance),
                                                SyncDownload::folderPath(), id});
        if (!process->waitForStarted(10000) ||
            !QTest::qWaitFor([&] { return process->readAllStandardOutput().contains("ready") ||
                                          process->state() != QProcess::Running; }, 20000) ||
            process->state() != QProcess::Running) {
            qWarning("%s", process->readAllStandardError().constData());
            return false;
        }
        m_instances.push_back(std::move(process));
        return true;
    }
    // Killed as a crash would end it: no clean-up of its own.
    static void kill(QProcess &process)
    {
        process.kill();
        process.waitForFinished(10000);
    }
    static QStringList syncFolder()
    {
        QStringList names = QDir(SyncDownload::folderPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        return names;
    }
    static QStringList filesOf(const QString &id)
    {
        return {QLatin1Char('.') + id + QStringLiteral(".nv3.k3x9a.tmp"), id + QStringLiteral(".lock"),
                id + QStringLiteral(".nv3")};
    }

private Q_SLOTS:
    void initTestCase() { setUpCase(); }
    void init()
    {
        setUp();
        QDir(SyncDownload::folderPath()).removeRecursively();
        QVERIFY(QDir().mkpath(SyncDownload::folderPath()));
    }
    void cleanup()
    {
        for (const auto &process : m_instances)
            kill(*process);
        m_instances.clear();
        tearDown();
    }

    void leftoversOfAKilledSynchronizationGo_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("at the next start") << "start";
        QTest::newRow("at the next synchronization") << "synchronization";
    }
    void leftoversOfAKilledSynchronizationGo()
    {
        QFETCH(QString, when);
        const QString killed = QStringLiteral("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F1");
        const QString running = QStringLiteral("1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D");
        // This instance's own synchronisation, under way.
        const std::unique_ptr<SyncDownload> ours = SyncDownload::make(QStringLiteral(".nv3"));
        QVERIFY(ours);
        QVERIFY(testsupport::writeFileContents(ours->path(), "<plist>ours</plist>"));
        QVERIFY(startInstance(killed));
        QVERIFY(startInstance(running));
        kill(*m_instances.front());
        // Not of a synchronisation's naming: never touched.
        QVERIFY(testsupport::writeFileContents(SyncDownload::folderPath() + QStringLiteral("/notes.nv3"), "mine"));
        QCOMPARE(syncFolder().size(), 9);

        if (when == QLatin1String("start")) {
            SyncDownload::removeLeftovers();
        } else {
            TestDriver driver;
            writeLocal(QStringLiteral("A=Anne* B"));
            QVERIFY(startPhone(QStringLiteral("A B=Bob*")));
            EditorWindowController *wc = openWindow(driver, m_local);
            synchronize(driver, wc);
            QCOMPARE(driver.alertMessages(), QStringList());
            QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne B=Bob"));
            QCOMPARE(datafilesFolder(), QStringList());
        }
        QStringList left = filesOf(running) + QStringList{QFileInfo(ours->path()).fileName(),
                                                          QFileInfo(ours->path()).completeBaseName() +
                                                              QStringLiteral(".lock"),
                                                          QStringLiteral("notes.nv3")};
        std::sort(left.begin(), left.end());
        QCOMPARE(syncFolder(), left);
        QCOMPARE(testsupport::fileContents(ours->path()), QByteArray("<plist>ours</plist>"));
    }

    // While the conflict window is up the copy from the phone is in use: out of
    // the Datafiles folder, and kept from another instance's clean-up until the
    // synchronisation ends.
    void theCopyInUseIsOutOfTheDatafilesFolderAndStays()
    {
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B"));
        QVERIFY(startPhone(QStringLiteral("A=Annie* B")));
        EditorWindowController *wc = openWindow(driver, m_local);
        synchronize(driver, wc);
        SynchronizationController *conflicts = conflictWindowOf(wc);
        QVERIFY(conflicts);
        QCOMPARE(datafilesFolder(), QStringList());
        const QStringList inUse = syncFolder();
        QCOMPARE(inUse.size(), 2);  // the copy and its lock
        SyncDownload::removeLeftovers();
        QCOMPARE(syncFolder(), inUse);
        clickButton(conflicts->cancelButton());
        QVERIFY(driver.waitForIdle());
        QCOMPARE(syncFolder(), QStringList());
        QCOMPARE(datafilesFolder(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestSyncLeftovers)
#include "test_sync_leftovers.moc"
