/*
 * Checks delayed calls, mostly on a manual clock that stands still until a test advances it, so
 * order and counts are exact and nothing has to be waited for. Calls are scheduled with
 * performAfterDelay and run by fireDueTimers or advanceClock, both of which return how many were
 * run. The clock mode is shared by the whole process, so cleanup() returns to the real clock,
 * which the last test uses.
 */
#include "TestSupport.h"
#include "Timer.h"

#include <memory>

class TestTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Timer::setManualClock(false); }

    void manualClockFiresInDueOrder()
    {
        Timer::setManualClock(true);
        QObject context;
        QStringList fired;
        Timer::performAfterDelay(1.0, &context, [&] { fired << QStringLiteral("1.0"); });
        Timer::performAfterDelay(0.1, &context, [&] { fired << QStringLiteral("0.1"); });
        Timer::performAfterDelay(0, &context, [&] { fired << QStringLiteral("0a"); });
        Timer::performAfterDelay(-5, &context, [&] { fired << QStringLiteral("0b"); });
        // The negative delay is held as 0, and the list is sorted by due time and not by the order
        // of the calls.
        QCOMPARE(Timer::pendingDelays(), (QList<double>{0, 0, 0.1, 1.0}));
        QCOMPARE(Timer::fireDueTimers(), 2);
        QCOMPARE(fired, (QStringList{"0a", "0b"}));  // equal due times fire in the order scheduled
        QCOMPARE(Timer::advanceClock(0.05), 0);
        // The two steps of 0.05 add up to 0.1, and a timer due at exactly the present time fires.
        QCOMPARE(Timer::advanceClock(0.05), 1);
        QCOMPARE(fired.last(), QStringLiteral("0.1"));
        QCOMPARE(Timer::pendingCount(), 1);
        QCOMPARE(Timer::advanceClock(5), 1);
        QCOMPARE(fired.last(), QStringLiteral("1.0"));
        QCOMPARE(Timer::pendingCount(), 0);
    }

    void timersScheduledByTimersFireWhenDue()
    {
        Timer::setManualClock(true);
        QObject context;
        QStringList fired;
        Timer::performAfterDelay(0.5, &context, [&] {
            fired << QStringLiteral("a");
            Timer::performAfterDelay(0, &context, [&] { fired << QStringLiteral("a+0"); });
            Timer::performAfterDelay(0.2, &context, [&] { fired << QStringLiteral("a+0.2"); });
        });
        Timer::performAfterDelay(0.6, &context, [&] { fired << QStringLiteral("b"); });
        // A timer set inside a callback counts from the moment that callback was due, not from the
        // end of the step. "a" runs at 0.5, "a+0" at 0.5, "b" at 0.6 and "a+0.2" at 0.7, all
        // within this one step.
        Timer::advanceClock(1.0);
        QCOMPARE(fired, (QStringList{"a", "a+0", "b", "a+0.2"}));
    }

    void deadContextOrCancelMeansNoCall()
    {
        Timer::setManualClock(true);
        // Each callback adds a different power of ten, so the sum tells which of them ran.
        int calls = 0;
        auto context = std::make_unique<QObject>();
        Timer::performAfterDelay(0, context.get(), [&] { ++calls; });
        const auto id = Timer::performAfterDelay(0, nullptr, [&] { calls += 10; });
        Timer::performAfterDelay(0, nullptr, [&] { calls += 100; });
        context.reset();
        Timer::cancel(id);
        // The destroyed context and the cancelled id each drop one call. A null context means that
        // no object limits the call, so the third stays.
        QCOMPARE(Timer::pendingCount(), 1);
        Timer::fireDueTimers();
        QCOMPARE(calls, 100);
    }

    void realClockFires()
    {
        QObject context;
        int calls = 0;
        Timer::performAfterDelay(0.01, &context, [&] { ++calls; });
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
        auto gone = std::make_unique<QObject>();
        Timer::performAfterDelay(0, gone.get(), [&] { calls += 10; });
        gone.reset();
        // This call is due later than the one whose context is gone. Had that one run, its 10
        // would be in the sum by now and the total would be 111.
        Timer::performAfterDelay(0.02, &context, [&] { calls += 100; });
        QTRY_COMPARE(calls, 101);
    }
};

NORVANE_TEST_MAIN(TestTimer)
#include "test_timer.moc"
