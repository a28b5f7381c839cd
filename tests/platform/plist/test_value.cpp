#include "TestSupport.h"
#include "plist/Value.h"

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using namespace plist;

class TestValue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void containersAreShared()
    {
        auto a = Array::make();
        Value v(a);
        Value copy = v;
        copy.toArray()->append(Value(1));
        QCOMPARE(a->size(), 1);
        Value shallow = v.shallowCopy();
        shallow.toArray()->append(Value(2));
        QCOMPARE(a->size(), 1);
    }

    void readings_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<int>("int32");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("2^32+5") << Value(qint64(4294967301LL)) << 5 << true;
        QTest::newRow("42abc") << Value(QStringLiteral("42abc")) << 42 << true;
        QTest::newRow("YES") << Value(QStringLiteral("YES")) << 0 << true;
        QTest::newRow("no") << Value(QStringLiteral("no")) << 0 << false;
        QTest::newRow(" -7") << Value(QStringLiteral(" -7")) << -7 << true;
        QTest::newRow("real 2.9") << Value(2.9) << 2 << true;
        QTest::newRow("real 0") << Value(0.0) << 0 << false;
    }
    void readings()
    {
        QFETCH(Value, value);
        QFETCH(int, int32);
        QFETCH(bool, boolean);
        QCOMPARE(*value.int32Reading(), int32);
        QCOMPARE(*value.boolReading(), boolean);
    }

    void dictionaryKeepsInsertionOrderAndFindsManyKeys()
    {
        auto d = Dictionary::make();
        for (int i = 0; i < 100; ++i)
            d->insert(QStringLiteral("k%1").arg(99 - i), Value(i));
        QCOMPARE(d->keys().first(), QStringLiteral("k99"));
        QCOMPARE(d->value(QStringLiteral("k0")).toInteger(), 99);
        d->remove(QStringLiteral("k50"));
        QVERIFY(!d->contains(QStringLiteral("k50")));
        QCOMPARE(d->value(QStringLiteral("k49")).toInteger(), 50);
        d->insert(QStringLiteral("k49"), Value(QStringLiteral("x")));
        QCOMPARE(d->size(), 99);
    }

    // Readers on several threads make the first lookups of a large dictionary
    // at the same moment: each finds every key, none sees a half-built index.
    void concurrentFirstLookupsFindEveryKey()
    {
        constexpr int keys = 3000;
        constexpr int readers = 8;
        for (int round = 0; round < 20; ++round) {
            auto d = Dictionary::make();
            for (int i = 0; i < keys; ++i)
                d->appendUnchecked(QStringLiteral("k%1").arg(i), Value(i));
            std::latch start(readers);
            std::atomic<int> wrong = 0;
            std::vector<std::thread> threads;
            for (int reader = 0; reader < readers; ++reader) {
                threads.emplace_back([&, reader] {
                    start.arrive_and_wait();
                    for (int n = 0; n < keys; ++n) {
                        const int i = (n * 7 + reader * 131) % keys;
                        const Value *found = d->find_ptr(QStringLiteral("k%1").arg(i));
                        if (!found || found->toInteger() != i)
                            ++wrong;
                    }
                    if (d->contains(QStringLiteral("absent")))
                        ++wrong;
                });
            }
            for (std::thread &thread : threads)
                thread.join();
            QCOMPARE(wrong.load(), 0);
            // Edits after the concurrent reads keep the index true.
            d->remove(QStringLiteral("k0"));
            d->appendUnchecked(QStringLiteral("new"), Value(-1));
            QCOMPARE(d->value(QStringLiteral("k1")).toInteger(), 1);
            QCOMPARE(d->value(QStringLiteral("new")).toInteger(), -1);
            QVERIFY(!d->contains(QStringLiteral("k0")));
        }
    }

    void equalityIsDeep()
    {
        auto a = Dictionary::make();
        a->insert(QStringLiteral("x"), Value(Array::make({Value(1), Value(QStringLiteral("s"))})));
        auto b = a->deepCopy();
        QCOMPARE(*a, *b);
        b->array(QStringLiteral("x"))->append(Value(true));
        QCOMPARE_NE(*a, *b);
        QCOMPARE(Value(1), Value(1.0));
    }
};

NORVANE_TEST_MAIN(TestValue)
#include "test_value.moc"
