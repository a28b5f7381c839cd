/*
 * Runs work either directly on the calling thread or on a worker thread while the caller turns an
 * event loop and watches. Both sides meet in a shared State: the worker writes progress and the
 * finished flag, the display's Stop sets the stop flag, and the loop reads them to decide when to
 * return. A worker left behind after Stop is kept in a list with its State and joined later, at
 * the next job that uses a worker or as the application ends.
 */
#include "LongJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

// Held through shared_ptr by the job, its Controls and the worker, so a worker left to finish can
// still use it after the LongJob is gone.
struct LongJob::State {
    std::atomic<bool> stop = false;
    std::atomic<bool> finished = false;
    std::atomic<qint64> done = 0;
    std::atomic<qint64> total = 0;
    std::chrono::milliseconds startDelay{0};
    // Lives on the thread that runs the job while it waits for its worker.
    std::atomic<QObject *> here = nullptr;
};

namespace {

constexpr qint64 kItemsForWorker = 10000;
constexpr std::chrono::milliseconds kShowAfter{500};
constexpr std::chrono::milliseconds kLook{20};

qint64 s_itemsForWorker = kItemsForWorker;
std::chrono::milliseconds s_startDelay{0};
// Set while statics of other files are made (the window layer's, at start):
// made on first use, so that no later initialisation here undoes it.
std::function<std::unique_ptr<LongJob::Display>()> &displayMaker()
{
    static std::function<std::unique_ptr<LongJob::Display>()> maker;
    return maker;
}

// Workers left to finish after Stop; the application waits for them as it ends.
struct LeftWorkers {
    std::mutex mutex;
    // The State stays beside its thread because its finished flag tells which threads can be
    // joined without a long wait.
    std::list<std::pair<std::thread, std::shared_ptr<LongJob::State>>> threads;
    bool postRoutineAdded = false;

    // Joins those that are over (all of them when waiting).
    void join(bool wait)
    {
        std::list<std::pair<std::thread, std::shared_ptr<LongJob::State>>> over;
        {
            std::lock_guard lock(mutex);
            for (auto it = threads.begin(); it != threads.end();) {
                if (wait || it->second->finished) {
                    // Taken before the splice, which moves the node into the other list: stepping
                    // on from it afterwards would walk that list instead.
                    auto next = std::next(it);
                    over.splice(over.end(), threads, it);
                    it = next;
                } else {
                    ++it;
                }
            }
        }
        // Joined after the mutex is released, so a slow worker does not hold up a thread that
        // needs the list.
        for (auto &[thread, state] : over)
            thread.join();
    }
};

LeftWorkers &leftWorkers()
{
    static LeftWorkers workers;
    return workers;
}

void joinLeftWorkers()
{
    leftWorkers().join(true);
}

}  // namespace

bool LongJob::Control::stopRequested() const
{
    return m_state->stop.load(std::memory_order_relaxed);
}

void LongJob::Control::setProgress(qint64 done, qint64 total)
{
    m_state->done.store(done, std::memory_order_relaxed);
    m_state->total.store(total, std::memory_order_relaxed);
}

void LongJob::Control::runHere(const std::function<void()> &part) const
{
    // Null when the work runs on the caller's thread, and then part is called directly. So it is
    // when already on the target thread, where a blocking queued call would wait for itself
    // forever.
    QObject *here = m_state->here.load();
    if (!here || QThread::currentThread() == here->thread())
        part();
    else
        QMetaObject::invokeMethod(here, part, Qt::BlockingQueuedConnection);
}

void LongJob::setWindowLayer(std::function<std::unique_ptr<Display>()> makeDisplay)
{
    displayMaker() = std::move(makeDisplay);
}

LongJob::LongJob(QObject *window, const QString &message)
    : m_window(window), m_message(message), m_state(std::make_shared<State>())
{
}

LongJob::~LongJob() = default;

bool LongJob::mayTakeLong(qint64 items)
{
    // The limit itself counts as long: with 10000, 9999 items run here and 10000 go to a worker.
    return items >= s_itemsForWorker;
}

void LongJob::setItemsForWorkerForTesting(qint64 items)
{
    s_itemsForWorker = items < 0 ? kItemsForWorker : items;
}

void LongJob::setStartDelayForTesting(std::chrono::milliseconds delay)
{
    s_startDelay = delay;
}

LongJob::Outcome LongJob::run(qint64 items, const Work &work)
{
    Control control(m_state);
    // Without widgets to show a sheet in, work runs here whatever its size.
    std::unique_ptr<Display> display = mayTakeLong(items) && displayMaker() ? displayMaker()() : nullptr;
    if (!display) {
        work(control);
        return Outcome::Finished;
    }
    // Clears away workers left by earlier jobs that are over by now; those still running are not
    // waited for.
    leftWorkers().join(false);
    m_state->startDelay = s_startDelay;
    QObject here;
    m_state->here = &here;
    const std::shared_ptr<State> state = m_state;
    std::thread worker;
    try {
        // State and work are captured by value, as a worker left to finish outlives this call and
        // the caller's work object.
        worker = std::thread([state, work] {
            const auto start = std::chrono::steady_clock::now();
            while (!state->stop && std::chrono::steady_clock::now() - start < state->startDelay)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Control c(state);
            work(c);
            // Set before the event is posted, so that the loop, once woken, finds the flag true
            // and ends.
            state->finished = true;
            // Wakes the waiting loop at once; the application outlives every worker.
            if (QCoreApplication *core = QCoreApplication::instance())
                QCoreApplication::postEvent(core, new QEvent(QEvent::User));
        });
    } catch (const std::system_error &) {
        // No thread to be had: the work runs here, as short work does.
        m_state->here = nullptr;
        work(control);
        return Outcome::Finished;
    }

    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer look;
    look.setInterval(kLook);
    bool shown = false;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        // Looked at every 20 ms: work that ends after 300 ms never shows a sheet, while longer
        // work shows it at the first look from 500 ms on.
        if (!shown && elapsed.elapsed() >= kShowAfter.count()) {
            shown = true;
            std::function<void()> stop;
            if (m_stoppable)
                stop = [state] { state->stop = true; };
            display->show(m_window.data(), m_message, std::move(stop));
        }
        if (shown && state->total > 0)
            display->setProgress(state->done, state->total);
    });
    look.start();
    // Each turn sleeps until an event comes, and the timer sees to it that one does. Stop alone
    // ends the loop only for work left to finish; other work must notice the flag and return
    // first.
    while (!state->finished && !(state->stop && m_leftToFinish))
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    look.stop();

    const bool stopped = state->stop;
    // A finished worker is joined even when it could have been left, since only its last few steps
    // can remain.
    if (state->finished || !m_leftToFinish) {
        worker.join();
    } else {
        LeftWorkers &left = leftWorkers();
        std::lock_guard lock(left.mutex);
        left.threads.emplace_back(std::move(worker), state);
        // Registered once for all jobs; the routine runs as the application object is destroyed
        // and waits for every worker still listed.
        if (!left.postRoutineAdded) {
            qAddPostRoutine(joinLeftWorkers);
            left.postRoutineAdded = true;
        }
    }
    // The object is local to this call, so the shared State must not keep its address.
    m_state->here = nullptr;
    display.reset();
    return stopped ? Outcome::Stopped : Outcome::Finished;
}
