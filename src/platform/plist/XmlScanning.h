#pragma once

// The pieces of the XML reader below the grammar: tag names, characters, UTF-8,
// and the cache that shares the strings a document repeats.

#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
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

}  // namespace plist::xml
