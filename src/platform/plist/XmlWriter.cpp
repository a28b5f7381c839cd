// Writes the platform's XML layout straight into one growing buffer: tab
// indentation, keys sorted by UTF-16 code units, base64 lines as the platform
// breaks them, the shortest reals that read back the same.

#include "Encoding.h"
#include "PropertyList.h"
#include "Tuning.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace plist {

std::atomic<std::size_t> tuning::parallelWriteChildren{4096};

namespace {

constexpr char header[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n";
constexpr char footer[] = "</plist>\n";

class XmlWriter {
public:
    explicit XmlWriter(const DeferredDictionary *deferred = nullptr) : m_deferred(deferred) {}

    // Hands the text on to sink piece by piece as it is made, so that it is never
    // all held at once; a sink that answers false stops the writing.
    void setSink(const XmlSink *sink) { m_sink = sink; }
    bool sinkFailed() const { return m_sinkFailed; }

    bool write(const Value &root)
    {
        put(header, sizeof header - 1);
        if (!root.isNull() && !value(root, 0))
            return false;
        put(footer, sizeof footer - 1);
        if (m_sink) {
            endPiece();
            return handOn();
        }
        return true;
    }

    // One entry of a dictionary at depth, as the dictionary's writing writes it there.
    bool writeEntry(const QString &key, const Value &v, int depth)
    {
        return depth >= 0 && depth < maxNestingDepth && entry(key, v, depth);
    }

    // The text in pieces, in order: the buffer in use plus what workers wrote.
    QList<QByteArray> takePieces()
    {
        endPiece();
        return std::move(m_pieces);
    }

private:
    size_t used() const { return m_p ? size_t(m_p - m_buffer.constData()) : 0; }

    void need(size_t n)
    {
        if (size_t(m_limit - m_p) < n)
            grow(n);
    }

    // A new block, each larger than the one before up to a few megabytes: what
    // is written is never copied to make room. A full block becomes a piece.
    void grow(size_t n)
    {
        endPiece();
        m_blockSize = std::min(m_blockSize * 2, size_t(4) << 20);
        const size_t capacity = std::max(n, m_blockSize);
        m_buffer = QByteArray(qsizetype(capacity), Qt::Uninitialized);
        m_p = m_buffer.data();
        m_limit = m_p + capacity;
    }

    void put(const char *s, size_t n)
    {
        need(n);
        std::memcpy(m_p, s, n);
        m_p += n;
    }

    template <size_t N>
    void putLiteral(const char (&s)[N])
    {
        put(s, N - 1);
    }

    void indent(int depth)
    {
        need(size_t(depth));
        std::memset(m_p, '\t', size_t(depth));
        m_p += depth;
    }

    // One ASCII character, "&", "<" and ">" as their entities: what both kinds of string escape.
    static char *putAscii(char *p, char c)
    {
        switch (c) {
        case '&': std::memcpy(p, "&amp;", 5); return p + 5;
        case '<': std::memcpy(p, "&lt;", 4); return p + 4;
        case '>': std::memcpy(p, "&gt;", 4); return p + 4;
        default: *p = c; return p + 1;
        }
    }

    // UTF-16 to UTF-8 with "&", "<" and ">" escaped; a lone surrogate becomes U+FFFD.
    void escaped(const QString &s)
    {
        const char16_t *u = reinterpret_cast<const char16_t *>(s.constData());
        const size_t n = size_t(s.size());
        need(n * 5);
        char *p = m_p;
        for (size_t i = 0; i < n; ++i) {
#ifdef __SSE2__
            // Eight characters at a time while they are plain ASCII (most of a datafile's text).
            while (i + 8 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i));
                const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
                const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('&')),
                                                                  _mm_cmpeq_epi16(v, _mm_set1_epi16('<'))),
                                                     _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
                if (_mm_movemask_epi8(_mm_andnot_si128(special, ascii)) != 0xFFFF)
                    break;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(v, v));
                p += 8;
                i += 8;
            }
            if (i == n)
                break;
