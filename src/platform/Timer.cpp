/*
 * Runs callbacks after a delay on one of two clocks: the real one, with a QTimer for each entry,
 * or a manual one that advanceClock moves. Both keep their entries in one shared map keyed by id.
 * An entry leaves the map before its callback runs, so the callback may schedule or cancel timers
 * freely. The map has no lock, so calls belong on one thread.
 */
#include "Timer.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct Pending {
    Timer::TimerId id = 0;
    double due = 0;     // manual clock
    quint64 order = 0;  // ties fire in the order they were scheduled
    // The pointer is null both when no context was given and when it has died; this flag tells the
    // two apart.
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void()> callback;
    QPointer<QTimer> qtimer;  // real clock
};

struct TimerState {
    bool manual = false;
    double now = 0;
    Timer::TimerId nextId = 1;
    quint64 nextOrder = 0;
    std::map<Timer::TimerId, Pending> pending;
};

TimerState &state()
{
    static TimerState s;
    return s;
}

void dropAll()
{
    auto &s = state();
    for (auto &[id, p] : s.pending) {
        if (p.qtimer)
            p.qtimer->deleteLater();
    }
    s.pending.clear();
}

}  // namespace

Timer::TimerId Timer::performAfterDelay(double seconds, QObject *context, std::function<void()> callback)
{
    auto &s = state();
    Pending p;
    p.id = s.nextId++;
    p.order = s.nextOrder++;
    p.hasContext = context != nullptr;
    p.context = context;
    p.callback = std::move(callback);
    const double delay = seconds > 0 ? seconds : 0.0;
    // On the real clock now stays 0, so due is simply the delay asked for, and pendingDelays
    // reports that and not the time left.
    p.due = s.now + delay;
    const TimerId id = p.id;
    if (!s.manual) {
        auto *t = new QTimer;
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, t, [id, t] {
            t->deleteLater();
            auto &st = state();
            auto it = st.pending.find(id);
            // The entry is the authority: a QTimer that times out after cancel() or dropAll(),
            // before its deletion, finds none and does nothing.
            if (it == st.pending.end())
                return;
            Pending fired = std::move(it->second);
            st.pending.erase(it);
            if (fired.hasContext && !fired.context)
                return;
            fired.callback();
        });
        if (context) {
            // The timer goes with its context.
            QObject::connect(context, &QObject::destroyed, t, [id, t] {
                state().pending.erase(id);
                t->deleteLater();
            });
        }
        p.qtimer = t;
        // Rounds to the nearest millisecond, 0.0016 s giving 2, and caps the value so that it fits
        // an int.
        t->start(int(std::min(delay * 1000.0 + 0.5, 2.0e9)));
    }
    s.pending.emplace(id, std::move(p));
    return id;
}

void Timer::cancel(TimerId id)
{
    auto &s = state();
    auto it = s.pending.find(id);
    if (it == s.pending.end())
        return;
    if (it->second.qtimer)
        it->second.qtimer->deleteLater();
    s.pending.erase(it);
}

// Drops all pending callbacks without running them, even if the mode stays the same, and sets the
// clock back to 0.
void Timer::setManualClock(bool manual)
{
    dropAll();
    state().manual = manual;
    state().now = 0;
}

bool Timer::manualClock()
{
    return state().manual;
}

double Timer::now()
{
    return state().now;
}

int Timer::fireDueTimers()
{
    auto &s = state();
    if (!s.manual)
        return 0;
    int fired = 0;
    // Searches the whole map afresh for each firing, as a callback may have changed it. A callback
    // scheduled with no delay is due at once and fires in this same call. The small tolerance
    // absorbs rounding in added times.
    while (true) {
        auto best = s.pending.end();
        for (auto it = s.pending.begin(); it != s.pending.end(); ++it) {
            if (it->second.hasContext && !it->second.context)
                continue;
            if (it->second.due > s.now + 1e-9)
                continue;
            if (best == s.pending.end() || it->second.due < best->second.due ||
                (it->second.due == best->second.due && it->second.order < best->second.order))
                best = it;
        }
        if (best == s.pending.end())
            break;
        Pending p = std::move(best->second);
        s.pending.erase(best);
        ++fired;
        p.callback();
    }
    // Timers whose context died are dropped.
    for (auto it = s.pending.begin(); it != s.pending.end();) {
        if (it->second.hasContext && !it->second.context)
            it = s.pending.erase(it);
        else
            ++it;
    }
    return fired;
}

int Timer::advanceClock(double seconds)
{
    auto &s = state();
    if (!s.manual)
        return 0;
    // Step through due times so that what a callback schedules in between fires in order.
    const double target = s.now + std::max(0.0, seconds);
    int fired = fireDueTimers();
    while (true) {
        double nextDue = -1;
        for (const auto &[id, p] : s.pending) {
            if (p.due <= target + 1e-9 && (nextDue < 0 || p.due < nextDue))
                nextDue = p.due;
        }
        if (nextDue < 0)
            break;
        // Advancing by 5 with a timer due at 2, whose callback schedules another after 1, fires at
        // 2 and at 3; the clock then ends at 5.
        s.now = std::max(s.now, nextDue);
        fired += fireDueTimers();
    }
    s.now = target;
    return fired;
}

QList<double> Timer::pendingDelays()
{
    QList<double> r;
    for (const auto &[id, p] : state().pending) {
        if (!p.hasContext || p.context)
            r.append(p.due - state().now);
    }
    std::sort(r.begin(), r.end());
    return r;
}

int Timer::pendingCount()
{
    return int(pendingDelays().size());
}
