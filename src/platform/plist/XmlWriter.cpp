// Writes the platform's XML layout straight into one growing buffer: tab
// indentation, keys sorted by UTF-16 code units, base64 lines as the platform
// breaks them, the shortest reals that read back the same.

#include "Encoding.h"
#include "PropertyList.h"
#include "Tuning.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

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
    bool write(const Value &root)
    {
        put(header, sizeof header - 1);
        if (!root.isNull() && !value(root, 0))
            return false;
        put(footer, sizeof footer - 1);
        return true;
    }

    // The text in pieces, in order: the buffer in use plus what workers wrote.
    QList<QByteArray> takePieces()
    {
        endPiece();
        return std::move(m_pieces);
    }

private:
    using Entry = Dictionary::Entry;

    size_t used() const { return m_p ? size_t(m_p - m_buffer.constData()) : 0; }

    void need(size_t n)
    {
        if (size_t(m_limit - m_p) < n)
            grow(n);
    }

    void grow(size_t n)
    {
        const size_t used = this->used();
        const size_t capacity = std::max(size_t(m_buffer.size()) * 2, used + n + 65536);
        m_buffer.resize(qsizetype(capacity));
        m_p = m_buffer.data() + used;
        m_limit = m_buffer.data() + capacity;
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

    // UTF-16 to UTF-8 with "&", "<" and ">" escaped; a lone surrogate becomes U+FFFD.
    void escaped(const QString &s)
    {
        const char16_t *u = reinterpret_cast<const char16_t *>(s.constData());
        const size_t n = size_t(s.size());
        need(n * 5);
        char *p = m_p;
        for (size_t i = 0; i < n; ++i) {
            const char16_t c = u[i];
            if (c < 0x80) {
                if (c == '&') {
                    std::memcpy(p, "&amp;", 5);
                    p += 5;
                } else if (c == '<') {
                    std::memcpy(p, "&lt;", 4);
                    p += 4;
                } else if (c == '>') {
                    std::memcpy(p, "&gt;", 4);
                    p += 4;
                } else {
                    *p++ = char(c);
                }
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
            escaped(v.toString());
            putLiteral("</string>\n");
            return true;
        case Kind::Date:
            putLiteral("<date>");
            need(encoding::maxDateTextLength);
            m_p += encoding::formatDate(v.toDate().secondsSinceReference, m_p);
            putLiteral("</date>\n");
            return true;
        case Kind::Data:
            data(v.toData(), depth);
            return true;
        case Kind::Array:
            return array(*v.toArray(), depth);
        case Kind::Dictionary:
            return dictionary(*v.toDictionary(), depth);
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
        if (!inParallel(size_t(items.size()), depth,
                        [&](XmlWriter &w, size_t i) { return items[qsizetype(i)].isNull() || w.value(items[qsizetype(i)], depth + 1); })) {
            for (const auto &item : a)
                if (!item.isNull() && !value(item, depth + 1))
                    return false;
        } else if (m_failed) {
            return false;
        }
        indent(depth);
        putLiteral("</array>\n");
        return true;
    }

    bool dictionary(const Dictionary &d, int depth)
    {
        if (depth >= maxNestingDepth)
            return false;
        std::vector<const Entry *> &sorted = m_sorted[size_t(depth)];
        sorted.clear();
        for (const auto &e : d)
            if (!e.second.isNull())
                sorted.push_back(&e);
        if (sorted.empty()) {
            putLiteral("<dict/>\n");
            return true;
        }
        // QString's operator< compares UTF-16 code units, as the platform sorts keys.
        auto less = [](const Entry *a, const Entry *b) { return a->first < b->first; };
        if (!std::is_sorted(sorted.begin(), sorted.end(), less))
            std::sort(sorted.begin(), sorted.end(), less);
        putLiteral("<dict>\n");
        if (!inParallel(sorted.size(), depth, [&](XmlWriter &w, size_t i) { return w.entry(*sorted[i], depth + 1); })) {
            for (const Entry *e : sorted)
                if (!entry(*e, depth + 1))
                    return false;
        } else if (m_failed) {
            return false;
        }
        indent(depth);
        putLiteral("</dict>\n");
        return true;
    }

    bool entry(const Entry &e, int depth)
    {
        indent(depth);
        putLiteral("<key>");
        escaped(e.first);
        putLiteral("</key>\n");
        return value(e.second, depth);
    }

    // A large container near the root (the records of a datafile) is written by
    // workers, each a run of its children into a buffer of its own; the buffers are
    // then joined in order. False when it was not worth it (nothing written).
    template <typename WriteChild>
    bool inParallel(size_t count, int depth, WriteChild writeChild)
    {
        const size_t minimumChildren = tuning::parallelWriteChildren.load();
        if (m_worker || depth < 1 || depth > 2 || count < minimumChildren)
            return false;
        const size_t threads = std::min<size_t>(
            {std::max(1u, std::thread::hardware_concurrency()), 8, count / std::max<size_t>(minimumChildren / 4, 1)});
        if (threads < 2)
            return false;
        std::vector<XmlWriter> pieces(threads);
        std::vector<char> ok(threads, 0);
        std::vector<std::thread> workers;
        auto run = [&](size_t t) {
            XmlWriter &w = pieces[t];
            w.m_worker = true;
            const size_t from = count * t / threads, to = count * (t + 1) / threads;
            bool good = true;
            for (size_t i = from; i < to && good; ++i)
                good = writeChild(w, i);
            ok[t] = good;
        };
        try {
            for (size_t t = 1; t < threads; ++t)
                workers.emplace_back(run, t);
        } catch (const std::system_error &) {
            // Fewer threads than asked for: the rest is written here, below.
        }
        for (size_t t = workers.size() + 1; t < threads; ++t)
            run(t);
        run(0);
        for (auto &w : workers)
            w.join();
        for (size_t t = 0; t < threads; ++t)
            if (!ok[t])
                m_failed = true;
        if (m_failed)
            return true;
        // Handed on as they are: a file is written from the pieces without joining them.
        endPiece();
        for (auto &piece : pieces) {
            piece.endPiece();
            m_pieces += std::move(piece.m_pieces);
        }
        return true;
    }

    void endPiece()
    {
        if (used() > 0) {
            m_buffer.resize(qsizetype(used()));
            m_pieces.append(std::move(m_buffer));
        }
        m_buffer = QByteArray();
        m_p = m_limit = nullptr;
    }

    QList<QByteArray> m_pieces;
    QByteArray m_buffer;
    char *m_p = nullptr;
    char *m_limit = nullptr;
    bool m_worker = false;
    bool m_failed = false;
    // One list of sorted entries per level, reused from one dictionary to the next.
    std::vector<std::vector<const Entry *>> m_sorted = std::vector<std::vector<const Entry *>>(size_t(maxNestingDepth));
};

}  // namespace

QList<QByteArray> writeXmlPieces(const Value &root)
{
    XmlWriter writer;
    if (!writer.write(root))
        return {};
    return writer.takePieces();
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