#endif
            const char16_t c = u[i];
            if (c < 0x80) {
                p = putAscii(p, char(c));
            } else if (c < 0x800) {
                *p++ = char(0xC0 | (c >> 6));
                *p++ = char(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                if (c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
                    const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00);
                    *p++ = char(0xF0 | (cp >> 18));
                    *p++ = char(0x80 | ((cp >> 12) & 0x3F));
                    *p++ = char(0x80 | ((cp >> 6) & 0x3F));
                    *p++ = char(0x80 | (cp & 0x3F));
                    ++i;
                } else {
                    std::memcpy(p, "\xEF\xBF\xBD", 3);
                    p += 3;
                }
            } else {
                *p++ = char(0xE0 | (c >> 12));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
            }
        }
        m_p = p;
    }

    // A string held as UTF-8: its bytes with "&", "<" and ">" escaped, which is
    // what escaped() makes of the string they spell (exact UTF-8 has no lone surrogate).
    void escapedUtf8(QByteArrayView bytes)
    {
        const char *in = bytes.constData();
        const size_t n = size_t(bytes.size());
        need(n * 5);
        char *p = m_p;
        size_t i = 0;
        while (i < n) {
            size_t run = i;
#ifdef __SSE2__
            // Sixteen bytes at a time while none needs escaping.
            while (run + 16 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + run));
                const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
                                                     _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
                if (_mm_movemask_epi8(special) != 0)
                    break;
                run += 16;
            }
