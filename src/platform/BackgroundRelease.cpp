/*
 * Drops references to large data on Qt's global thread pool, or stores them in one mutex-guarded
 * list while keeping is on, until switching it off sends them down the same worker path.
 */
#include "BackgroundRelease.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <mutex>
#include <vector>

namespace BackgroundRelease {

namespace {

struct Kept {
    std::mutex mutex;
    bool keeping = false;
    std::vector<std::shared_ptr<const void>> data;
};

// Never destroyed: what it keeps at the end is the system's to take back.
Kept &kept()
{
    static Kept *k = new Kept;
    return *k;
}

void releaseOnWorker(std::shared_ptr<const void> data)
{
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
        data.reset();
        return;
    }
    QThreadPool::globalInstance()->start([data = std::move(data)]() mutable { data.reset(); });
}

}  // namespace

void release(std::shared_ptr<const void> data)
{
    if (!data)
        return;
    {
        Kept &k = kept();
        std::lock_guard lock(k.mutex);
        if (k.keeping) {
            k.data.push_back(std::move(data));
            return;
        }
    }
    // The lock is gone by now: while the application ends the drop runs destructors right here,
    // and one that called release again would deadlock on the mutex.
    releaseOnWorker(std::move(data));
}

void keepUntilExit(bool keep)
{
    // Filled under the lock, emptied outside it.
    std::vector<std::shared_ptr<const void>> letGo;
    {
        Kept &k = kept();
        std::lock_guard lock(k.mutex);
        k.keeping = keep;
        if (!keep)
            letGo.swap(k.data);
    }
    for (auto &data : letGo)
        releaseOnWorker(std::move(data));
}

int keptCount()
{
    Kept &k = kept();
    std::lock_guard lock(k.mutex);
    return int(k.data.size());
}

}  // namespace BackgroundRelease
