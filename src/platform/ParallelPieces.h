#pragma once

// Shares a long loop over independent items out to a few threads.

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace parallel {

namespace detail {

// One call of runSideBySide: the threads of the pool it was promised, how many
// of them have started it and how many are done with it.
struct Job {
    const std::function<void()> *task = nullptr;
    size_t promised = 0;
    size_t started = 0;
    size_t finished = 0;
};

// Threads that wait for jobs. A thread is either free, promised to a job it
// has not started yet, or running one; free + promised = the threads waiting.
class Pool {
public:
    static Pool &shared()
    {
        // Never destroyed: its threads wait on it until the process ends.
        static Pool *pool = new Pool;
        return *pool;
    }

    // Promises up to wanted free threads to a job and wakes them; the caller
    // runs the job itself beside them.
    void promise(Job &job, size_t wanted)
    {
        std::unique_lock lock(m_mutex);
        while (m_free < wanted && m_threads < kMaxThreads) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error &) {
                break;
            }
            ++m_threads;
            ++m_free;
        }
        job.promised = std::min(wanted, m_free);
        if (job.promised == 0)
            return;
        m_free -= job.promised;
        m_jobs.push_back(&job);
        lock.unlock();
        for (size_t i = 0; i < job.promised; ++i)
            m_wake.notify_one();
    }

    // Once the caller is done: the threads promised that have not started go
    // free again, and the caller waits for those that have.
    void finish(Job &job)
    {
        std::unique_lock lock(m_mutex);
        if (job.promised == 0)
            return;
        if (job.started < job.promised) {
            m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
            m_free += job.promised - job.started;
            job.promised = job.started;
        }
        m_done.wait(lock, [&job] { return job.finished == job.started; });
    }

private:
    static constexpr size_t kMaxThreads = 15;

    void serve()
    {
        // Named for the tools that list threads (and the test that sees them end).
        pthread_setname_np(pthread_self(), "parallel");
        std::unique_lock lock(m_mutex);
        for (;;) {
            // A thread left idle for a while ends, and what it holds with it
            // (the buffers its loops kept, say).
            if (!m_wake.wait_for(lock, std::chrono::seconds(2), [this] { return !m_jobs.empty(); })) {
                // No job waits, so no thread is promised: this free one may go.
                --m_threads;
                --m_free;
                return;
            }
            Job *job = m_jobs.front();
            if (++job->started == job->promised)
                m_jobs.pop_front();
            lock.unlock();
            (*job->task)();
            lock.lock();
            ++job->finished;
            ++m_free;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job *> m_jobs;
    size_t m_threads = 0;
    size_t m_free = 0;
};

// Runs task on this thread and on up to helpers other threads at once, and
// returns once every one of them is done with it. The other threads are kept
// waiting between calls (starting a thread costs tens of microseconds, which
// for a dozen threads is more than many a loop takes); where too few of them
// are free, as while another long loop keeps them busy, new ones are started
// for the rest. task must not throw.
inline void runSideBySide(size_t helpers, const std::function<void()> &task)
{
    Job job;
    job.task = &task;
    Pool &pool = Pool::shared();
    pool.promise(job, helpers);
    // Threads of their own for what the pool could not give.
    std::vector<std::thread> extra;
    extra.reserve(helpers - job.promised);
    try {
        for (size_t i = job.promised; i < helpers; ++i)
            extra.emplace_back(task);
    } catch (const std::system_error &) {
        // Those there are, and this one, do the work.
    }
    task();
    for (std::thread &thread : extra)
        thread.join();
    pool.finish(job);
}

}  // namespace detail

// Calls work(from, to) over [0, count) in consecutive pieces: on up to sixteen
// threads, the calling one among them, when every thread gets at least
// minimumPerThread items; otherwise once, on this thread. Returns when every
// piece is done. A piece may read what the others read and write only what
// belongs to its own items; work must not throw. There are a few pieces a
// thread, each taken by whichever thread is free, so that a thread the system
// holds back does not hold up the rest.
template<typename Work>
void forPieces(size_t count, size_t minimumPerThread, Work &&work)
{
    const size_t threads = std::min<size_t>(
        {size_t(std::max(1u, std::thread::hardware_concurrency())), 16, count / std::max<size_t>(minimumPerThread, 1)});
    if (threads < 2) {
        if (count)
            work(size_t(0), count);
        return;
    }
    const size_t pieces = std::min(count, threads * 4);
    std::atomic<size_t> next = 0;
    const std::function<void()> takePieces = [&] {
        for (size_t piece; (piece = next.fetch_add(1)) < pieces;)
            work(count * piece / pieces, count * (piece + 1) / pieces);
    };
    detail::runSideBySide(threads - 1, takePieces);
}

// The first i in [0, count) for which matches(i) holds, or count: looked for
// side by side as forPieces shares the range out, a piece stopping once an
// earlier one has found it. matches only reads and must not throw.
template<typename Matches>
size_t findFirst(size_t count, size_t minimumPerThread, Matches &&matches)
{
    std::atomic<size_t> first = count;
    forPieces(count, minimumPerThread, [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < first.load(std::memory_order_relaxed); ++i) {
            if (matches(i)) {
                for (size_t seen = first.load(); i < seen && !first.compare_exchange_weak(seen, i);)
                    ;
                return;
            }
        }
    });
    return first.load();
}

