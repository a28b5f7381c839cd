#include "ParseAhead.h"

#include "DatafileRecordsTaking.h"
#include "ParallelPieces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ParseAhead {

namespace {

using Clock = std::chrono::steady_clock;

// A datafile's records hold their plain text as UTF-8 (RecordData): read so
// from the file's bytes, it never passes through UTF-16.
const plist::ReadOptions &datafileReading()
{
    static const plist::ReadOptions options{QStringLiteral("TextString")};
    return options;
}

struct Parse {
    std::optional<plist::Value> value;
    QString reason;
    plist::ReadNotes notes;
};

// One offer; every field but the pieces is guarded by the registry's mutex.
// The pieces never change while a thread may read them: the parse reads them
// until it is over, a read that took the offer until it sets done.
struct Offer {
    QList<QByteArray> pieces;
    qsizetype size = 0;
    Clock::time_point deadline;
    Parse parse;
    bool parsed = false;
    bool taken = false;  // a read has it: only that read ends it
    bool done = false;   // over: its thread lets go of it and ends
    bool finished = false;
    std::thread thread;
};
using OfferPtr = std::shared_ptr<Offer>;

class Registry {
public:
    ~Registry() { stop(); }

    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, OfferPtr> waiting;
    std::list<OfferPtr> running;
    std::chrono::milliseconds keep{30000};
    std::atomic<quint64> used{0};
    bool postRoutineAdded = false;

    // Ends every offer not taken and waits for every thread.
    void stop()
    {
        std::list<OfferPtr> all;
        {
            std::lock_guard lock(mutex);
            for (const OfferPtr &offer : std::as_const(waiting))
                offer->done = true;
            waiting.clear();
            all.swap(running);
            postRoutineAdded = false;
        }
        changed.notify_all();
        for (const OfferPtr &offer : all)
            if (offer->thread.joinable())
                offer->thread.join();
    }

