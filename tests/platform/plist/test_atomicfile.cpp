/*
 * Checks that AtomicFile replaces a file whole or leaves it as it was, and that temporary files do
 * not pile up beside it. Each test works in its own QTemporaryDir, compares the target's bytes
 * through contents() and lists names holding ".tmp" through leftovers(). Two static hooks steer
 * the saves: one makes them run out of space after a given number of bytes, the other calls back
 * once the temporary file exists. Tests that need a killed, waiting or less privileged writer fork
 * a child and learn its outcome through pipes and its exit status.
 */
#include "TestSupport.h"
#include "plist/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>

#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The marker text keeps a file that cannot be opened apart from an empty one, which matters where
// a test expects empty contents.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Writes in place with plain QFile, so the starting state of a test does not depend on the code
// under test.
bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// QDir::Hidden is needed because the temporary names start with a dot. The filter looks for ".tmp"
// anywhere in a name, so ".Datafile.nv3.x.tmp.keep" is listed too.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QStringLiteral(".tmp"));
}

// A child process that starts saving `path` and stops once its temporary file is
// made; it finishes the save when `go` gets a byte, and exits 0 when that save
// succeeded. `*temp` is the path of its temporary file.
struct StoppedWriter {
    pid_t pid = -1;
    // Write end of the pipe the child waits on; the test that started the child has to close it.
    int go = -1;
    QString temp;
};