#endif
            while (run < n && in[run] != '&' && in[run] != '<' && in[run] != '>')
                ++run;
            std::memcpy(p, in + i, run - i);
            p += run - i;
            if (run == n)
                break;
            p = putAscii(p, in[run]);
            i = run + 1;
        }
        m_p = p;
    }

    void data(const QByteArray &bytes, int depth)
    {
        putLiteral("<data>\n");
        // The platform's lines: 76 characters, less 8 for each level of indentation (at most 8 levels).
        const int lineLength = 76 - 8 * std::min(depth, 8);
        const size_t bytesPerLine = size_t(lineLength) / 4 * 3;
        const char *in = bytes.constData();
        size_t left = size_t(bytes.size());
        need(encoding::base64Length(left) + (left / bytesPerLine + 1) * size_t(depth + 1));
        while (left > 0) {
            const size_t chunk = std::min(left, bytesPerLine);
            indent(depth);
            m_p = encoding::base64EncodeTo(in, chunk, m_p);
            *m_p++ = '\n';
            in += chunk;
            left -= chunk;
        }
        indent(depth);
        putLiteral("</data>\n");
    }

    bool value(const Value &v, int depth)
    {
        indent(depth);
        switch (v.kind()) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            if (v.toBool())
                putLiteral("<true/>\n");
            else
                putLiteral("<false/>\n");
            return true;
        case Kind::Integer: {
            putLiteral("<integer>");
            need(24);
            auto res = v.isUnsignedInteger() ? std::to_chars(m_p, m_p + 24, v.toUnsigned())
                                             : std::to_chars(m_p, m_p + 24, v.toInteger());
            m_p = res.ptr;
            putLiteral("</integer>\n");
            return true;
        }
        case Kind::Real:
            putLiteral("<real>");
            need(encoding::maxRealTextLength);
            m_p += encoding::formatReal(v.toReal(), m_p);
            putLiteral("</real>\n");
            return true;
        case Kind::String:
            putLiteral("<string>");
            if (v.isUtf8())
                escapedUtf8(v.utf8View());
            else
                escaped(*v.stringIf());
            putLiteral("</string>\n");
            return true;
        case Kind::Date:
            putLiteral("<date>");
            need(encoding::maxDateTextLength);
            m_p += encoding::formatDate(v.toDate().secondsSinceReference, m_p);
            putLiteral("</date>\n");
            return true;
        case Kind::Data:
            data(*v.dataIf(), depth);
            return true;
        case Kind::Array:
            if (m_deferred && m_deferred->arrayPlaceholder && v.arrayIf() == m_deferred->arrayPlaceholder)
                return deferredArray(*m_deferred, depth);
            return array(*v.arrayIf(), depth);
        case Kind::Dictionary:
            if (m_deferred && v.dictionaryIf() == m_deferred->placeholder)
                return deferredDictionary(*m_deferred, depth);
            return dictionary(*v.dictionaryIf(), depth);
        }
        return true;
    }

    bool array(const Array &a, int depth)
    {
        if (depth >= maxNestingDepth)
            return false;
        bool any = false;
        for (const auto &item : a)
            if (!item.isNull()) {
                any = true;
                break;
            }
        if (!any) {
            putLiteral("<array/>\n");
            return true;
        }
        putLiteral("<array>\n");
        const auto &items = a.items();
        if (!children(size_t(items.size()), depth,
                      [&](XmlWriter &w, size_t i) { return items[qsizetype(i)].isNull() || w.value(items[qsizetype(i)], depth + 1); }))
            return false;
        indent(depth);
        putLiteral("</array>\n");
        return true;
    }

    // The items itemAt gives, as array() writes an array of them.
    bool deferredArray(const DeferredDictionary &d, int depth)
    {
        if (depth >= maxNestingDepth)
            return false;
        bool any = false;
        for (size_t i = 0; i < d.arrayCount && !any; ++i) {
            const Value *item = d.itemAt(i);
            any = item && !item->isNull();
        }
        if (!any) {
            putLiteral("<array/>\n");
            return true;
        }
        putLiteral("<array>\n");
        if (!children(d.arrayCount, depth, [&](XmlWriter &w, size_t i) {
                const Value *item = d.itemAt(i);
                return !item || item->isNull() || w.value(*item, depth + 1);
            }))
            return false;
        indent(depth);
        putLiteral("</array>\n");
        return true;
    }

    bool dictionary(const Dictionary &d, int depth)
    {
        if (depth >= maxNestingDepth)
            return false;
        BorrowedEntries &entries = m_sorted[size_t(depth)];
        entries.clear();
        for (const auto &e : d)
            if (!e.second.isNull())
                entries.emplace_back(&e.first, &e.second);
        return sortedDictionary(entries, depth);
    }

    // A dictionary of the entries, none of them holding nothing, which are sorted here.
    bool sortedDictionary(BorrowedEntries &sorted, int depth)
    {
        if (sorted.empty()) {
            putLiteral("<dict/>\n");
            return true;
        }
        // QString's operator< compares UTF-16 code units, as the platform sorts keys.
        auto less = [](const BorrowedEntries::value_type &a, const BorrowedEntries::value_type &b) {
            return *a.first < *b.first;
        };
        if (!std::is_sorted(sorted.begin(), sorted.end(), less))
            std::sort(sorted.begin(), sorted.end(), less);
        putLiteral("<dict>\n");
        if (!children(sorted.size(), depth,
                      [&](XmlWriter &w, size_t i) { return w.entry(*sorted[i].first, *sorted[i].second, depth + 1); }))
            return false;
        indent(depth);
        putLiteral("</dict>\n");
        return true;
    }

    // The entries in key order, each a dictionary read from where its entries are kept.
    bool deferredDictionary(const DeferredDictionary &d, int depth)
    {
        if (depth + 1 >= maxNestingDepth)
            return false;
        if (d.count == 0) {
            putLiteral("<dict/>\n");
            return true;
        }
        std::vector<size_t> order(d.count);
        std::iota(order.begin(), order.end(), size_t(0));
        auto less = [&d](size_t a, size_t b) { return d.keyAt(a) < d.keyAt(b); };
        if (!std::is_sorted(order.begin(), order.end(), less))
            std::sort(order.begin(), order.end(), less);
        auto writeOne = [&](XmlWriter &w, size_t i) {
            BorrowedEntries &entries = w.m_sorted[size_t(depth + 1)];
            entries.clear();
            d.entriesAt(order[i], entries);
            std::erase_if(entries, [](const BorrowedEntries::value_type &e) { return e.second->isNull(); });
            w.indent(depth + 1);
            w.putLiteral("<key>");
            w.escaped(d.keyAt(order[i]));
            w.putLiteral("</key>\n");
            w.indent(depth + 1);
            return w.sortedDictionary(entries, depth + 1);
        };
        putLiteral("<dict>\n");
        if (!children(order.size(), depth, writeOne))
            return false;
        indent(depth);
        putLiteral("</dict>\n");
        return true;
    }

    bool entry(const QString &key, const Value &v, int depth)
    {
        indent(depth);
        putLiteral("<key>");
        escaped(key);
        putLiteral("</key>\n");
        return value(v, depth);
    }

    // The children of a container: on several threads when it is worth it, else here.
    template <typename WriteChild>
    bool children(size_t count, int depth, WriteChild writeChild)
    {
        if (inParallel(count, depth, writeChild))
            return !m_failed;
        for (size_t i = 0; i < count; ++i)
            if (!writeChild(*this, i))
                return false;
        return true;
    }

    // A large container near the root (the records of a datafile) is written by
    // several threads, each a few runs of its children into buffers of their own; the
    // buffers are then handed on in order. False when it was not worth it (nothing
    // written).
    template <typename WriteChild>
    bool inParallel(size_t count, int depth, WriteChild writeChild)
    {
        const size_t minimumChildren = tuning::parallelWriteChildren.load();
        if (m_worker || depth < 1 || depth > 2 || count < minimumChildren)
            return false;
        // Runs of at least a quarter of the threshold, at most 64 of them.
        const size_t runs = std::min<size_t>(64, count / std::max<size_t>(minimumChildren / 4, 1));
        if (runs < 2)
            return false;
        const size_t threadCount = std::min<size_t>({size_t(std::max(1u, std::thread::hardware_concurrency())), 16, runs});
        if (m_sink)
            // Runs of about a megabyte of a datafile's records: large writes, and
            // little held while the disk catches up. A few threads make text
            // faster than a disk takes it.
            return streamed(count, std::max<size_t>(minimumChildren / 8, 1), std::min<size_t>(threadCount, 8), writeChild);
        std::vector<XmlWriter> pieces;
        pieces.reserve(runs);
        for (size_t r = 0; r < runs; ++r)
            pieces.emplace_back(m_deferred);
        std::vector<char> ok(runs, 0);
        // Each thread takes the next run still to be written, so that one the
        // system holds back does not hold up the rest.
        std::atomic<size_t> next = 0;
        auto takeRuns = [&] {
            for (size_t r; (r = next.fetch_add(1)) < runs;) {
                XmlWriter &w = pieces[r];
                w.m_worker = true;
                bool good = true;
                for (size_t i = count * r / runs, end = count * (r + 1) / runs; i < end && good; ++i)
                    good = writeChild(w, i);
                ok[r] = good;
                w.endPiece();
            }
        };
        std::vector<std::thread> workers;
        try {
            for (size_t t = 1; t < std::min(threadCount, runs); ++t)
                workers.emplace_back(takeRuns);
        } catch (const std::system_error &) {
            // Fewer threads than asked for: those there are, and this one, take every run.
        }
        takeRuns();
        for (auto &w : workers)
            w.join();
        for (size_t r = 0; r < runs; ++r)
            if (!ok[r])
                m_failed = true;
        if (m_failed)
            return true;
        // Handed on as they are: a file is written from the pieces without joining them.
        endPiece();
        for (auto &piece : pieces)
            m_pieces += std::move(piece.m_pieces);
        return true;
    }

    // The children written by workers a run at a time, a few runs ahead of the
    // sink, while this thread hands each run on as soon as it and those before it
    // are made: the file is written while the rest is made, and only the runs
    // ahead are held. A run this thread waits for that no worker has taken yet
    // it writes itself (all of them when no worker could be started).
    template <typename WriteChild>
    bool streamed(size_t count, size_t runLength, size_t threadCount, WriteChild writeChild)
    {
        // What was made before the children goes first.
        endPiece();
        if (!handOn()) {
            m_failed = true;
            return true;
        }
        const size_t runs = (count + runLength - 1) / runLength;
        const size_t ahead = std::min(runs, threadCount * 2);
        // A slot holds one run at a time; made tells which (its number and one),
        // waited on by this thread; handed (the runs handed on, or stopped once
        // nothing more is to be made) is waited on by the workers.
        struct Slot {
            QList<QByteArray> pieces;
            bool good = false;
            std::atomic<size_t> made = 0;
        };
        std::vector<Slot> slots(ahead);
        constexpr size_t stopped = SIZE_MAX;
        std::atomic<size_t> handed = 0;
        std::atomic<size_t> next = 0;
        auto writeRun = [&](size_t r) {
            XmlWriter w(m_deferred);
            w.m_worker = true;
            // A block the size of a run from the start: one piece a run, one write.
            w.m_blockSize = size_t(1) << 20;
            bool good = true;
            for (size_t i = r * runLength, end = std::min(count, (r + 1) * runLength); i < end && good; ++i)
                good = writeChild(w, i);
            w.endPiece();
            Slot &slot = slots[r % ahead];
            slot.pieces = std::move(w.m_pieces);
            slot.good = good;
            slot.made.store(r + 1, std::memory_order_release);
            slot.made.notify_one();
        };
        auto takeRuns = [&] {
            for (size_t r; (r = next.fetch_add(1)) < runs;) {
                // Its slot is free once the run that held it before was handed on.
                size_t h;
                while ((h = handed.load(std::memory_order_acquire)) != stopped && r >= h + ahead)
                    handed.wait(h);
                if (h == stopped)
                    return;
                writeRun(r);
            }
        };
        std::vector<std::thread> workers;
        try {
            for (size_t t = 0; t < threadCount; ++t)
                workers.emplace_back(takeRuns);
        } catch (const std::system_error &) {
            // Fewer threads than asked for: this one makes what they do not take.
        }
        for (size_t r = 0; r < runs && !m_failed; ++r) {
            size_t unclaimed = r;
            if (next.compare_exchange_strong(unclaimed, r + 1))
                writeRun(r);
            Slot &slot = slots[r % ahead];
            for (size_t made; (made = slot.made.load(std::memory_order_acquire)) != r + 1;)
                slot.made.wait(made);
            m_failed = !slot.good;
            m_pieces = std::move(slot.pieces);
            if (!m_failed && !handOn())
                m_failed = true;
            handed.store(m_failed ? stopped : r + 1, std::memory_order_release);
            handed.notify_all();
        }
        handed.store(stopped);
        handed.notify_all();
        for (auto &w : workers)
            w.join();
        m_pieces.clear();
        return true;
    }

    // Gives the pieces made so far to the sink.
    bool handOn()
    {
        for (QByteArray &piece : m_pieces) {
            if (!(*m_sink)(piece)) {
                m_sinkFailed = true;
                m_pieces.clear();
                return false;
            }
            piece = QByteArray();
        }
        m_pieces.clear();
        return true;
    }

    void endPiece()
    {
        if (used() > 0) {
            // What the block holds beyond its text goes back now.
            m_buffer.resize(qsizetype(used()));
            m_buffer.squeeze();
            m_pieces.append(std::move(m_buffer));
        }
        m_buffer = QByteArray();
        m_p = m_limit = nullptr;
    }

    QList<QByteArray> m_pieces;
    QByteArray m_buffer;
    char *m_p = nullptr;
    char *m_limit = nullptr;
    size_t m_blockSize = 16384;
    const DeferredDictionary *m_deferred = nullptr;
    const XmlSink *m_sink = nullptr;
    bool m_worker = false;
    bool m_failed = false;
    bool m_sinkFailed = false;
    // One list of sorted entries per level, reused from one dictionary to the next.
    std::vector<BorrowedEntries> m_sorted = std::vector<BorrowedEntries>(size_t(maxNestingDepth));
};

}  // namespace

