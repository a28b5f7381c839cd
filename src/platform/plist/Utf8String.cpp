// The strings a Value holds as UTF-8: which bytes and strings may be held so
// exactly, and their decoding.

#include "Value.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace plist {

namespace {

bool isNoncharacter(char32_t cp)
{
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

// Well-formed UTF-8 with nothing a decoder might drop or change (see isExactUtf8);
// plain ASCII is passed over eight bytes at a time.
bool exactUtf8(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
#ifdef __SSE2__
        while (end - p >= 16 && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) == 0)
            p += 16;
#endif
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and what lies past U+10FFFF are no characters.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp == 0xFEFF || isNoncharacter(cp))
            return false;
        p += more + 1;
    }
    return true;
}

// UTF-16 that encodes to UTF-8 and back unchanged: no lone surrogate, nothing
// exactUtf8 refuses.
bool exactUtf16(const QString &text)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0xD800)
            continue;
        if (c <= 0xDBFF) {
            if (i + 1 >= n || u[i + 1] < 0xDC00 || u[i + 1] > 0xDFFF)
                return false;
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00);
            if (isNoncharacter(cp))
                return false;
            ++i;
        } else if (c <= 0xDFFF || c == 0xFEFF || isNoncharacter(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Value::isExactUtf8(const char *bytes, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    return exactUtf8(p, p + size);
}

Value Value::utf8String(const QString &text)
{
    if (!exactUtf16(text))
        return Value(text);
    Value v;
    v.m_v = detail::ValueStorage(Utf8String{text.toUtf8()});
    return v;
}

Value Value::utf8String(QByteArray utf8)
{
    if (!isExactUtf8(utf8.constData(), utf8.size()))
        return Value(QString::fromUtf8(utf8));
    Value v;
    v.m_v = detail::ValueStorage(Utf8String{std::move(utf8)});
    return v;
}

const QString *Value::stringIn(QString &buffer) const
{
    if (auto p = m_v.get<QString>())
        return p;
    if (!isUtf8())
        return nullptr;
    const QByteArrayView bytes = m_v.utf8();
    // Never more UTF-16 units than bytes; the buffer keeps its memory when it shrinks.
    buffer.resize(bytes.size());
    char16_t *out = reinterpret_cast<char16_t *>(buffer.data());
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = in + bytes.size();
    char16_t *o = out;
    while (in < end) {
#ifdef __SSE2__
        // Sixteen bytes at a time while they are plain ASCII, widened to sixteen units.
        while (end - in >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            if (_mm_movemask_epi8(v) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
            in += 16;
            o += 16;
        }
#endif
        while (end - in >= 8) {
            quint64 word;
            std::memcpy(&word, in, 8);
            if (word & 0x8080808080808080ull)
                break;
            for (int i = 0; i < 8; ++i)
                o[i] = in[i];
            in += 8;
            o += 8;
        }
        if (in >= end)
            break;
        const unsigned char c = *in;
        // Well-formed by construction (utf8String), so each sequence is whole.
        if (c < 0x80) {
            *o++ = c;
            in += 1;
        } else if (c < 0xE0) {
            *o++ = char16_t(((c & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else if (c < 0xF0) {
            *o++ = char16_t(((c & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
            in += 3;
        } else {
            const char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(in[1] & 0x3F) << 12) |
                                (char32_t(in[2] & 0x3F) << 6) | char32_t(in[3] & 0x3F);
            *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            in += 4;
        }
    }
    buffer.truncate(o - out);
    return &buffer;
}

}  // namespace plist
