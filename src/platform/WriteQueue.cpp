/*
 * Runs the file writes of each queue one after another on the global thread pool, while all
 * bookkeeping stays on the main thread. enqueue adds a write and calls next, which asks its start
 * for a plan and hands any work to a worker; the worker posts its result back to finished, which
 * calls done and then next again. When a queue runs dry, becameIdle calls its waiters and, if no
 * other queue is busy, those waiting for all. The test hold is the one state shared with workers,
 * guarded by its mutex or atomic.
 */
#include "WriteQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

using Waiters = QList<QPair<QPointer<QObject>, std::function<void()>>>;

// Main thread only.
int s_busyQueues = 0;
Waiters s_allFinishedWaiters;

// The hold of tests: works wait at it while it is on.
std::mutex s_holdMutex;
std::condition_variable s_holdChanged;
bool s_held = false;
std::atomic<int> s_heldWrites = 0;

void waitAtHold()
{
    std::unique_lock lock(s_holdMutex);
    if (!s_held)
        return;
    ++s_heldWrites;
    // The predicate keeps a spurious wake-up from letting a work through.
    s_holdChanged.wait(lock, [] { return !s_held; });
    --s_heldWrites;
}

// Calls each waiter whose context is still there; waiters may add new ones meanwhile.
void callWaiters(Waiters &waiters)
{
    // The list is emptied first, so a waiter added during the loop lands in the new list and waits
    // for the next time.
    const Waiters now = std::exchange(waiters, {});
    for (const auto &[context, then] : now)
        if (context)
            then();
}

}  // namespace

struct WriteQueue::State : std::enable_shared_from_this<State> {
    struct Pending {
        Start start;
        Done done;
    };
    std::deque<Pending> pending;
    Done runningDone;
    bool running = false;
    bool busy = false;
    Waiters idleWaiters;

    void enqueue(Pending p)
    {
        pending.push_back(std::move(p));
        // A queue counts once in s_busyQueues, however many writes it holds.
        if (!busy) {
            busy = true;
            ++s_busyQueues;
        }
        next();
    }

    // Starts writes until one runs on a worker or none is left.
    void next()
    {
        // Keeps the state alive if a start or done destroys the owning WriteQueue.
        const auto self = shared_from_this();
        while (!running && !pending.empty()) {
            Pending p = std::move(pending.front());
            pending.pop_front();
            Plan plan = p.start ? p.start() : Plan{};
            if (!plan.work) {
                Result result;
                // Nothing to write gives ok true and worked false; a refusal gives ok false with
                // its reason.
                result.ok = !plan.refused;
                result.error = plan.reason;
                if (p.done)
                    p.done(result);
                continue;
            }
            running = true;
            runningDone = std::move(p.done);
            QThreadPool::globalInstance()->start([self, work = std::move(plan.work)]() mutable {
                waitAtHold();
                Result result;
                result.worked = true;
                result.ok = work(&result.error);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [self, result] { self->finished(result); }, Qt::QueuedConnection);
                // What the work held goes on this thread, once the file is written and told.
                work = nullptr;
            });
        }
        // A done called above may have enqueued and drained the queue in a nested call; checking
        // busy prevents counting it idle twice.
        if (!running && pending.empty() && busy)
            becameIdle();
    }

    void finished(const Result &result)
    {
        const auto self = shared_from_this();
        running = false;
        // Taken out before the call, because done may enqueue a write that stores its own
        // runningDone.
        if (Done done = std::exchange(runningDone, nullptr))
            done(result);
        next();
    }

    // Waiters may queue new writes (a window that closes writes its settings).
    void becameIdle()
    {
        // Marked idle before the waiters run, so a write queued by one makes the queue busy again
        // and the check below holds back those waiting for all.
        busy = false;
        --s_busyQueues;
        callWaiters(idleWaiters);
        if (s_busyQueues == 0)
            callWaiters(s_allFinishedWaiters);
    }
};

WriteQueue::WriteQueue() : m_state(std::make_shared<State>()) {}

WriteQueue::~WriteQueue() = default;

void WriteQueue::enqueue(Start start, Done done)
{
    m_state->enqueue({std::move(start), std::move(done)});
}

bool WriteQueue::isBusy() const
{
    return m_state->busy;
}

void WriteQueue::whenIdle(QObject *context, std::function<void()> then)
{
    if (!m_state->busy) {
        then();
        return;
    }
    m_state->idleWaiters.append({context, std::move(then)});
}

bool WriteQueue::anyBusy()
{
    return s_busyQueues > 0;
}

void WriteQueue::whenAllFinished(QObject *context, std::function<void()> then)
{
    if (s_busyQueues == 0) {
        then();
        return;
    }
    s_allFinishedWaiters.append({context, std::move(then)});
}

bool WriteQueue::waitForAll(int timeoutMs)
{
    // With 0 the deadline has already expired, so the call handles no events and just reports the
    // present state.
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    while (s_busyQueues > 0 && !deadline.hasExpired()) {
        // A result from a worker wakes the wait; the timer bounds it.
        QTimer::singleShot(10, QCoreApplication::instance(), [] {});
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return s_busyQueues == 0;
}

void WriteQueue::holdWrites(bool hold)
{
    {
        std::lock_guard lock(s_holdMutex);
        s_held = hold;
    }
    // Works of several queues may be waiting, so all are woken.
    s_holdChanged.notify_all();
}

int WriteQueue::heldWrites()
{
    return s_heldWrites.load();
}
