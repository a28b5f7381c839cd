#include "TestSupport.h"

#include "platform/ParallelPieces.h"

#include <QStringList>

#include <atomic>
#include <random>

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
        std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
        std::atomic<int> pieces = 0, emptyPieces = 0;
        parallel::forPieces(size_t(count), size_t(minimumPerThread), [&](size_t from, size_t to) {
            emptyPieces += from >= to ? 1 : 0;
            ++pieces;
            for (size_t i = from; i < to; ++i)
                ++seen[i];
        });
        for (int i = 0; i < count; ++i)
            QCOMPARE(seen[size_t(i)].load(), 1);
        QCOMPARE(emptyPieces.load(), 0);
        QCOMPARE_LE(pieces, 64);
        if (count < 2 * minimumPerThread)
            QCOMPARE(pieces.load(), count ? 1 : 0);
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
        std::mt19937 random(7);
        std::vector<Item> items(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            items[size_t(i)] = {int(random() % 50), i};
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(), [](const Item &a, const Item &b) { return a.key < b.key; });
        parallel::sort(
            items, [](const Item &a, const Item &b) { return a.key < b.key || (a.key == b.key && a.position < b.position); },
            size_t(minimumPerThread));
        QCOMPARE(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i].key, expected[i].key);
            QCOMPARE(items[i].position, expected[i].position);
        }
    }

    void releaseLeavesOthersTheirShare()
    {
        QStringList list;
        for (int i = 0; i < 50000; ++i)
            list.append(QString::number(i));
        const QStringList kept = list;
        parallel::release(list);
        QCOMPARE(list, QStringList());
        QCOMPARE(kept.size(), 50000);
        QCOMPARE(kept.at(49999), QStringLiteral("49999"));

        QStringList own = kept;
        own.detach();
        parallel::release(own, 1000);
        QCOMPARE(own, QStringList());
        QCOMPARE(kept.at(123), QStringLiteral("123"));
    }
};

NORVANE_TEST_MAIN(TestParallel)
#include "test_parallel.moc"
