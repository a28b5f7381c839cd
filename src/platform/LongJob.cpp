#include "LongJob.h"

#include "EditorProgressSheet.h"
#include "Strings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

struct LongJob::State {
    std::atomic<bool> stop = false;
    std::atomic<bool> finished = false;
    std::atomic<qint64> done = 0;
    std::atomic<qint64> total = 0;
    std::chrono::milliseconds startDelay{0};
};

namespace {

constexpr qint64 kItemsForWorker = 10000;
constexpr std::chrono::milliseconds kShowAfter{500};
constexpr std::chrono::milliseconds kLook{20};

qint64 s_itemsForWorker = kItemsForWorker;
std::chrono::milliseconds s_startDelay{0};
std::function<void(EditorProgressSheet *)> s_sheetShown;
QPointer<EditorProgressSheet> s_sheetUp;

// Workers left to finish after Stop; the application waits for them as it ends.
struct LeftWorkers {
    std::mutex mutex;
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
                    auto next = std::next(it);
                    over.splice(over.end(), threads, it);
                    it = next;
                } else {
                    ++it;
                }
            }
        }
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

// Input for any window but the sheet goes nowhere while a job runs: the work
// reads what the user could otherwise change.
class InputGate : public QObject {
public:
    explicit InputGate(QPointer<EditorProgressSheet> *sheet) : m_sheet(sheet) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
            return true;
        case QEvent::Close:
            if (!event->spontaneous() || onSheet(watched))
                return false;
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return !onSheet(watched);
        default:
            return false;
        }
    }

private:
    bool onSheet(QObject *watched) const
    {
        const EditorProgressSheet *sheet = m_sheet->data();
        if (!sheet || !sheet->isVisible())
            return false;
        if (watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            return widget == sheet || sheet->isAncestorOf(widget);
        }
        if (watched->isWindowType())
            return watched == sheet->windowHandle();
        return false;
    }

    QPointer<EditorProgressSheet> *m_sheet;
};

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

LongJob::LongJob(QWidget *window, const QString &message)
    : m_window(window), m_message(message), m_state(std::make_shared<State>())
{
}

LongJob::~LongJob()
{
    endSheet();
}

EditorProgressSheet *LongJob::sheet() const
{
    return qobject_cast<EditorProgressSheet *>(m_sheet.data());
}

void LongJob::endSheet()
{
    if (EditorProgressSheet *up = sheet()) {
        if (s_sheetUp == up)
            s_sheetUp = nullptr;
        up->end();
        up->deleteLater();
    }
    m_sheet = nullptr;
}

bool LongJob::mayTakeLong(qint64 items)
{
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

void LongJob::setSheetShownForTesting(std::function<void(EditorProgressSheet *)> shown)
{
    s_sheetShown = std::move(shown);
}

EditorProgressSheet *LongJob::sheetUp()
{
    return s_sheetUp.data();
}

LongJob::Outcome LongJob::run(qint64 items, const Work &work)
{
    Control control(m_state);
    // Without widgets to show a sheet in, work runs here whatever its size.
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!mayTakeLong(items) || !application) {
        work(control);
        return Outcome::Finished;
    }
    leftWorkers().join(false);
    m_state->startDelay = s_startDelay;
    const std::shared_ptr<State> state = m_state;
    std::thread worker;
    try {
        worker = std::thread([state, work] {
            const auto start = std::chrono::steady_clock::now();
            while (!state->stop && std::chrono::steady_clock::now() - start < state->startDelay)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Control c(state);
            work(c);
            state->finished = true;
            // Wakes the waiting loop at once; the application outlives every worker.
            if (QCoreApplication *core = QCoreApplication::instance())
                QCoreApplication::postEvent(core, new QEvent(QEvent::User));
        });
    } catch (const std::system_error &) {
        // No thread to be had: the work runs here, as short work does.
        work(control);
        return Outcome::Finished;
    }

    QPointer<EditorProgressSheet> shownSheet;
    InputGate gate(&shownSheet);
    application->installEventFilter(&gate);
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer look;
    look.setInterval(kLook);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (!m_sheet && elapsed.elapsed() >= kShowAfter.count()) {
            showSheet();
            shownSheet = sheet();
        }
        updateSheet();
    });
    look.start();
    while (!state->finished && !(state->stop && m_leftToFinish))
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    look.stop();
    application->removeEventFilter(&gate);

    const bool stopped = state->stop;
    if (state->finished || !m_leftToFinish) {
        worker.join();
    } else {
        LeftWorkers &left = leftWorkers();
        std::lock_guard lock(left.mutex);
        left.threads.emplace_back(std::move(worker), state);
        if (!left.postRoutineAdded) {
            qAddPostRoutine(joinLeftWorkers);
            left.postRoutineAdded = true;
        }
    }
    endSheet();
    return stopped ? Outcome::Stopped : Outcome::Finished;
}

void LongJob::showSheet()
{
    auto *window = qobject_cast<QWidget *>(m_window.data());
    auto *up = new EditorProgressSheet(window);
    m_sheet = up;
    if (window)
        up->setParentWindow(window);
    else
        up->setShownAlone(true);
    if (m_stoppable) {
        const std::shared_ptr<State> state = m_state;
        QPointer<QPushButton> stop = up->cancelButton();
        up->setCancelAction([state, stop] {
            state->stop = true;
            // Work that may not stop at once is waited for; Stop is not offered twice.
            if (stop)
                stop->setEnabled(false);
        });
        stop->setText(localizedString(QStringLiteral("Stop")));
    }
    up->startIndeterminate(m_message);
    s_sheetUp = up;
    up->redisplayNow();
    if (s_sheetShown)
        s_sheetShown(up);
}

void LongJob::updateSheet()
{
    EditorProgressSheet *up = sheet();
    if (!up || !up->progressBar())
        return;
    const qint64 total = m_state->total;
    if (total <= 0)
        return;
    QProgressBar *bar = up->progressBar();
    if (bar->maximum() != 1000)
        bar->setRange(0, 1000);
    const qint64 done = m_state->done;
    bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
}
