#pragma once

// One-shot timers on the main run loop.
//
// In the application a timer is a QTimer. Tests switch the timers to a manual
// clock (the test driver does): nothing then fires by itself; the test fires the
// timers that are due, or advances the clock, and sees what is pending.

#include <QList>
#include <QObject>

#include <functional>

class Timer {
public:
    using TimerId = quint64;

    // Calls callback once, seconds from now (0 or less: on the next turn of the
    // event loop). Nothing happens when context is destroyed first.
    static TimerId performAfterDelay(double seconds, QObject *context, std::function<void()> callback);
    static void cancel(TimerId id);

    // The manual clock of tests. Switching it on or off drops every pending timer.
    static void setManualClock(bool manual);
    static bool manualClock();
    // Seconds on the manual clock since it was switched on.
    static double now();
    // Fires every timer that is due on the manual clock, in order of due time
    // (timers a callback schedules fire too when they are due); returns how many fired.
    static int fireDueTimers();
    // Moves the manual clock on and fires what became due.
    static int advanceClock(double seconds);
    // The delays (due time minus now) of the pending timers, soonest first.
    static QList<double> pendingDelays();
    static int pendingCount();
};
