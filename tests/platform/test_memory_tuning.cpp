// The allocator's tuning as the program starts: where the kernel gives huge
// pages only to memory that asks, the program runs with the allocator asking,
// its arguments whole and its own name, and hands the environment on as it
// found it.

#include "platform/MemoryTuning.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

const char *kChild = "NORVANE_TUNING_CHILD";

bool kernelGivesHugePagesOnlyWhenAsked()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return mode.open(QIODevice::ReadOnly) && mode.readAll().contains("[madvise]");
}

}  // namespace

class TestMemoryTuning : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Run as the child of the test below: tunes as main does, then says what
    // its program was started with and what it would hand on.
    void childTunesAndReports()
    {
        if (!qEnvironmentVariableIsSet(kChild))
            QSKIP("only run as the child of startsAskingAndHandsOnTheEnvironment");
        MemoryTuning::forLargeDatafiles();
        QFile started(QStringLiteral("/proc/self/environ"));
        QVERIFY(started.open(QIODevice::ReadOnly));
        const char *now = std::getenv("GLIBC_TUNABLES");
        // The C library cuts its tunables up where they stand as it reads them.
        const bool asking = started.readAll().contains("glibc.malloc.hugetlb=1");
        QFile name(QStringLiteral("/proc/self/comm"));
        QVERIFY(name.open(QIODevice::ReadOnly));
        std::printf("asking: %s\nhands on: %s\nmarker: %s\nname: %s", asking ? "yes" : "no",
                    now ? now : "(unset)", std::getenv("NORVANE_GLIBC_TUNABLES_BEFORE") ? "left" : "gone",
                    name.readAll().constData());
        std::fflush(stdout);
    }

    void startsAskingAndHandsOnTheEnvironment_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("none given") << QString() << true;
        QTest::newRow("others given") << QStringLiteral("glibc.malloc.check=0") << true;
        QTest::newRow("turned off") << QStringLiteral("glibc.malloc.hugetlb=0") << false;
    }

    void startsAskingAndHandsOnTheEnvironment()
    {
        QFETCH(QString, given);
        QFETCH(bool, restarts);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
        env.remove(QStringLiteral("LD_PRELOAD"));
        if (!given.isEmpty())
            env.insert(QStringLiteral("GLIBC_TUNABLES"), given);
        // The test log's path has spaces: the run ends writing there only if the arguments survive a restart.
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("a log with spaces.txt"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("test_memory_tuning"), QStringLiteral("-o"), log + QStringLiteral(",txt"),
                     QStringLiteral("childTunesAndReports")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray handedOn = given.isEmpty() ? QByteArray("(unset)") : given.toUtf8();
        const QByteArray asking = restarts && kernelGivesHugePagesOnlyWhenAsked() ? "yes" : "no";
        // The process list shows the program's own name (at most 15 characters), restarted or not.
        const QByteArray name = QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15).toUtf8();
        QCOMPARE(child.readAllStandardOutput(),
                 "asking: " + asking + "\nhands on: " + handedOn + "\nmarker: gone\nname: " + name + "\n");
        QFile written(log);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("Totals:"));
    }
};

NORVANE_TEST_MAIN(TestMemoryTuning)
#include "test_memory_tuning.moc"
