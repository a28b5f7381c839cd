// A pull parser over the UTF-8 bytes of an XML property list. It keeps its own
// stack of open containers, so no input can drive it into deep recursion, and it
// is as lenient as the platform's reader: control characters and CR are taken as
// they stand, entities and character references are expanded, a DOCTYPE (even with
// an internal subset) is skipped without defining anything.

#include "Encoding.h"
#include "PropertyList.h"
#include "Tuning.h"
#include "XmlEncoding.h"
#include "XmlScanning.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace plist {

std::atomic<std::size_t> tuning::parallelReadBytes{std::size_t(4) << 20};

namespace {

using namespace xml;

class XmlReader {
public:
    XmlReader(const char *begin, const char *end, const ReadOptions &options) : XmlReader(begin, begin, end, options) {}
    // A reader of the range [from, end) of a document that starts at begin.
    XmlReader(const char *begin, const char *from, const char *end, const ReadOptions &options)
        : m_begin(begin), m_p(from), m_end(end), m_options(options), m_keys(64, size_t(end - from)),
          m_values(24, size_t(end - from))
    {
    }

    std::optional<Value> run(QString *error, ReadNotes *notes)
    {
        Value root;
        if (parseDocument(root)) {
            if (notes) {
                notes->replacedCharacters = notes->replacedCharacters || replacedCharacters();
                notes->collidingKeys = notes->collidingKeys || m_collidingKeys;
                notes->markup = notes->markup || m_markup;
            }
            return root;
        }
        if (error)
            *error = errorText();
        return std::nullopt;
    }

private:
    struct Frame {
        Tag tag;
        size_t begin;  // the container's first child on the scratch stacks
        QString key;
        std::uint64_t keyHash;
        bool hasKey;
        bool keyReplaced = false;  // the key had bytes that are no UTF-8
        bool taken = false;        // its children go to the options' taker
    };

    bool parseDocument(Value &root)
    {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
        if (!skipMisc(true))
            return m_p >= m_end ? fail("no property list found") : false;
        TagInfo t;
        if (!readTag(t))
            return false;
        if (t.closing)
            return fail("unexpected closing tag");
        const bool wrapped = t.tag == Tag::Plist;
        if (wrapped) {
            if (t.selfClosing)
                return fail("empty <plist>");
            if (!nextTag(t))
                return false;
            if (t.closing)
                return fail(t.tag == Tag::Plist ? "empty <plist>" : "unexpected closing tag");
        }
        if (!parseValue(t, root))
            return false;
        if (wrapped) {
            if (!nextTag(t))
                return false;
            if (!t.closing || t.tag != Tag::Plist)
                return fail("more than one value inside <plist>");
        }
        // Whatever follows the root element is ignored, as the platform's reader does.
        return true;
    }

    bool parseValue(TagInfo t, Value &out)
    {
        m_frames.clear();
        return parseLoop(t, &out);
    }

    // Parses the whole range as children of a container of kind `tag` that is nested
    // `depth` deep; they are left in m_entries (with m_hashes) or m_items.
    bool parseChildren(Tag tag, int depth, bool taken)
    {
        m_frames.clear();
        m_frames.push_back(Frame{tag, 0, QString(), 0, false});
        m_frames.back().taken = taken;
        m_depthOffset = depth - 1;
        m_chunk = true;
        TagInfo t;
        if (!skipMisc())
            return endsPiece();
        if (!readTag(t))
            return false;
        return parseLoop(t, nullptr);
    }

    // A piece's text ran out between two children, not inside a comment or
    // processing instruction that goes on past the cut.
    bool endsPiece() const { return m_p >= m_end && m_error.isEmpty(); }