// When this returns true, the child is blocked inside the hook with its temporary file on disk.
// The caller then either kills it or writes a byte to `go`, and reaps it with exitStatus(). False
// after the fork means the child ended without reporting a path.
bool startStoppedWriter(const QString &path, const QByteArray &contents, StoppedWriter *writer)
{
    int report[2], go[2];
    if (::pipe(report) != 0 || ::pipe(go) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    // Each side closes the pipe ends it does not use. Otherwise the parent would wait forever for
    // a child that died early, and the child would not notice that `go` was closed without a byte.
    if (pid == 0) {
        ::close(report[0]);
        ::close(go[1]);
        // The hook is set after the fork, so it exists in the child's memory alone and the
        // parent's own saves run without stopping.
        AtomicFile::onTemporaryFileReady([&](const QString &temp) {
            const QByteArray line = QFile::encodeName(temp) + '\n';
            char byte;
            if (::write(report[1], line.constData(), size_t(line.size())) != line.size() || ::read(go[0], &byte, 1) != 1)
                ::_exit(5);
        });
        ::_exit(AtomicFile::write(path, contents) ? 0 : 6);
    }
    ::close(report[1]);
    ::close(go[0]);
    QByteArray line;
    char c;
    // Read up to the newline and not to the end of the pipe: the waiting child still holds its
    // write end open, so the end would not come.
    while (::read(report[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(report[0]);
    writer->pid = pid;
    writer->go = go[1];
    writer->temp = QFile::decodeName(line);
    return !line.isEmpty();
}

// Reaps the child. Exit codes lie between 0 and 255, so -1 can stand for a child ended by a
// signal.
int exitStatus(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Qt Test runs these slots in order; a slot ending in _data supplies the rows for the slot it is
// named after.
class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test row, also when a failed check has returned early. A hook left in place
    // would hold references to the locals of a finished test.
    void cleanup()
    {
        AtomicFile::simulateDiskFullAfter(-1);
        AtomicFile::onTemporaryFileReady(nullptr);
    }

    void writesNewFileAndReplacesOldKeepingItsMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Datafile.nv3"));
        QString error;
        QVERIFY2(AtomicFile::write(path, "first", &error), qPrintable(error));
        QCOMPARE(contents(path), QByteArray("first"));
        // A file swapped in under the old name brings its own mode with it, so 0640 survives the
        // next save only if it is carried over on purpose.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        QVERIFY(AtomicFile::write(path, "second, longer", &error));
        QCOMPARE(contents(path), QByteArray("second, longer"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type bits that st_mode also holds.
        QCOMPARE(int(st.st_mode & 07777), 0640);
        // Saving no bytes has to leave an existing, empty file; a missing one would read as the
        // marker text.
        QVERIFY(AtomicFile::write(path, QByteArray(), &error));
        QCOMPARE(contents(path), QByteArray());
        QCOMPARE(leftovers(dir.path()), QStringList());
    }

    // Renaming a new file over the link would turn the link into a plain file and leave real.plist
    // old, so the save has to go to the link's target.
    void writesThroughSymbolicLink()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real.plist"));
        const QString link = dir.filePath(QStringLiteral("link.plist"));
        QVERIFY(put(real, "old"));
        QVERIFY(QFile::link(real, link));
        QVERIFY(AtomicFile::write(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(real), QByteArray("new"));
    }

    void refusesWhatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("missing folder") << QStringLiteral("no/such/folder/file.plist") << QStringLiteral("no such file");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("a folder");
    }
    void refusesWhatCannotBeWritten()
    {
        QFETCH(QString, relative);
        QFETCH(QString, reasonPart);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QString error;
        QVERIFY(!AtomicFile::write(dir.filePath(relative), "x", &error));
        QVERIFY2(error.contains(reasonPart), qPrintable(error));
        // The message has to name the file as well as the reason: for the first row that is
        // "file.plist", without its folders.
        QVERIFY2(error.contains(QFileInfo(relative).fileName()), qPrintable(error));
    }

    // The limits are set against a save of 100000 bytes: 0 fails at the first byte, 99999 when a
    // single byte is still to come.
    void fullDiskLeavesOldFile_data()
    {
        QTest::addColumn<qint64>("failAfter");
        QTest::newRow("nothing written") << qint64(0);
        QTest::newRow("one byte") << qint64(1);
        QTest::newRow("half") << qint64(50000);
        QTest::newRow("all but one byte") << qint64(99999);
    }
    void fullDiskLeavesOldFile()
    {
        QFETCH(qint64, failAfter);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Datafile.nv3"));
        QVERIFY(put(path, "the old contents"));
        AtomicFile::simulateDiskFullAfter(failAfter);
        QString error;
        QVERIFY(!AtomicFile::write(path, QByteArray(100000, 'n'), &error));
        QVERIFY2(error.contains(QStringLiteral("enough space")), qPrintable(error));
        QCOMPARE(contents(path), QByteArray("the old contents"));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }

    // The two rows fail for different reasons. A 0555 folder takes no new entries although the
    // file itself is writable. In a 0777 folder a rename over a 0444 file would succeed, so there
    // the file's own mode has to be respected.
    void readOnlyPlaceLeavesOldFile_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::newRow("read-only folder") << 0555 << 0666;
        QTest::newRow("read-only file") << 0777 << 0444;
    }
    void readOnlyPlaceLeavesOldFile()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QTemporaryDir dir;
        // QTemporaryDir makes a folder for its owner alone; without this the child, once it runs
        // as another user, could not even reach the file.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        const QString path = folder + QStringLiteral("/Datafile.nv3");
        // Has to come before the folder loses its write permission, or a test run without root
        // could not create the file.
        QVERIFY(put(path, "old"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);

        // Root may write anywhere: the attempt runs in a child that drops to "nobody".
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        const pid_t pid = ::fork();
        QCOMPARE_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            // The group goes first: once the user id is dropped, the process may no longer change
            // its group.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            QString error;
            const bool ok = AtomicFile::write(path, "new", &error);
            // One digit for the result, then the error text, so "0" followed by a message is a
            // refused save.
            const QByteArray report = (ok ? QByteArray("1") : QByteArray("0")) + error.toUtf8();
            if (::write(fds[1], report.constData(), size_t(report.size())) < 0)
                ::_exit(4);
            ::_exit(0);
        }
        ::close(fds[1]);
        QByteArray report;
        char buf[512];
        // Ends when the pipe does, which needs the parent's own write end closed first.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            report.append(buf, n);
        ::close(fds[0]);
        // The folder is made writable again before the checks below, since a failed check returns
        // at once and QTemporaryDir could then not empty it.
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QVERIFY(WIFEXITED(status));
        // Codes 3 and 4 mean that the child could not drop its rights or report, which must not
        // pass for a refused save.
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY2(report.startsWith('0'), report.constData());
        QVERIFY2(report.contains("permission"), report.constData());
        QCOMPARE(contents(path), QByteArray("old"));
        QCOMPARE(leftovers(folder), QStringList());
    }

    void killedWhileSavingLeavesOldOrNewFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Datafile.nv3"));
        // Different sizes, so that a torn file could not pass for either.
        const QByteArray a = QByteArray(1500000, 'a') + "end of a";
        const QByteArray b = QByteArray(3100000, 'b') + "end of b";
        QVERIFY(AtomicFile::write(path, a));
        // A fixed seed gives the same delays in each run, though where in a save the kill lands
        // still depends on the machine.
        QRandomGenerator random(20240601);
        int sawA = 0, sawB = 0;
        for (int round = 0; round < 40; ++round) {
            const pid_t pid = ::fork();
            QCOMPARE_GE(pid, 0);
            if (pid == 0) {
                // The child alternates between both contents until it is killed, so it never
                // returns into the test code.
                for (;;) {
                    AtomicFile::write(path, b);
                    AtomicFile::write(path, a);
                }
            }
            ::usleep(useconds_t(random.bounded(1000, 40000)));
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            const QByteArray now = contents(path);
            // Either file is right, since the kill may come before or after the swap; a mixture or
            // a partial length is not.
            QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("round %1: torn file of %2 bytes").arg(round).arg(now.size())));
            (now == a ? sawA : sawB)++;
            // Removed by hand so that each round starts without leftovers; their removal by a
            // later save is tested separately.
            for (const QString &name : leftovers(dir.path()))
                QFile::remove(dir.filePath(name));
        }
        // The counts are printed and not checked, because timing decides them.
        qInfo("old file seen %d times, new file %d times", sawA, sawB);
    }

    void laterSaveRemovesWhatKilledSavesLeft()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Datafile.nv3"));
        QVERIFY(put(path, "old"));
        // Each killed save leaves its temporary file; the next save takes away the
        // one before, so they never pile up.
        for (int i = 0; i < 3; ++i) {
            StoppedWriter killed;
            QVERIFY(startStoppedWriter(path, QByteArray(200000, 'k'), &killed));
            ::kill(killed.pid, SIGKILL);
            // -1 shows that the signal ended the child, so it had no chance to tidy up.
            QCOMPARE(exitStatus(killed.pid), -1);
            ::close(killed.go);
            // Exactly one name, that of this round: the save had already removed the previous
            // round's file when its hook ran.
            QCOMPARE(leftovers(dir.path()), QStringList{QFileInfo(killed.temp).fileName()});
        }
        // One of an earlier version, which took no lock.
        QVERIFY(put(dir.filePath(QStringLiteral(".Datafile.nv3.3kf9zq1.tmp")), QByteArray(200000, 'o')));
        // Near misses that have to survive: another target's name, no leading dot, a hyphen in the
        // middle part, no middle part, and more text after ".tmp".
        const QStringList unrelated{QStringLiteral(".Other.nv3.3kf9zq1.tmp"), QStringLiteral("Datafile.nv3.3kf9zq1.tmp"),
                                    QStringLiteral(".Datafile.nv3.3k-9zq1.tmp"), QStringLiteral(".Datafile.nv3.tmp"),
                                    QStringLiteral(".Datafile.nv3.x.tmp.keep")};
        for (const QString &name : unrelated)
            QVERIFY(put(dir.filePath(name), "someone else's"));
        // The 2 are the last killed save's file and the one written by hand above; with the five
        // near misses that makes seven.
        QCOMPARE(leftovers(dir.path()).size(), 2 + unrelated.size());

        QString error;
        QVERIFY2(AtomicFile::write(path, "new", &error), qPrintable(error));
        QCOMPARE(contents(path), QByteArray("new"));
        QStringList expected = unrelated;
        expected.sort();
        QStringList now = leftovers(dir.path());
        now.sort();
        QCOMPARE(now, expected);
    }

    // The child is alive and holds its temporary file while this process saves the same path. Its
    // file must not be taken for a leftover, or its own save could not be completed.
    void runningWriterKeepsItsTemporaryFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Datafile.nv3"));
        QVERIFY(put(path, "old"));
        StoppedWriter other;
        QVERIFY(startStoppedWriter(path, "from the other process", &other));
        QString error;
        QVERIFY2(AtomicFile::write(path, "from this process", &error), qPrintable(error));
        QVERIFY2(QFileInfo::exists(other.temp), qPrintable(other.temp));
        QCOMPARE(::write(other.go, "g", 1), ssize_t(1));
        ::close(other.go);
        QCOMPARE(exitStatus(other.pid), 0);
        // The child puts its file in place last, so its contents win over those saved meanwhile.
        QCOMPARE(contents(path), QByteArray("from the other process"));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }

    // The same as with two processes, but inside one, where a lock that belongs to the whole
    // process would not keep the threads apart.
    void writerOnAnotherThreadKeepsItsTemporaryFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Datafile.nv3"));
        QVERIFY(put(path, "old"));
        QSemaphore ready, go;
        QString workerTemp;
        std::thread::id workerId;
        // The hook is called on whichever thread is saving. The main thread has to pass through,
        // since it is the one that releases `go` and would otherwise wait for itself.
        AtomicFile::onTemporaryFileReady([&](const QString &temp) {
            if (std::this_thread::get_id() != workerId)
                return;
            workerTemp = temp;
            ready.release();
            go.acquire();
        });
        bool workerSaved = false;
        std::thread worker;
        {
            // The worker's id is known before it can reach the hook.
            QSemaphore started;
            worker = std::thread([&] {
                started.acquire();
                workerSaved = AtomicFile::write(path, "from the worker");
            });
            workerId = worker.get_id();
            started.release();
            ready.acquire();
        }
        QString error;
        // Results are stored and checked only after the join: a failed check returns, and
        // destroying a std::thread that is still joinable ends the program.
        const bool saved = AtomicFile::write(path, "from the main thread", &error);
        const bool kept = QFileInfo::exists(workerTemp);
        go.release();
        worker.join();
        QVERIFY2(saved, qPrintable(error));
        QVERIFY2(kept, qPrintable(workerTemp));
        QVERIFY(workerSaved);
        QCOMPARE(contents(path), QByteArray("from the worker"));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }

    // A file kept beside its target waits there, through other writes of the
    // target, until it is put in place or let go of.
    void keptFileWaitsUntilInstalledOrLetGo_data()
    {
        QTest::addColumn<bool>("install");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("put in place") << true << QByteArray("kept");
        QTest::newRow("let go of") << false << QByteArray("written meanwhile");
    }
    void keptFileWaitsUntilInstalledOrLetGo()
    {
        QFETCH(bool, install);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Datafile.nv3"));
        QVERIFY(put(path, "old"));
        QString error;
        // The pieces are joined in order, and the empty one in the middle must not end the
        // contents early.
        std::unique_ptr<AtomicFile::Kept> kept = AtomicFile::keep(path, {"ke", "", "pt"}, &error);
        QVERIFY2(kept, qPrintable(error));
        const QString temp = kept->temporaryPath();
        QCOMPARE(leftovers(dir.path()), QStringList{QFileInfo(temp).fileName()});
        QCOMPARE(contents(temp), QByteArray("kept"));
        QCOMPARE(contents(path), QByteArray("old"));
        // Another write of the file leaves it alone.
        QVERIFY2(AtomicFile::write(path, "written meanwhile", &error), qPrintable(error));
        QVERIFY2(QFileInfo::exists(temp), qPrintable(temp));
        if (install) {
            QVERIFY2(kept->install(&error), qPrintable(error));
            // A kept file can be installed once; the temporary file is gone after that, so a
            // second call has to fail.
            QVERIFY(!kept->install(&error));
        }
        // Destroying the object removes a file that was not installed, and must leave the target
        // alone when it was.
        kept.reset();
        QCOMPARE(contents(path), after);
        QCOMPARE(leftovers(dir.path()), QStringList());
    }

    void keptFileThatCannotBeWrittenLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Datafile.nv3"));
        QVERIFY(put(path, "old"));
        // One byte short of the four in "kept", so the failure comes with part of the file already
        // written.
        AtomicFile::simulateDiskFullAfter(3);
        QString error;
        QVERIFY(!AtomicFile::keep(path, {"kept"}, &error));
        QVERIFY2(error.contains(QStringLiteral("enough space")), qPrintable(error));
        QCOMPARE(contents(path), QByteArray("old"));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a source file;
// without it the class's meta-object code would be missing at link time.
NORVANE_TEST_MAIN(TestAtomicFile)
#include "test_atomicfile.moc"
