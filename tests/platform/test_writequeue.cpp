// Writes off the main thread: one after another in a queue, each start taking
// what its owner holds when its turn comes, results back on the main thread,
// and the waits that closing and quitting rely on.

#include "TestSupport.h"
#include "WriteQueue.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

class TestWriteQueue : public QObject {
    Q_OBJECT

    // What a finished write reported, as "worked ok error".
    static QString describe(const WriteQueue::Result &r)
    {
        return QStringLiteral("%1 %2 %3").arg(r.worked ? "worked" : "-", r.ok ? "ok" : "failed", r.error).trimmed();
    }

private Q_SLOTS:
    void cleanup()
    {
        WriteQueue::holdWrites(false);
        QVERIFY(WriteQueue::waitForAll(10000));
    }

    void whatAStartAnswersIsWhatDoneHears_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("heard");
        QTest::newRow("a work that writes") << "write" << "worked ok";
        QTest::newRow("a work that fails") << "fail" << "worked failed the disk is full";
        QTest::newRow("a refusal") << "refuse" << "- failed read-only";
        QTest::newRow("nothing to write") << "nothing" << "- ok";
    }
    void whatAStartAnswersIsWhatDoneHears()
    {
        QFETCH(QString, plan);
        QFETCH(QString, heard);
        WriteQueue queue;
        std::optional<WriteQueue::Result> result;
        queue.enqueue(
            [plan] {
                if (plan == QLatin1String("write"))
                    return WriteQueue::Plan::write([](QString *) { return true; });
                if (plan == QLatin1String("fail"))
                    return WriteQueue::Plan::write([](QString *error) {
                        *error = QStringLiteral("the disk is full");
                        return false;
                    });
                if (plan == QLatin1String("refuse"))
                    return WriteQueue::Plan::refusal(QStringLiteral("read-only"));
                if (plan == QLatin1String("nothing"))
                    return WriteQueue::Plan::nothingToWrite();
                QTest::qFail("unknown plan", __FILE__, __LINE__);
                return WriteQueue::Plan::nothingToWrite();
            },
            [&result](const WriteQueue::Result &r) { result = r; });
        QVERIFY(WriteQueue::waitForAll(5000));
        QVERIFY(result);
        QCOMPARE(describe(*result), heard);
        QVERIFY(!queue.isBusy());
    }

    // Three slow writes: each starts only once the one before is done, in the order
    // asked for, on a thread other than the main one; starts and dones on the main one.
    void writesOfAQueueNeverOverlap()
    {
        WriteQueue queue;
        QStringList events;
        std::atomic<int> running = 0, mostAtOnce = 0;
        QThread *const main = QThread::currentThread();
        bool startsOnMain = true, worksOffMain = true, donesOnMain = true;
        for (int i = 1; i <= 3; ++i) {
            queue.enqueue(
                [&, i] {
                    startsOnMain = startsOnMain && QThread::currentThread() == main;
                    events << QStringLiteral("start %1").arg(i);
                    return WriteQueue::Plan::write([&](QString *) {
                        worksOffMain = worksOffMain && QThread::currentThread() != main;
                        mostAtOnce = std::max(mostAtOnce.load(), ++running);
                        QThread::msleep(30);
                        --running;
                        return true;
                    });
                },
                [&, i](const WriteQueue::Result &) {
                    donesOnMain = donesOnMain && QThread::currentThread() == main;
                    events << QStringLiteral("done %1").arg(i);
                });
        }
        // The first starts at once; the others wait their turn.
        QCOMPARE(events, QStringList{"start 1"});
        QVERIFY(queue.isBusy());
        QVERIFY(WriteQueue::waitForAll(5000));
        QCOMPARE(events, (QStringList{"start 1", "done 1", "start 2", "done 2", "start 3", "done 3"}));
        QCOMPARE(mostAtOnce.load(), 1);
        QVERIFY(startsOnMain);
        QVERIFY(worksOffMain);
        QVERIFY(donesOnMain);
    }

    // What changes while a write runs is what the next write takes.
    void aStartTakesWhatIsThereWhenItsTurnComes()
    {
        WriteQueue queue;
        QString document = QStringLiteral("first");
        QStringList onDisk;
        auto save = [&] {
            queue.enqueue(
                [&] {
                    const QString picture = document;
                    return WriteQueue::Plan::write([&onDisk, picture](QString *) {
                        onDisk << picture;
                        return true;
                    });
                },
                {});
        };
        WriteQueue::holdWrites(true);
        save();
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        document = QStringLiteral("second");
        save();
        document = QStringLiteral("third");
        QVERIFY(!WriteQueue::waitForAll(100));
        WriteQueue::holdWrites(false);
        QVERIFY(WriteQueue::waitForAll(5000));
        QCOMPARE(onDisk, (QStringList{"first", "third"}));
    }

    void waitingForTheWrites()
    {
        auto queue = std::make_unique<WriteQueue>();
        QObject context;
        QStringList heard;
        queue->whenIdle(&context, [&] { heard << "idle at once"; });
        WriteQueue::holdWrites(true);
        queue->enqueue([] { return WriteQueue::Plan::write([](QString *) { return true; }); },
                       [&](const WriteQueue::Result &) { heard << "done"; });
        queue->whenIdle(&context, [&] { heard << "queue idle"; });
        WriteQueue::whenAllFinished(&context, [&] { heard << "all finished"; });
        {
            QObject gone;
            WriteQueue::whenAllFinished(&gone, [&] { heard << "context gone"; });
        }
        QVERIFY(WriteQueue::anyBusy());
        // The owner may go while its write still runs: the write is not cut off.
        queue.reset();
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        QCOMPARE(heard, QStringList{"idle at once"});
        WriteQueue::holdWrites(false);
        QVERIFY(WriteQueue::waitForAll(5000));
        QCOMPARE(heard, (QStringList{"idle at once", "done", "queue idle", "all finished"}));
        QVERIFY(!WriteQueue::anyBusy());
    }

    // As a window that closes once its datafile is written, then writes its settings.
    void aWaiterMayQueueTheNextWrite()
    {
        WriteQueue queue;
        QObject context;
        QStringList heard;
        auto write = [&](const QString &name) {
            queue.enqueue([] { return WriteQueue::Plan::write([](QString *) { return true; }); },
                          [&heard, name](const WriteQueue::Result &) { heard << name; });
        };
        write(QStringLiteral("datafile"));
        queue.whenIdle(&context, [&] { write(QStringLiteral("settings")); });
        WriteQueue::whenAllFinished(&context, [&] { heard << "all finished"; });
        QVERIFY(WriteQueue::waitForAll(5000));
        QCOMPARE(heard, (QStringList{"datafile", "settings", "all finished"}));
    }
};

NORVANE_TEST_MAIN(TestWriteQueue)
#include "test_writequeue.moc"