    bool parseLoop(TagInfo t, Value *out)
    {
        for (;;) {
            Value v;
            bool haveValue = true;
            if (t.closing) {
                if (m_frames.size() <= (m_chunk ? 1u : 0u) || m_frames.back().tag != t.tag)
                    return fail(m_frames.empty() ? "unexpected closing tag" : "mismatched closing tag");
                if (!close(v))
                    return false;
            } else {
                switch (t.tag) {
                case Tag::Dict:
                case Tag::Array:
                    // An empty container is as deep as a full one: the writer counts it so.
                    if (m_frames.size() + size_t(m_depthOffset) >= size_t(maxNestingDepth))
                        return fail("nested too deeply");
                    if (t.selfClosing) {
                        v = t.tag == Tag::Dict ? Value(Dictionary::make()) : Value(Array::make());
                        break;
                    }
                    m_frames.push_back(Frame{t.tag, t.tag == Tag::Dict ? m_entries.size() : m_items.size(), QString(), 0, false});
                    haveValue = false;
                    if (!m_chunk && m_frames.size() == 2 && isTakenContainer(m_frames[0], t.tag) && m_options.taker->claim()) {
                        m_frames.back().taken = true;
                        m_piece = m_options.taker->newPiece();
                    }
                    // The root of a datafile has three children; its big containers are one level down.
                    if (!m_chunk && m_frames.size() >= 2 && m_frames.size() <= 3)
                        parseInParallel();
                    break;
                case Tag::Key: {
                    if (m_frames.empty() || m_frames.back().tag != Tag::Dict || m_frames.back().hasKey)
                        return fail("unexpected <key>");
                    std::string_view text;
                    const size_t replacedBefore = m_keys.replacements() + m_replacedReferences;
                    if (!t.selfClosing && !readContent(Tag::Key, text))
                        return false;
                    Frame &f = m_frames.back();
                    f.key = m_keys.get(text, &f.keyHash);
                    f.keyReplaced = m_keys.replacements() + m_replacedReferences != replacedBefore;
                    f.hasKey = true;
                    haveValue = false;
                    break;
                }
                default:
                    if (!scalar(t, v, heldAsUtf8()))
                        return false;
                    break;
                }
            }
            if (haveValue) {
                if (m_frames.empty()) {
                    *out = std::move(v);
                    return true;
                }
                Frame &f = m_frames.back();
                if (f.tag == Tag::Array) {
                    m_items.push_back(std::move(v));
                } else {
                    if (!f.hasKey)
                        return fail("value without a <key>");
                    if (f.keyReplaced)
                        m_replacedKeys.push_back(m_entries.size());
                    f.keyReplaced = false;
                    if (f.taken)
                        m_options.taker->take(m_piece, f.key, v);
                    m_entries.emplace_back(std::move(f.key), std::move(v));
                    m_hashes.push_back(f.keyHash);
                    f.key = QString();
                    f.hasKey = false;
                }
            }
            if (!skipMisc()) {
                if (m_chunk && endsPiece() && m_frames.size() == 1 && !m_frames.back().hasKey)
                    return true;
                return m_p >= m_end ? fail("unexpected end of data") : false;
            }
            if (!readTag(t))
                return false;
        }
    }

    // Closes the innermost container: its children move from the scratch stacks
    // into a container of exactly their number.
    bool close(Value &v)
    {
        Frame &f = m_frames.back();
        if (f.tag == Tag::Dict) {
            if (f.hasKey)
                return fail("<key> without a value");
            const bool repeats = mayRepeat(f.begin);
            if (!m_replacedKeys.empty() && m_replacedKeys.back() >= f.begin) {
                if (repeats)
                    noteCollisions(f.begin);
                while (!m_replacedKeys.empty() && m_replacedKeys.back() >= f.begin)
                    m_replacedKeys.pop_back();
            }
            const size_t n = m_entries.size() - f.begin;
            Dictionary::Entries entries;
            entries.reserve(qsizetype(n));
            for (size_t i = f.begin; i < m_entries.size(); ++i)
                entries.emplace_back(std::move(m_entries[i]));
            m_entries.resize(f.begin);
            m_hashes.resize(f.begin);
            auto d = Dictionary::fromEntries(std::move(entries));
            if (repeats)
                d->collapseDuplicateKeys();
            v = Value(std::move(d));
        } else {
            QList<Value> items;
            items.reserve(qsizetype(m_items.size() - f.begin));
            for (size_t i = f.begin; i < m_items.size(); ++i)
                items.append(std::move(m_items[i]));
            m_items.resize(f.begin);
            v = Value(Array::make(std::move(items)));
        }
        m_frames.pop_back();
        return true;
    }

