#pragma once

// Work that may take long on a large datafile, run so that the user sees it
// and, where nothing is lost by it, may stop it. The work runs on a worker
// thread while this thread's event loop turns; once it has run half a second a
// progress sheet comes up on the window (a window of its own for work that has
// no window yet, as an open), with Stop where the job may stop. Escape is Stop.
//
// While a job runs no input reaches any window but its sheet, so the user
// changes nothing the work reads; timers and other events still run. The work
// follows the rule of every worker (ParallelPieces.h): it reads what it shares,
// or works on copies, and hands its results back to the caller.
//
// Work over fewer items than a job is worth (mayTakeLong) runs here and now,
// without a sheet and without a turn of the event loop, as it always did; so
// does all work of a program without the window layer, which shows the sheet
// (platform/widgets/LongJobSheet.cpp).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

class EditorProgressSheet;

class LongJob {
public:
    struct State;

    // What the work sees of its job.
    class Control {
    public:
        // Whether Stop was pressed; work that may stop looks often and returns.
        bool stopRequested() const;
        // done of total fills the bar; untold, the bar runs without an end.
        void setProgress(qint64 done, qint64 total);
        // Runs part of the work on the thread that runs the job, between turns
        // of its event loop, and waits for it: for work that changes what the
        // windows read (the records a List view paints), done in parts short
        // enough that the sheet keeps showing progress. Each part leaves the
        // records whole, as the windows may paint between parts. Not for work
        // left to finish on Stop.
        void runHere(const std::function<void()> &part) const;

    private:
        friend class LongJob;
        explicit Control(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };
    using Work = std::function<void(Control &)>;
    enum class Outcome { Finished, Stopped };

    // How a running job is seen: made as the job starts, it holds every input
    // but its sheet's back until it goes, and shows the sheet when asked.
    class Display {
    public:
        virtual ~Display() = default;
        // The sheet on the window (null: a window of its own); stop, when
        // given, is what its Stop does.
        virtual void show(QObject *window, const QString &message, std::function<void()> stop) = 0;
        virtual void setProgress(qint64 done, qint64 total) = 0;
    };
    // The window layer says how jobs are seen as the program starts; a maker
    // that answers null (no widgets to show them in) runs the work here.
    static void setWindowLayer(std::function<std::unique_ptr<Display>()> makeDisplay);

    // window: the window whose sheet shows the job (null: a window of its own).
    LongJob(QObject *window, const QString &message);
    ~LongJob();
    LongJob(const LongJob &) = delete;
    LongJob &operator=(const LongJob &) = delete;

    // The sheet offers Stop; without it, the sheet only shows that the job runs.
    void setStoppable(bool stoppable) { m_stoppable = stoppable; }
    // Stop ends the job at once and leaves the work to finish by itself, its
    // result unused: for work that cannot look at stopRequested() (a parse) and
    // so owns everything it touches (captured by value).
    void setLeftToFinishOnStop(bool left) { m_leftToFinish = left; }

    // Runs the work over that many items: on a worker when they may take long,
    // else here. Back when the work is over, or at Stop for work left to finish.
    // Stopped whenever Stop was pressed (the work may still have done all of it).
    Outcome run(qint64 items, const Work &work);

    // Whether work over so many items is worth a worker (10,000 items; records
    // count one, bytes of a file one in a thousand).
    static bool mayTakeLong(qint64 items);

    // ---- for tests
    // The items from which work goes to a worker (-1: as shipped).
    static void setItemsForWorkerForTesting(qint64 items);
    // Each job's work starts this late on its worker; Stop cuts the wait short.
    static void setStartDelayForTesting(std::chrono::milliseconds delay);
    // Called when a job's sheet comes up, with it (nothing: no call). Both
    // are the window layer's (LongJobSheet.cpp).
    static void setSheetShownForTesting(std::function<void(EditorProgressSheet *)> shown);
    // The sheet of the job running now, or null while none is up.
    static EditorProgressSheet *sheetUp();

private:
    // May go while the job runs.
    QPointer<QObject> m_window;
    QString m_message;
    bool m_stoppable = false;
    bool m_leftToFinish = false;
    std::shared_ptr<State> m_state;
};
