#pragma once

// The pieces of the XML reader below the grammar: tag names, characters, UTF-8,
// and the cache that shares the strings a document repeats.

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plist::xml {

enum class Tag { Unknown, Plist, Dict, Array, Key, String, Integer, Real, Date, Data, True, False };

struct TagInfo {
    Tag tag = Tag::Unknown;
    bool closing = false;
    bool selfClosing = false;
};

inline Tag classify(const char *name, size_t n)
{
    auto is = [&](const char *word, size_t len) { return n == len && std::memcmp(name, word, len) == 0; };
    switch (n) {
    case 3:
        if (is("key", 3))
            return Tag::Key;
        break;
    case 4:
        if (is("dict", 4))
            return Tag::Dict;
        if (is("real", 4))
            return Tag::Real;
        if (is("date", 4))
            return Tag::Date;
        if (is("data", 4))
            return Tag::Data;
        if (is("true", 4))
            return Tag::True;
        break;
    case 5:
        if (is("plist", 5))
            return Tag::Plist;
        if (is("array", 5))
            return Tag::Array;
        if (is("false", 5))
            return Tag::False;
        break;
    case 6:
        if (is("string", 6))
            return Tag::String;
        break;
    case 7:
        if (is("integer", 7))
            return Tag::Integer;
        break;
    }
    return Tag::Unknown;
}

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
        || c == '-' || c == '.' || (static_cast<unsigned char>(c) >= 0x80);
}

inline void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Keys repeat endlessly in a datafile ("RecordName", field identifiers): one shared
// QString per distinct short ASCII text saves an allocation and its memory each time.
class StringCache {
public:
    // Small documents get a small table: most of them are read once and thrown away.
    StringCache(size_t maxLength, size_t inputSize) : m_maxLength(maxLength)
    {
        size_t slots = 64;
        while (slots < maxSlots && slots * 256 < inputSize)
            slots *= 2;
        m_slots.resize(slots);
        m_mask = slots - 1;
    }

    // The shared string of a text, and in *hash (when asked) a hash that is equal
    // for equal strings. An empty text is an empty string, never a null one.
    QString get(std::string_view s, std::uint64_t *hash = nullptr)
    {
        if (s.empty())
            s = std::string_view("", 0);
        if (!hash && s.size() > m_maxLength)
            return decoded(s);
        std::uint64_t h = 14695981039346656037ull;
        std::uint64_t high = 0;
        const char *p = s.data();
        size_t n = s.size();
        // Eight bytes at a time: keys and short values are mostly plain ASCII.
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            high |= word;
            h = (h ^ word) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        for (; n > 0; ++p, --n) {
            const unsigned char c = static_cast<unsigned char>(*p);
            h = (h ^ c) * 1099511628211ull;
            high |= c;
        }
        if (high & 0x8080808080808080ull) {
            // Different bytes can decode to the same text (malformed UTF-8 becomes
            // U+FFFD), so the hash that finds repeated keys is taken of the text.
            QString text = decoded(s);
            if (hash) {
                h = 0x9E3779B97F4A7C15ull;
                for (QChar c : text)
                    h = (h ^ c.unicode()) * 1099511628211ull;
                *hash = h;
            }
            return text;
        }
        if (hash)
            *hash = h;
        if (s.size() > m_maxLength)
            return QString::fromLatin1(s.data(), qsizetype(s.size()));
        Slot &slot = m_slots[h & m_mask];
        if (slot.hash == h && slot.string.size() == qsizetype(s.size())) {
            const QChar *u = slot.string.constData();
            size_t i = 0;
            while (i < s.size() && u[i].unicode() == static_cast<unsigned char>(s[i]))
                ++i;
            if (i == s.size())
                return slot.string;
        }
        slot.hash = h;
        slot.string = QString::fromLatin1(s.data(), qsizetype(s.size()));
        return slot.string;
    }

    // How many texts so far had bytes that are no UTF-8 (each became U+FFFD).
    size_t replacements() const { return m_replacements; }

private:
    static constexpr size_t maxSlots = 4096;

    QString decoded(std::string_view s)
    {
        QString text = QString::fromUtf8(s.data(), qsizetype(s.size()));
        // A U+FFFD that the bytes do not spell out stands for bytes that were lost.
        if (text.contains(QChar(0xFFFD))) {
            qsizetype spelled = 0;
            for (size_t at = 0; (at = s.find("\xEF\xBF\xBD", at)) != std::string_view::npos; at += 3)
                ++spelled;
            if (text.count(QChar(0xFFFD)) != spelled)
                ++m_replacements;
        }
        return text;
    }

    struct Slot {
        std::uint64_t hash = 0;
        QString string;
    };
    size_t m_maxLength;
    size_t m_mask = 0;
    size_t m_replacements = 0;
    std::vector<Slot> m_slots;
};

inline const char *find(const char *from, const char *end, const std::string &needle)
{
    if (from >= end)
        return nullptr;
    const void *hit = ::memmem(from, size_t(end - from), needle.data(), needle.size());
    return static_cast<const char *>(hit);
}

// Where a large container, whose children start at from, is cut between two of
// its children into pieces for threads, when it is written in the platform's
// layout (its opening tag alone on a line of tabs, each child one tab further
// in): the first cut is from, the last the line of its closing tag. Nothing for
// a container under minimumSpan bytes, in another layout, or of a few large
// children that cannot be shared out evenly (a deeper level may be).
inline std::vector<const char *> childCuts(const char *begin, const char *from, const char *end, bool isDict,
                                           size_t minimumSpan)
{
    const size_t minimumPiece = std::max<size_t>(minimumSpan / 4, 1);
    if (size_t(end - from) < minimumSpan)
        return {};
    // The opening tag's indentation: its line holds only tabs before it.
    const char *tag = from - 1;
    while (tag > begin && *tag != '<')
        --tag;
    size_t indent = 0;
    const char *q = tag;
    while (q > begin && q[-1] == '\t') {
        --q;
        ++indent;
    }
    if (q > begin && q[-1] != '\n')
        return {};
    std::string closing("\n");
    closing.append(indent, '\t').append(isDict ? "</dict>" : "</array>");
    std::string child("\n");
    child.append(indent + 1, '\t').append("<");
    const char *last = find(from, end, closing);
    if (!last || size_t(last - from) < minimumSpan)
        return {};
    const size_t span = size_t(last - from);
    const size_t threads = std::min<size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, span / minimumPiece});
    if (threads < 2)
        return {};
    std::vector<const char *> cuts{from};
    for (size_t i = 1; i < threads; ++i) {
        const char *at = from + span * i / threads;
        while ((at = find(at, last, child)) != nullptr) {
            const char next = at[child.size()];
            if (next != '/' && (!isDict || std::string_view(at + child.size(), size_t(last - at) - child.size()).substr(0, 4) == "key>"))
                break;
            at += child.size();
        }
        if (at && at > cuts.back())
            cuts.push_back(at);
    }
    cuts.push_back(last);
    if (cuts.size() < 3)
        return {};
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        if (size_t(cuts[i + 1] - cuts[i]) > 2 * span / threads)
            return {};
    return cuts;
}

}  // namespace plist::xml