    // Whether two keys of the dictionary now closing may be equal: only when their hashes are.
    bool mayRepeat(size_t begin) const
    {
        const size_t n = m_hashes.size() - begin;
        const std::uint64_t *h = m_hashes.data() + begin;
        if (n <= 16) {
            for (size_t i = 1; i < n; ++i)
                for (size_t j = 0; j < i; ++j)
                    if (h[i] == h[j])
                        return true;
            return false;
        }
        std::vector<std::uint64_t> sorted(h, h + n);
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }

    // Whether a key of the dictionary now closing that lost bytes in decoding now
    // equals another of its keys: two entries the file keeps apart would become one.
    void noteCollisions(size_t begin)
    {
        QSet<QString> replaced;
        for (auto i = m_replacedKeys.rbegin(); i != m_replacedKeys.rend() && *i >= begin; ++i)
            replaced.insert(m_entries[*i].first);
        QSet<QString> seen;
        for (size_t i = begin; i < m_entries.size(); ++i) {
            const QString &key = m_entries[i].first;
            if (!replaced.contains(key))
                continue;
            if (seen.contains(key)) {
                m_collidingKeys = true;
                return;
            }
            seen.insert(key);
        }
    }

    bool replacedCharacters() const
    {
        return m_replacedCharacters || m_replacedReferences > 0 || m_keys.replacements() > 0 || m_values.replacements() > 0;
    }

    // A large container written in the platform's layout is cut, between two of its
    // children, into pieces that worker threads parse at once. Each piece must parse
    // as whole children within its own bounds; if any does not (another layout, a
    // comment across a cut, bad input), nothing is taken and the parse goes on alone.
    void parseInParallel()
    {
        const Frame &frame = m_frames.back();
        const std::vector<const char *> cuts =
            childCuts(m_begin, m_p, m_end, frame.tag == Tag::Dict, tuning::parallelReadBytes.load());
        if (cuts.empty())
            return;
        const bool isDict = frame.tag == Tag::Dict;
        const char *end = cuts.back();

        const int depth = int(m_frames.size()) + m_depthOffset;
        std::vector<std::unique_ptr<XmlReader>> pieces;
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            pieces.push_back(std::make_unique<XmlReader>(m_begin, cuts[i], cuts[i + 1], m_options));
            if (frame.taken)
                pieces.back()->m_piece = m_options.taker->newPiece();
        }
        std::vector<char> ok(pieces.size(), 0);
        std::vector<std::thread> workers;
        try {
            for (size_t i = 1; i < pieces.size(); ++i)
                workers.emplace_back([&, i] { ok[i] = pieces[i]->parseChildren(frame.tag, depth, frame.taken); });
        } catch (const std::system_error &) {
            // No more threads to be had: the pieces that started still finish below.
        }
        ok[0] = pieces[0]->parseChildren(frame.tag, depth, frame.taken);
        for (auto &w : workers)
            w.join();
        const bool allGood = workers.size() + 1 == pieces.size() && std::all_of(ok.begin(), ok.end(), [](char good) { return good; });
        if (!allGood) {
            // Read again below, by this reader: what the pieces took goes.
            if (frame.taken)
                for (const auto &piece : pieces)
                    m_options.taker->dropPiece(piece->m_piece);
            return;
        }
        for (auto &piece : pieces) {
            m_replacedCharacters = m_replacedCharacters || piece->replacedCharacters();
            m_collidingKeys = m_collidingKeys || piece->m_collidingKeys;
            m_markup = m_markup || piece->m_markup;
            if (isDict) {
                for (size_t i : piece->m_replacedKeys)
                    m_replacedKeys.push_back(m_entries.size() + i);
                m_entries.insert(m_entries.end(), std::make_move_iterator(piece->m_entries.begin()),
                                 std::make_move_iterator(piece->m_entries.end()));
                m_hashes.insert(m_hashes.end(), piece->m_hashes.begin(), piece->m_hashes.end());
            } else {
                m_items.insert(m_items.end(), std::make_move_iterator(piece->m_items.begin()),
                               std::make_move_iterator(piece->m_items.end()));
            }
            piece.reset();
        }
        m_p = end;
    }