    // The threads of offers that are over; called with the mutex held.
    std::list<OfferPtr> takeFinished()
    {
        std::list<OfferPtr> over;
        for (auto it = running.begin(); it != running.end();) {
            auto next = std::next(it);
            if ((*it)->finished)
                over.splice(over.end(), running, it);
            it = next;
        }
        return over;
    }
};

Registry &registry()
{
    static Registry r;
    return r;
}

void stopAtApplicationEnd()
{
    registry().stop();
}

QString keyFor(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void joinAll(std::list<OfferPtr> &offers)
{
    for (const OfferPtr &offer : offers)
        if (offer->thread.joinable())
            offer->thread.join();
}

// The offer's thread: the parse, then waiting for the read, then letting go.
void run(const OfferPtr &offer, const QString &key)
{
    Registry &r = registry();
    Parse parse;
    {
        QByteArray joined;
        const QByteArray *data = &offer->pieces.constFirst();
        if (offer->pieces.size() > 1) {
            joined.reserve(offer->size);
            for (const QByteArray &piece : std::as_const(offer->pieces))
                joined.append(piece);
            data = &joined;
        }
        parse.value = plist::read(*data, &parse.reason, &parse.notes, datafileReading());
    }
    Parse leftover;
    QList<QByteArray> pieces;
    {
        std::unique_lock lock(r.mutex);
        offer->parse = std::move(parse);
        offer->parsed = true;
        r.changed.notify_all();
        r.changed.wait_until(lock, offer->deadline, [&] { return offer->done || offer->taken; });
        if (!offer->done && !offer->taken) {
            // Never read: its memory goes back.
            if (r.waiting.value(key) == offer)
                r.waiting.remove(key);
            offer->done = true;
        }
        r.changed.wait(lock, [&] { return offer->done; });
        leftover = std::move(offer->parse);
        pieces.swap(offer->pieces);
    }
    // The tree of a parse nobody took is freed here, off the thread that let it go.
    leftover = Parse();
    pieces.clear();
    std::lock_guard lock(r.mutex);
    offer->finished = true;
}

void start(const QString &path, QList<QByteArray> pieces)
{
    qsizetype size = 0;
    for (QByteArray &piece : pieces) {
        // Bytes that belong to someone else may go before the offer does.
        if (!piece.data_ptr()->isMutable())
            piece = QByteArray(piece.constData(), piece.size());
        size += piece.size();
    }
    if (pieces.isEmpty())
        pieces.append(QByteArray());
    const QString key = keyFor(path);
    Registry &r = registry();
    auto offer = std::make_shared<Offer>();
    offer->pieces = std::move(pieces);
    offer->size = size;
    std::list<OfferPtr> over;
    {
        std::lock_guard lock(r.mutex);
        offer->deadline = Clock::now() + r.keep;
        over = r.takeFinished();
        if (OfferPtr earlier = r.waiting.take(key))
            earlier->done = true;
        try {
            offer->thread = std::thread(run, offer, key);
            r.waiting.insert(key, offer);
            r.running.push_back(offer);
        } catch (const std::system_error &) {
            // No thread to be had: the read parses the file itself.
        }
        if (!r.postRoutineAdded && QCoreApplication::instance()) {
            qAddPostRoutine(stopAtApplicationEnd);
            r.postRoutineAdded = true;
        }
    }
    r.changed.notify_all();
    joinAll(over);
}

// A large file is compared a block at a time on several threads: the
// comparison is bound by memory, which one thread does not use up.
bool samePieces(const QByteArray &data, const QList<QByteArray> &pieces, qsizetype size)
{
    if (data.size() != size)
        return false;
    std::vector<qsizetype> starts;
    starts.reserve(size_t(pieces.size()));
    qsizetype at = 0;
    for (const QByteArray &piece : pieces) {
        starts.push_back(at);
        at += piece.size();
    }
    constexpr qsizetype block = qsizetype(1) << 20;
    std::atomic<bool> differ = false;
    parallel::forPieces(size_t((size + block - 1) / block), 8, [&](size_t first, size_t last) {
        qsizetype from = qsizetype(first) * block;
        const qsizetype to = std::min(size, qsizetype(last) * block);
        auto i = size_t(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin()) - 1;
        for (; from < to && !differ.load(std::memory_order_relaxed); ++i) {
            const QByteArray &piece = pieces[qsizetype(i)];
            const qsizetype end = std::min(to, starts[i] + piece.size());
            if (end > from &&
                std::memcmp(data.constData() + from, piece.constData() + (from - starts[i]), size_t(end - from)) != 0)
                differ.store(true, std::memory_order_relaxed);
            from = std::max(from, end);
        }
    });
    return !differ.load();
}

// The offered parse of key when data is what was offered; the offer is over either way.
std::optional<Parse> take(const QString &key, const QByteArray &data)
{
    Registry &r = registry();
    OfferPtr offer;
    {
        std::lock_guard lock(r.mutex);
        offer = r.waiting.take(key);
        if (!offer)
            return std::nullopt;
        offer->taken = true;
    }
    r.changed.notify_all();
    const bool same = samePieces(data, offer->pieces, offer->size);
    std::optional<Parse> parse;
    {
        std::unique_lock lock(r.mutex);
        if (same) {
            r.changed.wait(lock, [&] { return offer->parsed; });
            parse = std::move(offer->parse);
        }
        offer->done = true;
    }
    r.changed.notify_all();
    return parse;
}

}  // namespace

void offer(const QString &path, const QByteArray &bytes)
{
    start(path, {bytes});
}

void offer(const QString &path, const QList<QByteArray> &pieces)
{
    start(path, pieces);
}

void withdraw(const QString &path)
{
    const QString key = keyFor(path);
    Registry &r = registry();
    {
        std::lock_guard lock(r.mutex);
        OfferPtr offer = r.waiting.take(key);
        if (!offer)
            return;
        offer->done = true;
    }
    r.changed.notify_all();
}

std::optional<plist::Value> readFile(const QString &path, QString *error, plist::ReadNotes *notes,
                                     plist::ChildTaker *recordsTaker)
{
    const QString key = keyFor(path);
    bool offered = isOffered(key);
    auto value = plist::readFile(path, error, notes,
                                 [&](const QByteArray &data, QString *reason, plist::ReadNotes *readNotes) {
                                     if (offered) {
                                         offered = false;
                                         if (std::optional<Parse> parse = take(key, data)) {
                                             registry().used.fetch_add(1);
                                             if (reason)
                                                 *reason = parse->reason;
                                             if (readNotes)
                                                 *readNotes = parse->notes;
                                             return std::move(parse->value);
                                         }
                                     }
                                     if (!recordsTaker)
                                         return plist::read(data, reason, readNotes, datafileReading());
                                     plist::ReadOptions taking = datafileReading();
                                     taking.takenKey = DatafileRecordsTaking::recordsKey;
                                     taking.taker = recordsTaker;
                                     return plist::read(data, reason, readNotes, taking);
                                 });
    // A file that could not be read at all still ends the offer made for this read.
    if (offered)
        withdraw(key);
    return value;
}

void setKeepTime(std::chrono::milliseconds keep)
{
    std::lock_guard lock(registry().mutex);
    registry().keep = keep;
}

bool isOffered(const QString &path)
{
    const QString key = keyFor(path);
    std::lock_guard lock(registry().mutex);
    return registry().waiting.contains(key);
}

QStringList offeredPaths()
{
    QStringList paths;
    {
        std::lock_guard lock(registry().mutex);
        paths = registry().waiting.keys();
    }
    paths.sort();
    return paths;
}

quint64 offersUsed()
{
    return registry().used.load();
}

}  // namespace ParseAhead
