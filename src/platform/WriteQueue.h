#pragma once

// Writes of files off the main thread, one after another for each owner (a
// document has one queue).
//
// A write comes in two halves. Its start runs on the main thread when the
// write's turn comes (at once when nothing of its queue runs or waits): it takes
// what the file will hold and answers the work, or no work (refused, or nothing
// to write). The work runs on a worker thread and must touch nothing the main
// thread may change; its result comes back to the main thread, where the write's
// done runs, and then the next write of the queue starts. So two writes of one
// queue never overlap, a write holds what its owner held when it started, and
// what changes while it runs goes into the next write.
//
// A queue may be destroyed while writes of it still wait or run: they go on (the
// starts and dones guard themselves against an owner that is gone), and
// whenAllFinished lets the application wait for them before it ends.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class WriteQueue {
public:
    // The worker's half: writes, and answers false with a reason for the user in
    // *error when it could not.
    using Work = std::function<bool(QString *error)>;

    // What a start answers.
    struct Plan {
        Work work;             // nothing: no write
        bool refused = false;  // without work: the write may not be made (else nothing needed writing)
        QString reason;        // why it was refused, for the user; may be empty

        static Plan write(Work work) { return {std::move(work), false, QString()}; }
        static Plan refusal(const QString &reason = QString()) { return {Work(), true, reason}; }
        static Plan nothingToWrite() { return {Work(), false, QString()}; }
        // The work when there is one, else a refusal.
        static Plan writeOrRefuse(Work work, const QString &reason)
        {
            return work ? write(std::move(work)) : refusal(reason);
        }
    };
    using Start = std::function<Plan()>;

    struct Result {
        bool worked = false;  // the work ran (whether or not it wrote the file)
        bool ok = false;      // written, or nothing needed writing
        QString error;        // why not: the refusal or the work's reason
    };
    using Done = std::function<void(const Result &result)>;

    WriteQueue();
    ~WriteQueue();
    WriteQueue(const WriteQueue &) = delete;
    WriteQueue &operator=(const WriteQueue &) = delete;

    // Puts a write behind those of this queue. Main thread only; start and done
    // run on it too.
    void enqueue(Start start, Done done);
    // A write of this queue waits or runs.
    bool isBusy() const;
    // Runs then on the main thread once nothing of this queue waits or runs: at
    // once when that is so already. Nothing when context is gone by then.
    void whenIdle(QObject *context, std::function<void()> then);

    // Any write of any queue waits or runs.
    static bool anyBusy();
    static void whenAllFinished(QObject *context, std::function<void()> then);
    // Handles events until no write waits or runs (or timeoutMs passed, when not
    // negative); answers whether none does. For tests and the end of the program.
    static bool waitForAll(int timeoutMs = -1);

    // Tests only: while held, every work waits before it writes anything.
    static void holdWrites(bool hold);
    // How many works wait at the hold.
    static int heldWrites();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