    // Whether a container of kind tag opening under the root frame is the one whose children are taken.
    bool isTakenContainer(const Frame &root, Tag tag) const
    {
        return m_options.taker && tag == Tag::Dict && root.tag == Tag::Dict && root.hasKey &&
               !m_options.takenKey.isEmpty() && root.key == m_options.takenKey;
    }

    // Whether a string read now is the value of the key whose strings are held as UTF-8.
    bool heldAsUtf8() const
    {
        if (m_options.utf8Key.isEmpty() || m_frames.empty())
            return false;
        const Frame &f = m_frames.back();
        return f.tag == Tag::Dict && f.hasKey && f.key == m_options.utf8Key;
    }

    bool scalar(const TagInfo &t, Value &v, bool asUtf8 = false)
    {
        if (t.tag == Tag::Plist)
            return fail("nested <plist>");
        std::string_view text;
        if (!t.selfClosing && !readContent(t.tag, text))
            return false;
        switch (t.tag) {
        case Tag::String:
            // The bytes as they stand when they are the string's exact UTF-8, with no
            // round trip through UTF-16; others (malformed ones among them) as any string.
            if (asUtf8 && !text.empty() && Value::isExactUtf8(text.data(), qsizetype(text.size())))
                v = Value::utf8String(QByteArray(text.data(), qsizetype(text.size())));
            else
                v = Value(m_values.get(text));
            return true;
        case Tag::Data:
            v = Value(encoding::base64Decode(text.data(), text.size()));
            return true;
        case Tag::True:
        case Tag::False:
            for (char c : text)
                if (!isSpace(c))
                    return fail("text inside <true/> or <false/>");
            v = Value(t.tag == Tag::True);
            return true;
        case Tag::Integer:
            if (auto n = encoding::parseInteger(text)) {
                v = n->isUnsigned ? Value::unsignedInteger(n->bits) : Value(qint64(n->bits));
                return true;
            }
            return fail("bad <integer>");
        case Tag::Real:
            if (auto d = encoding::parseReal(text)) {
                v = Value(*d);
                return true;
            }
            return fail("bad <real>");
        case Tag::Date:
            if (auto d = encoding::parseDate(text)) {
                v = Value(Date{*d});
                return true;
            }
            return fail("bad <date>");
        default:
            return fail("unknown tag");
        }
    }

    // Skips white space, comments and processing instructions (and, in the prolog,
    // the DOCTYPE); true when it stops at the "<" of an element.
    bool skipMisc(bool prolog = false)
    {
        for (;;) {
            while (m_p < m_end && isSpace(*m_p))
                ++m_p;
            if (m_p >= m_end)
                return false;
            if (*m_p != '<')
                return fail("unexpected text");
            if (m_end - m_p >= 4 && std::memcmp(m_p, "<!--", 4) == 0) {
                m_markup = m_markup || !prolog;
                if (!skipPast(m_p + 4, "-->"))
                    return false;
            } else if (m_end - m_p >= 2 && m_p[1] == '?') {
                m_markup = m_markup || !prolog;
                if (!skipPast(m_p + 2, "?>"))
                    return false;
            } else if (prolog && m_end - m_p >= 9 && std::memcmp(m_p, "<!DOCTYPE", 9) == 0) {
                if (!skipDoctype())
                    return false;
            } else {
                return true;
            }
        }
    }

    bool skipPast(const char *from, const char *terminator)
    {
        const size_t n = std::strlen(terminator);
        const char *q = from;
        while (q < m_end) {
            q = static_cast<const char *>(std::memchr(q, terminator[0], size_t(m_end - q)));
            if (!q)
                break;
            if (size_t(m_end - q) >= n && std::memcmp(q, terminator, n) == 0) {
                m_p = q + n;
                return true;
            }
            ++q;
        }
        m_p = m_end;
        return fail("unexpected end of data");
    }

    bool skipDoctype()
    {
        // An internal subset in brackets may hold quoted text and ">" of its own.
        const char *q = m_p + 9;
        int brackets = 0;
        while (q < m_end) {
            const char c = *q;
            if (c == '"' || c == '\'') {
                const void *close = std::memchr(q + 1, c, size_t(m_end - q - 1));
                if (!close)
                    break;
                q = static_cast<const char *>(close) + 1;
                continue;
            }
            if (c == '[')
                ++brackets;
            else if (c == ']')
                --brackets;
            else if (c == '>' && brackets <= 0) {
                m_p = q + 1;
                return true;
            }
            ++q;
        }
        m_p = m_end;
        return fail("unexpected end of data");
    }