QList<QByteArray> writeXmlPieces(const Value &root)
{
    XmlWriter writer;
    if (!writer.write(root))
        return {};
    return writer.takePieces();
}

QList<QByteArray> writeXmlPieces(const Value &root, const DeferredDictionary &deferred)
{
    XmlWriter writer(deferred.placeholder || deferred.arrayPlaceholder ? &deferred : nullptr);
    if (!writer.write(root))
        return {};
    return writer.takePieces();
}

QList<QByteArray> writeXmlEntryPieces(const QString &key, const Value &value, int depth)
{
    XmlWriter writer;
    if (!writer.writeEntry(key, value, depth))
        return {};
    return writer.takePieces();
}

XmlStreamResult writeXmlTo(const Value &root, const DeferredDictionary &deferred, const XmlSink &sink)
{
    XmlWriter writer(deferred.placeholder || deferred.arrayPlaceholder ? &deferred : nullptr);
    writer.setSink(&sink);
    if (writer.write(root))
        return XmlStreamResult::Written;
    return writer.sinkFailed() ? XmlStreamResult::SinkFailed : XmlStreamResult::TooDeep;
}

QByteArray writeXml(const Value &root)
{
    QList<QByteArray> pieces = writeXmlPieces(root);
    if (pieces.size() == 1)
        return std::move(pieces.front());
    qsizetype total = 0;
    for (const auto &p : pieces)
        total += p.size();
    QByteArray out;
    out.reserve(total);
    for (auto &p : pieces) {
        out.append(p);
        p = QByteArray();
    }
    return out;
}

}  // namespace plist
