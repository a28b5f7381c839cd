#include "TestSupport.h"
#include "plist/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QStringLiteral(".tmp"));
}

}  // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { AtomicFile::simulateDiskFullAfter(-1); }

    void writesNewFileAndReplacesOldKeepingItsMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Datafile.nv3"));
        QString error;
        QVERIFY2(AtomicFile::write(path, "first", &error), qPrintable(error));
        QCOMPARE(contents(path), QByteArray("first"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        QVERIFY(AtomicFile::write(path, "second, longer", &error));
        QCOMPARE(contents(path), QByteArray("second, longer"));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0640);
        QVERIFY(AtomicFile::write(path, QByteArray(), &error));
        QCOMPARE(contents(path), QByteArray());
        QCOMPARE(leftovers(dir.path()), QStringList());
    }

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
        QVERIFY(error.contains(QFileInfo(relative).fileName()));
    }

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
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        const QString path = folder + QStringLiteral("/Datafile.nv3");
        QVERIFY(put(path, "old"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);

        // Root may write anywhere: the attempt runs in a child that drops to "nobody".
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::close(fds[0]);
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            QString error;
            const bool ok = AtomicFile::write(path, "new", &error);
            const QByteArray report = (ok ? QByteArray("1") : QByteArray("0")) + error.toUtf8();
            if (::write(fds[1], report.constData(), size_t(report.size())) < 0)
                ::_exit(4);
            ::_exit(0);
        }
        ::close(fds[1]);
        QByteArray report;
        char buf[512];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            report.append(buf, n);
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QVERIFY(WIFEXITED(status));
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
        QRandomGenerator random(20240601);
        int sawA = 0, sawB = 0;
        for (int round = 0; round < 40; ++round) {
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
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
            QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("round %1: torn file of %2 bytes").arg(round).arg(now.size())));
            (now == a ? sawA : sawB)++;
            for (const QString &name : leftovers(dir.path()))
                QFile::remove(dir.filePath(name));
        }
        qInfo("old file seen %d times, new file %d times", sawA, sawB);
    }
};

NORVANE_TEST_MAIN(TestAtomicFile)
#include "test_atomicfile.moc"