    bool nextTag(TagInfo &t)
    {
        if (!skipMisc())
            return m_p >= m_end ? fail("unexpected end of data") : false;
        return readTag(t);
    }

    // At "<": reads the tag's name and skips its attributes.
    bool readTag(TagInfo &t)
    {
        const char *q = m_p + 1;
        t.closing = q < m_end && *q == '/';
        if (t.closing)
            ++q;
        const char *name = q;
        while (q < m_end && isNameChar(*q))
            ++q;
        if (q == name)
            return q >= m_end ? fail("unexpected end of data") : fail("malformed tag");
        t.tag = classify(name, size_t(q - name));
        t.selfClosing = false;
        for (;;) {
            if (q >= m_end) {
                m_p = q;
                return fail("unexpected end of data");
            }
            const char c = *q;
            if (c == '>') {
                ++q;
                break;
            }
            if (c == '/' && q + 1 < m_end && q[1] == '>') {
                t.selfClosing = true;
                q += 2;
                break;
            }
            if (c == '"' || c == '\'') {
                const void *close = std::memchr(q + 1, c, size_t(m_end - q - 1));
                if (!close) {
                    m_p = m_end;
                    return fail("unexpected end of data");
                }
                q = static_cast<const char *>(close) + 1;
                continue;
            }
            if (c == '<') {
                m_p = q;
                return fail("malformed tag");
            }
            ++q;
        }
        m_p = q;
        if (t.closing && t.selfClosing)
            return fail("malformed tag");
        if (t.tag == Tag::Unknown)
            return fail("unknown tag");
        return true;
    }

    // Reads the text of a <key>, <string>, ... up to and including its closing tag.
    // The text is a view into the input when it holds no entity, CDATA or comment.
    bool readContent(Tag tag, std::string_view &text)
    {
        const char *start = m_p;
        const char *lt = static_cast<const char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
        if (!lt) {
            m_p = m_end;
            return fail("unexpected end of data");
        }
        if (lt + 1 < m_end && lt[1] == '/' && !std::memchr(start, '&', size_t(lt - start))) {
            m_p = lt;
            if (!closingTag(tag))
                return false;
            text = std::string_view(start, size_t(lt - start));
            return true;
        }
        m_buffer.clear();
        const char *p = start;
        for (;;) {
            const char *stop = p;
            while (stop < m_end && *stop != '<' && *stop != '&')
                ++stop;
            m_buffer.append(p, size_t(stop - p));
            if (stop >= m_end) {
                m_p = m_end;
                return fail("unexpected end of data");
            }
            m_p = stop;
            if (*stop == '&') {
                if (!entity())
                    return false;
                p = m_p;
                continue;
            }
            const size_t left = size_t(m_end - stop);
            if (left >= 9 && std::memcmp(stop, "<![CDATA[", 9) == 0) {
                m_markup = true;
                const char *body = stop + 9;
                if (!skipPast(body, "]]>"))
                    return false;
                m_buffer.append(body, size_t(m_p - 3 - body));
                p = m_p;
            } else if (left >= 4 && std::memcmp(stop, "<!--", 4) == 0) {
                m_markup = true;
                if (!skipPast(stop + 4, "-->"))
                    return false;
                p = m_p;
            } else if (left >= 2 && stop[1] == '/') {
                if (!closingTag(tag))
                    return false;
                text = m_buffer;
                return true;
            } else {
                return fail("unexpected element inside a value");
            }
        }
    }

    bool closingTag(Tag expected)
    {
        TagInfo t;
        if (!readTag(t))
            return false;
        if (!t.closing || t.tag != expected)
            return fail("mismatched closing tag");
        return true;
    }

