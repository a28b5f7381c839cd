// The lock file: made exclusively with its content, found when another holds
// it, removed by its maker only while it is still the file it made; and the
// question whether a file lies on a network file system.

#include "LockFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>


// Every case works in one temporary folder that lasts for the whole run, so each uses a file name
// of its own; a lock left behind by a failed case then cannot turn up in another.
class TestLockFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Runs after each test function and each data row, failed ones too. networkFileSystems()
    // installs a check that holds a reference to a local list, so the check has to be replaced
    // before anything can call it again.
    void cleanup() { LockFile::setNetworkFileSystemCheck({}); }

    void madeOnceAndRemovedByItsMaker()
    {
        const QString path = m_dir.filePath(QStringLiteral("Addresses.nv3.lock"));
        LockFile mine;
        QCOMPARE(mine.create(path, QByteArray("/usr/bin/norvane-pro")), LockFile::Result::Created);
        QVERIFY(mine.isHeld());
        QCOMPARE(testsupport::fileContents(path), QByteArray("/usr/bin/norvane-pro"));
        LockFile theirs;
        QCOMPARE(theirs.create(path, QByteArray("/other")), LockFile::Result::AlreadyThere);
        QCOMPARE(theirs.isHeld(), false);
        // Releasing a lock that was never obtained must leave the file alone: it still belongs to
        // mine.
        theirs.release();
        QCOMPARE(QFile::exists(path), true);
        mine.release();
        QCOMPARE(QFile::exists(path), false);
        QCOMPARE(mine.isHeld(), false);
    }

    void aLockPutInItsPlaceByAnotherStays()
    {
        const QString path = m_dir.filePath(QStringLiteral("replaced.lock"));
        LockFile mine;
        QCOMPARE(mine.create(path, QByteArray("mine")), LockFile::Result::Created);
        // Someone deleted it, and another copy made its own.
        QVERIFY(QFile::remove(path));
        LockFile theirs;
        QCOMPARE(theirs.create(path, QByteArray("theirs")), LockFile::Result::Created);
        // The path is the same but the file is not. A release that went by the path alone would
        // delete the lock theirs still holds.
        mine.release();
        QCOMPARE(testsupport::fileContents(path), QByteArray("theirs"));
        theirs.release();
        QCOMPARE(QFile::exists(path), false);
    }

    void whatIsInThePlaceOfALock_data()
    {
        QTest::addColumn<QString>("there");
        QTest::addColumn<int>("result");
        // QFile::exists() follows links and says false for this one, so a test for existence
        // before creating would miss it. Exclusive creation fails on the name itself.
        QTest::newRow("a link to nothing holds the lock") << "dangling link" << int(LockFile::Result::AlreadyThere);
        QTest::newRow("a folder holds it") << "folder" << int(LockFile::Result::AlreadyThere);
        QTest::newRow("no folder to put it in") << "missing folder" << int(LockFile::Result::Failed);
    }
    void whatIsInThePlaceOfALock()
    {
        QFETCH(QString, there);
        QFETCH(int, result);
        QString path = m_dir.filePath(there + QStringLiteral(".lock"));
        if (there == QLatin1String("dangling link"))
            QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), path));
        else if (there == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (there == QLatin1String("missing folder"))
            path = m_dir.filePath(QStringLiteral("no/such/folder/x.lock"));
        else
            QFAIL("unknown case");
        LockFile lock;
        QString error;
        QCOMPARE(int(lock.create(path, QByteArray("x"), &error)), result);
        // An error text comes with Failed and with nothing else: a lock that is already there is
        // an ordinary answer and leaves the string empty.
        QCOMPARE(error.isEmpty(), result != int(LockFile::Result::Failed));
        QCOMPARE(lock.isHeld(), false);
    }

    void networkFileSystems()
    {
        // A folder of the test's own is on a local disk (or in memory).
        const QString here = m_dir.filePath(QStringLiteral("local.nv3"));
        QCOMPARE(LockFile::isOnNetworkFileSystem(here), false);
        QCOMPARE(LockFile::isOnNetworkFileSystem(m_dir.path()), false);
        // A file system the kernel makes up itself is not on a disk, yet it must not count as a
        // network one.
        QCOMPARE(LockFile::isOnNetworkFileSystem(QStringLiteral("/proc/self/status")), false);
        QStringList asked;
        LockFile::setNetworkFileSystemCheck([&asked](const QString &path) {
            asked.append(path);
            return true;
        });
        QCOMPARE(LockFile::isOnNetworkFileSystem(here), true);
        // One entry means the check was asked once, with the path exactly as the caller gave it.
        QCOMPARE(asked, QStringList{here});
    }
};

NORVANE_TEST_MAIN(TestLockFile)
#include "test_lockfile.moc"