// The number of pieces forPiecesInOrder shares count items out in.
inline size_t piecesInOrder(size_t count, size_t pieceSize)
{
    return std::clamp<size_t>(count / std::max<size_t>(pieceSize, 1), 1, std::max<size_t>(count, 1));
}

// Calls make(piece, from, to) over [0, count) in piecesInOrder(count, pieceSize)
// consecutive pieces on other threads, and take(piece, from, to) for each piece
// on the calling thread, in order, as soon as that piece is made: taking the
// first pieces overlaps making the rest. Threads as forPieces counts them, the
// calling one taking only; with no other thread, each piece is made and taken
// here in turn. make must not throw; take may (no piece is taken after, and
// the pieces being made are finished first). meanwhile runs on the calling
// thread once, before the first take, while the first pieces are made.
template<typename Make, typename Take, typename Meanwhile>
void forPiecesInOrder(size_t count, size_t minimumPerThread, size_t pieceSize, Make &&make, Take &&take,
                      Meanwhile &&meanwhile)
{
    if (!count)
        return;
    const size_t threads = std::min<size_t>(
        {size_t(std::max(1u, std::thread::hardware_concurrency())), 16, count / std::max<size_t>(minimumPerThread, 1)});
    const size_t pieces = piecesInOrder(count, pieceSize);
    const auto bound = [count, pieces](size_t piece) { return count * piece / pieces; };
    std::vector<std::atomic<bool>> made(pieces);
    std::atomic<size_t> next = 0;
    std::atomic<bool> stop = false;
    const auto makePieces = [&] {
        for (size_t piece; !stop.load(std::memory_order_relaxed) && (piece = next.fetch_add(1)) < pieces;) {
            make(piece, bound(piece), bound(piece + 1));
            made[piece].store(true, std::memory_order_release);
            made[piece].notify_one();
        }
    };
    std::vector<std::thread> workers;
    if (threads >= 2) {
        workers.reserve(threads - 1);
        try {
            for (size_t thread = 1; thread < threads; ++thread)
                workers.emplace_back(makePieces);
        } catch (const std::system_error &) {
            // Those there are make the pieces; with none, this thread makes them below.
        }
    }
    const auto finish = [&] {
        stop = true;
        for (std::thread &worker : workers)
            worker.join();
    };
    try {
        meanwhile();
        for (size_t piece = 0; piece < pieces; ++piece) {
            if (workers.empty())
                make(piece, bound(piece), bound(piece + 1));
            else
                made[piece].wait(false, std::memory_order_acquire);
            take(piece, bound(piece), bound(piece + 1));
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// How many of the first range's items come first in the first d items of the
// merge of two sorted ranges (the first range's items first among equals).
template<typename Iterator, typename Less>
size_t mergeSplit(Iterator a, size_t m, Iterator b, size_t n, size_t d, Less &less)
{
    size_t low = d > n ? d - n : 0, high = std::min(d, m);
    while (low < high) {
        const size_t i = (low + high) / 2;
        // a[i] goes before b[d - i - 1] unless b's is less: then more of a belongs in front.
        if (!less(b[ptrdiff_t(d - i - 1)], a[ptrdiff_t(i)]))
            low = i + 1;
        else
            high = i;
    }
    return low;
}

// std::sort on several threads for long ranges: pieces sorted side by side, then
// merged pairwise, each merge itself shared out. Stable only when less() is a
// total order, as std::sort.
template<typename T, typename Less>
void sort(std::vector<T> &items, Less less, size_t minimumPerThread = 4096)
{
    const size_t count = items.size();
    const size_t threads = std::max(1u, std::thread::hardware_concurrency());
    size_t pieces = 1;
    while (pieces < 16 && count / (pieces * 2) >= minimumPerThread && pieces * 2 <= threads)
        pieces *= 2;
    if (pieces < 2) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::vector<size_t> bounds(pieces + 1);
    for (size_t piece = 0; piece <= pieces; ++piece)
        bounds[piece] = count * piece / pieces;
    forPieces(pieces, 1, [&](size_t from, size_t to) {
        for (size_t piece = from; piece < to; ++piece)
            std::sort(items.begin() + ptrdiff_t(bounds[piece]), items.begin() + ptrdiff_t(bounds[piece + 1]), less);
    });
    std::vector<T> buffer(count);
    std::vector<T> *source = &items, *target = &buffer;
    for (size_t width = 1; width < pieces; width *= 2) {
        const size_t merges = pieces / (width * 2);
        const size_t parts = std::max<size_t>(1, pieces / merges);  // of each merge, one per thread
        forPieces(merges * parts, 1, [&](size_t from, size_t to) {
            for (size_t task = from; task < to; ++task) {
                const size_t merge = task / parts, part = task % parts;
                const size_t first = bounds[merge * width * 2], middle = bounds[merge * width * 2 + width],
                             last = bounds[merge * width * 2 + width * 2];
                const auto a = source->begin() + ptrdiff_t(first), b = source->begin() + ptrdiff_t(middle);
                const size_t m = middle - first, n = last - middle;
                const size_t outFrom = (m + n) * part / parts, outTo = (m + n) * (part + 1) / parts;
                const size_t i0 = mergeSplit(a, m, b, n, outFrom, less), i1 = mergeSplit(a, m, b, n, outTo, less);
                std::merge(std::make_move_iterator(a + ptrdiff_t(i0)), std::make_move_iterator(a + ptrdiff_t(i1)),
                           std::make_move_iterator(b + ptrdiff_t(outFrom - i0)),
                           std::make_move_iterator(b + ptrdiff_t(outTo - i1)),
                           target->begin() + ptrdiff_t(first + outFrom), less);
            }
        });
        std::swap(source, target);
    }
    if (source != &items)
        items = std::move(*source);
}

// Fills a Qt list with make(i) for each i of [0, count) that picks(i), in
// order, side by side: each piece keeps what it picks, in one walk over its
// items (which may lie all over memory), then the pieces are moved into the
// list from where the pieces before them end. The list is written over where
// it has the right length and is not shared, else made anew. picks and make
// only read.
template<typename List, typename Picks, typename Make>
void pickInOrder(List &list, size_t count, size_t minimumPerPiece, Picks picks, Make make)
{
    using Item = typename List::value_type;
    const size_t pieces = std::clamp<size_t>(count / std::max<size_t>(minimumPerPiece, 1), 1, 64);
    const auto bound = [&](size_t piece) { return count * piece / pieces; };
    std::vector<std::vector<Item>> picked(pieces);
    forPieces(pieces, 1, [&](size_t from, size_t to) {
        for (size_t piece = from; piece < to; ++piece) {
            for (size_t i = bound(piece); i < bound(piece + 1); ++i) {
                if (picks(i))
                    picked[piece].push_back(make(i));
            }
        }
    });
    std::vector<size_t> starts(pieces + 1, 0);
    for (size_t piece = 0; piece < pieces; ++piece)
        starts[piece + 1] = starts[piece] + picked[piece].size();
    if (size_t(list.size()) != starts.back() || !list.isDetached())
        list = List(typename List::size_type(starts.back()));
    auto *out = list.data();
    forPieces(pieces, 1, [&](size_t from, size_t to) {
        for (size_t piece = from; piece < to; ++piece) {
            std::move(picked[piece].begin(), picked[piece].end(), out + starts[piece]);
            std::vector<Item>().swap(picked[piece]);
        }
    });
}

// Empties a long Qt list whose items each hold a share of something (strings,
// say): letting go of the shares touches each item's data, so that is done side
// by side. A list that others share is only let go of.
template<typename List>
void release(List &list, size_t minimumPerThread = 8192)
{
    if (size_t(list.size()) >= 2 * minimumPerThread && list.isDetached()) {
        auto *items = list.data();
        forPieces(size_t(list.size()), minimumPerThread, [items](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                items[i] = {};
        });
    }
    list = List();
}

}  // namespace parallel
