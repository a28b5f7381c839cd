/*
 * Checks the parallel loops, the sort, the search, the filter and the release of lists against
 * what plain sequential code would give. The rows vary the item count and the minimum per thread,
 * so that small runs and runs split over threads go through the same checks. Pieces that may run
 * at once count in atomics. Callbacks note what they see in counters and flags that are compared
 * after the call, since a QtTest check inside a lambda would return from the lambda alone.
 */
#include "TestSupport.h"

#include "platform/ParallelPieces.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <random>
#include <stdexcept>
#include <thread>

class TestParallel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void piecesCoverEveryItemOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("minimumPerThread");
        QTest::newRow("nothing") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("too few for threads") << 1000 << 4096;
        QTest::newRow("threads, uneven pieces") << 100003 << 1000;
        QTest::newRow("a thread per item") << 7 << 1;
    }
    void piecesCoverEveryItemOnce()
    {
        QFETCH(int, count);
        QFETCH(int, minimumPerThread);
        // Given its full size at once: atomics can be neither copied nor moved, so the vector
        // could not grow later.
        std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
        std::atomic<int> pieces = 0, emptyPieces = 0;
        parallel::forPieces(size_t(count), size_t(minimumPerThread), [&](size_t from, size_t to) {
            emptyPieces += from >= to ? 1 : 0;
            ++pieces;
            for (size_t i = from; i < to; ++i)
                ++seen[i];
        });
        // Exactly 1 catches both mistakes: a gap between pieces leaves 0, and an overlap gives 2.
        for (int i = 0; i < count; ++i)
            QCOMPARE(seen[size_t(i)].load(), 1);
        QCOMPARE(emptyPieces.load(), 0);
        QCOMPARE_LE(pieces, 64);
        // Fewer items than two threads' minimum must stay in one piece: 1000 items with a minimum
        // of 4096 are below 8192. No items means no call at all.
        if (count < 2 * minimumPerThread)
            QCOMPARE(pieces.load(), count ? 1 : 0);
    }

    // Every piece is made once and taken once, in order, after it is made, and
    // what runs meanwhile runs once before the first is taken; a take that throws
    // ends the taking, and the throw comes back once the makers are done.
    void piecesInOrderAreTakenInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("minimumPerThread");
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<int>("throwAt");  // the piece whose take throws; -1 for none
        QTest::newRow("nothing") << 0 << 1 << 10 << -1;
        QTest::newRow("one thread, uneven pieces") << 1003 << 5000 << 100 << -1;
        QTest::newRow("threads, uneven pieces") << 100003 << 1000 << 1024 << -1;
        QTest::newRow("fewer items than a piece") << 7 << 1 << 1024 << -1;
        QTest::newRow("one thread, a take throws") << 1000 << 5000 << 100 << 3;
        QTest::newRow("threads, a take throws") << 100000 << 1000 << 1000 << 40;
    }
    void piecesInOrderAreTakenInOrder()
    {
        QFETCH(int, count);
        QFETCH(int, minimumPerThread);
        QFETCH(int, pieceSize);
        QFETCH(int, throwAt);
        // Atomic because makers may run on several threads at once.
        std::vector<std::atomic<int>> made(static_cast<size_t>(count));
        // Plain variables, unlike made: this relies on the takes and the meanwhile callback not
        // running at the same time as one another.
        size_t takenTo = 0, pieces = 0;
        bool inOrder = true, madeFirst = true;
        bool thrown = false, meanwhile = false;
        try {
            parallel::forPiecesInOrder(
                size_t(count), size_t(minimumPerThread), size_t(pieceSize),
                [&](size_t, size_t from, size_t to) {
                    for (size_t i = from; i < to; ++i)
                        ++made[i];
                },
                [&](size_t piece, size_t from, size_t to) {
                    // pieces counts the takes finished so far, so it is also the index due next,
                    // and takenTo is where that piece must start. After a piece covering 0 to 100,
                    // the next has to be piece 1 starting at 100.
                    inOrder = inOrder && piece == pieces && from == takenTo && to > from;
                    for (size_t i = from; i < to; ++i)
                        madeFirst = madeFirst && made[i].load() == 1;
                    // Thrown before takenTo and pieces move on, so the piece that failed is not
                    // counted as taken.
                    if (int(piece) == throwAt)
                        throw std::runtime_error("stop");
                    takenTo = to;
                    ++pieces;
                },
                [&] {
                    // Fails if a piece was already taken or if this callback has run before.
                    inOrder = inOrder && pieces == 0 && !meanwhile;
                    meanwhile = true;
                });
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        QVERIFY(inOrder);
        QVERIFY(madeFirst);
        QCOMPARE(thrown, throwAt >= 0);
        // Holds for the throwing rows too: the meanwhile callback has run by the time a take
        // throws. With no items it is not called.
        QCOMPARE(meanwhile, count > 0);
        const size_t all = count ? parallel::piecesInOrder(size_t(count), size_t(pieceSize)) : 0;
        // With throwAt 3, pieces 0, 1 and 2 are taken and the count stops at 3.
        QCOMPARE(pieces, throwAt >= 0 ? size_t(throwAt) : all);
        if (throwAt < 0) {
            QCOMPARE(takenTo, size_t(count));
            for (int i = 0; i < count; ++i)
                QCOMPARE(made[size_t(i)].load(), 1);
        }
        // After a throw some items may not have been made, so all that can be asked for every row
        // is that none was made twice.
        for (int i = 0; i < count; ++i)
            QVERIFY(made[size_t(i)].load() <= 1);
    }

    void sortOrdersLikeAStableSort_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("minimumPerThread");
        QTest::newRow("empty") << 0 << 16;
        QTest::newRow("one thread") << 5 << 16;
        QTest::newRow("two pieces") << 40 << 16;
        QTest::newRow("eight uneven pieces") << 1001 << 16;
        QTest::newRow("long") << 140001 << 16384;
    }
    void sortOrdersLikeAStableSort()
    {
        QFETCH(int, count);
        QFETCH(int, minimumPerThread);
        struct Item {
            int key = 0;
            int position = 0;
        };
        // A fixed seed gives the same items in each run, so a failure can be repeated.
        std::mt19937 random(7);
        std::vector<Item> items(static_cast<size_t>(count));
        // Only 50 different keys, so ties are certain: among 1001 items at least 21 share a key.
        // The position remembers where an item started.
        for (int i = 0; i < count; ++i)
            items[size_t(i)] = {int(random() % 50), i};
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(), [](const Item &a, const Item &b) { return a.key < b.key; });
        // Breaking ties by position leaves no two items equal, so there is just one sorted order,
        // and it is the one the stable sort gives by key alone.
        parallel::sort(
            items, [](const Item &a, const Item &b) { return a.key < b.key || (a.key == b.key && a.position < b.position); },
            size_t(minimumPerThread));
        QCOMPARE(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i].key, expected[i].key);
            QCOMPARE(items[i].position, expected[i].position);
        }
    }

    // Loops share the waiting threads: several at once from different threads,
    // and loops within a loop's pieces (the waiting threads then all busy, so
    // threads of their own are started), each cover every item once.
    void loopsAtOnceAndWithinLoops()
    {
        constexpr size_t outer = 64, inner = 20000;
        std::vector<std::atomic<int>> seen(outer * inner);
        const auto loop = [&] {
            parallel::forPieces(outer, 1, [&](size_t from, size_t to) {
                for (size_t o = from; o < to; ++o) {
                    // Each outer item owns a row of 20000 counters: outer item 1 with inner item 5
                    // counts in seen[20005].
                    parallel::forPieces(inner, 1000, [&](size_t innerFrom, size_t innerTo) {
                        for (size_t i = innerFrom; i < innerTo; ++i)
                            ++seen[o * inner + i];
                    });
                }
            });
        };
        std::vector<std::thread> callers;
        // Three threads and the call below run the same loop, which is why each counter has to end
        // at 4.
        for (int c = 0; c < 3; ++c)
            callers.emplace_back(loop);
        loop();
        // Joined before the counters are read, and before the threads are destroyed, since
        // destroying a joinable std::thread ends the program.
        for (std::thread &caller : callers)
            caller.join();
        for (size_t i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i].load(), 4);
    }

    // The threads a loop woke end once left idle, and with them what they held.
    void idleThreadsEnd()
    {
        // Counts this process's threads by name. Linux has a directory for each under
        // /proc/self/task, and comm holds the name followed by a line break, hence the trim. A
        // thread that ends between the listing and the open is simply not counted.
        const auto waiting = [] {
            int named = 0;
            const QDir tasks(QStringLiteral("/proc/self/task"));
            for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
                named += comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "parallel" ? 1 : 0;
            }
            return named;
        };
        // Waits for threads left by earlier tests to end; otherwise they could pass for threads
        // woken by the loop below.
        QTRY_COMPARE_WITH_TIMEOUT(waiting(), 0, 5000);
        std::atomic<int> pieces = 0;
        parallel::forPieces(100000, 1000, [&](size_t, size_t) { ++pieces; });
        QVERIFY(pieces > 1);
        // A thread names itself once it runs, which on a busy machine may be after the loop.
        if (std::thread::hardware_concurrency() > 1)
            QTRY_VERIFY_WITH_TIMEOUT(waiting() > 0, 1500);
        QTRY_COMPARE_WITH_TIMEOUT(waiting(), 0, 5000);
    }

    // The first matching item wins wherever the pieces are taken up, also when
    // later pieces match first; nothing matching answers the count.
    void findFirstAnswersTheFirstMatch_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("minimumPerThread");
        QTest::addColumn<QList<int>>("matching");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing") << 0 << 1 << QList<int>{} << 0;
        QTest::newRow("none matches, threads") << 200000 << 1000 << QList<int>{} << 200000;
        QTest::newRow("the first item") << 200000 << 1000 << QList<int>{0, 5, 150000} << 0;
        QTest::newRow("late pieces match too") << 200000 << 1000 << QList<int>{123457, 180000, 199999} << 123457;
        QTest::newRow("the last item") << 200000 << 1000 << QList<int>{199999} << 199999;
        // The matches are listed out of order on purpose: the answer is the lowest index, 400, not
        // the first one listed.
        QTest::newRow("one thread") << 1000 << 5000 << QList<int>{999, 400} << 400;
    }
    void findFirstAnswersTheFirstMatch()
    {
        QFETCH(int, count);
        QFETCH(int, minimumPerThread);
        QFETCH(QList<int>, matching);
        QFETCH(int, expected);
        // Filled before the search and only read during it, so the predicate can run on several
        // threads without a lock.
        std::vector<char> matches(size_t(count), 0);
        for (int i : std::as_const(matching))
            matches[size_t(i)] = 1;
        // Which piece matches first depends on thread timing, so one good run proves little;
        // repeating gives a wrong answer more chances to show.
        for (int run = 0; run < 20; ++run) {
            const size_t found = parallel::findFirst(size_t(count), size_t(minimumPerThread),
                                                     [&](size_t i) { return matches[i] != 0; });
            QCOMPARE(found, size_t(expected));
        }
    }

    // What pickInOrder leaves is the plain filter of the items in order, in a
    // list it makes or in the one given when that has the right length and is
    // its own; a list someone else shares keeps what it held.
    void pickInOrderIsThePlainFilter_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("every");  // picks the items whose index is a multiple; 0: none
        QTest::addColumn<int>("given");  // 0: empty, 1: the right length, 2: the right length, shared
        QTest::newRow("nothing") << 0 << 1 << 0;
        QTest::newRow("one piece, all") << 100 << 1 << 0;
        QTest::newRow("pieces, none") << 100000 << 0 << 0;
        QTest::newRow("pieces, all, written over") << 100000 << 1 << 1;
        QTest::newRow("pieces, every third, written over") << 100000 << 3 << 1;
        QTest::newRow("pieces, every third, shared") << 100000 << 3 << 2;
        // Picks indexes 0 and 99990, the two multiples below 100000, so nearly all of the range
        // between adds nothing.
        QTest::newRow("pieces, the last items only") << 100000 << 99990 << 0;
    }
    void pickInOrderIsThePlainFilter()
    {
        QFETCH(int, count);
        QFETCH(int, every);
        QFETCH(int, given);
        // Testing every first keeps the remainder from dividing by zero in the row that picks
        // nothing.
        const auto picks = [every](size_t i) { return every > 0 && i % size_t(every) == 0; };
        QStringList expected;
        for (int i = 0; i < count; ++i)
            if (picks(size_t(i)))
                expected.append(QString::number(i));
        QStringList list, shared;
        // Filled to the length of the result with a text no number gives, so an entry that was not
        // written over shows up in the comparison.
        if (given > 0)
            for (qsizetype i = 0; i < expected.size(); ++i)
                list.append(QStringLiteral("old"));
        // The copy shares the list's storage, which makes list no longer its only owner.
        if (given == 2)
            shared = list;
        // constData() does not detach, so the address tells whether the result was written into
        // the same storage. It is compared only for a list that is unshared and not empty.
        const QString *before = list.constData();
        parallel::pickInOrder(list, size_t(count), 1000, picks, [](size_t i) { return QString::number(i); });
        QCOMPARE(list, expected);
        if (given == 1 && !expected.isEmpty())
            QCOMPARE(list.constData(), before);
        // Writing through the shared storage would have put numbers here in place of the old
        // texts.
        if (given == 2)
            QCOMPARE(shared, QStringList(qsizetype(expected.size()), QStringLiteral("old")));
    }

    void releaseLeavesOthersTheirShare()
    {
        QStringList list;
        for (int i = 0; i < 50000; ++i)
            list.append(QString::number(i));
        // Shares storage with list, so releasing list may give up its own share but must not clear
        // the strings.
        const QStringList kept = list;
        parallel::release(list);
        QCOMPARE(list, QStringList());
        QCOMPARE(kept.size(), 50000);
        QCOMPARE(kept.at(49999), QStringLiteral("49999"));

        QStringList own = kept;
        // Gives own an array of its own, but the strings in it still share their text with those
        // in kept. Releasing them must leave that text alone.
        own.detach();
        // Passes a small minimum so that the 50000 strings are well above it, unlike the call
        // above, which leaves the default.
        parallel::release(own, 1000);
        QCOMPARE(own, QStringList());
        QCOMPARE(kept.at(123), QStringLiteral("123"));
    }
};

NORVANE_TEST_MAIN(TestParallel)
#include "test_parallel.moc"