    // At "&": appends the character it stands for to the buffer.
    bool entity()
    {
        const char *q = m_p + 1;
        const char *semi = q;
        while (semi < m_end && semi - q < 12 && *semi != ';')
            ++semi;
        if (semi >= m_end || *semi != ';')
            return fail("malformed entity");
        const std::string_view name(q, size_t(semi - q));
        m_p = semi + 1;
        if (name == "amp")
            m_buffer += '&';
        else if (name == "lt")
            m_buffer += '<';
        else if (name == "gt")
            m_buffer += '>';
        else if (name == "quot")
            m_buffer += '"';
        else if (name == "apos")
            m_buffer += '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            char32_t cp = 0;
            if (!characterReference(name, cp))
                return fail("malformed character reference");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                // A high surrogate pairs with a low one written right after it.
                char32_t low = 0;
                const char *next = m_p;
                const char *end = static_cast<const char *>(std::memchr(next, ';', std::min<size_t>(size_t(m_end - next), 12)));
                if (end && next[0] == '&' && characterReference(std::string_view(next + 1, size_t(end - next - 1)), low)
                    && low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    m_p = end + 1;
                } else {
                    cp = 0xFFFD;
                    ++m_replacedReferences;
                }
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                cp = 0xFFFD;
                ++m_replacedReferences;
            }
            appendUtf8(m_buffer, cp);
        } else {
            return fail("unknown entity");
        }
        return true;
    }

    static bool characterReference(std::string_view name, char32_t &cp)
    {
        if (name.size() < 2 || name[0] != '#')
            return false;
        size_t i = 1;
        int base = 10;
        if (name[1] == 'x' || name[1] == 'X') {
            base = 16;
            i = 2;
        }
        if (i >= name.size())
            return false;
        std::uint32_t v = 0;
        for (; i < name.size(); ++i) {
            const char c = name[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            v = v * std::uint32_t(base) + std::uint32_t(d);
            if (v > 0x10FFFF)
                return false;
        }
        cp = v;
        return true;
    }

    bool fail(const char *message)
    {
        if (m_error.isEmpty()) {
            m_error = QString::fromLatin1(message);
            m_errorAt = m_p;
        }
        return false;
    }

    QString errorText() const
    {
        const char *at = m_errorAt ? std::min(m_errorAt, m_end) : m_begin;
        qsizetype line = 1;
        for (const char *q = m_begin; q < at; ++q)
            if (*q == '\n')
                ++line;
        return QStringLiteral("The data is not a property list: %1 (line %2).").arg(m_error).arg(line);
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    const char *m_errorAt = nullptr;
    const ReadOptions &m_options;
    QString m_error;
    std::string m_buffer;
    StringCache m_keys;
    StringCache m_values;
    std::vector<Frame> m_frames;
    // The children of the open containers, innermost last.
    std::vector<Dictionary::Entry> m_entries;
    std::vector<std::uint64_t> m_hashes;
    std::vector<Value> m_items;
    // The entries (on m_entries) whose keys lost bytes in decoding, in order.
    std::vector<size_t> m_replacedKeys;
    bool m_replacedCharacters = false;  // by a piece reader
    size_t m_replacedReferences = 0;    // character references to lone surrogates
    bool m_collidingKeys = false;
    bool m_markup = false;  // a comment, character data or processing instruction met past the prolog
    int m_depthOffset = 0;  // levels above the range a piece reader parses
    int m_piece = -1;       // the taker's piece for what this reader takes
    bool m_chunk = false;
};

}  // namespace

std::optional<Value> readXml(const QByteArray &data, QString *error, ReadNotes *notes, const ReadOptions &options)
{
    if (notes)
        *notes = ReadNotes();
    QByteArray utf8;
    bool replaced = false;
    QString reason;
    switch (xml::decodeToUtf8(data, &utf8, &replaced, &reason)) {
    case xml::Decoding::Refused:
        if (error)
            *error = reason;
        return std::nullopt;
    case xml::Decoding::Converted: {
        if (notes)
            notes->replacedCharacters = replaced;
        XmlReader reader(utf8.constData(), utf8.constData() + utf8.size(), options);
        return reader.run(error, notes);
    }
    case xml::Decoding::AsItStands:
        break;
    }
    XmlReader reader(data.constData(), data.constData() + data.size(), options);
    return reader.run(error, notes);
}

}  // namespace plist
