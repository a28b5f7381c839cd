/*
 * Converts between text and values: dates held as seconds from 2001-01-01 UTC, integers, reals and
 * base64. The number and date readers trim white space, take off a sign, then consume the view
 * from the front and answer nullopt unless the whole of it was used, so trailing junk is a
 * failure. Base64 reading instead passes over what it does not know. Writers that take a buffer
 * put raw bytes there, without a NUL, and answer the length or the end. Dates go through a day
 * number counted from 1970 in both directions. The shared data is constant, so calls may come in
 * any order.
 */
#include "Encoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace plist::encoding {

namespace {

constexpr std::int64_t secondsPerDay = 86400;
// Days from 1970-01-01 to 2001-01-01.
constexpr std::int64_t referenceDays = 11323;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year starts in March here, which puts the leap day at its very end. January and February
    // therefore count towards the year before.
    y -= m <= 2;
    // Integer division truncates towards zero, so negative years are shifted by 399 to round down.
    // Year -1 gives era -1 and yoe 399, and yoe stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Adding unsigned(-3) wraps round to m - 3, so March is month 0 and February month 11. The
    // factor 153 / 5 follows the 31-30-31-30-31 pattern of month lengths: January, month 10,
    // starts (153 * 10 + 2) / 5 = 306 days after 1 March.
    const unsigned doy = (153 * (m + (m > 2 ? unsigned(-3) : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2001-01-01 the era is 5 and doe is 306, so the result is 730485 + 306 - 719468 = 11323,
    // the value of referenceDays.
    return era * 146097 + std::int64_t(doe) - 719468;
}

// Inverse of daysFromCivil, using the same March-based year and 400-year eras. Day 11323 becomes
// era 5 with doe 306, then month index 10 and day 1, which is 2001-01-01.
void civilFromDays(std::int64_t z, std::int64_t &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Leap days are taken out before the division by 365; otherwise the days late in an era would
    // spill into the following year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Month indexes 10 and 11 are January and February, which belong to the next civil year.
    y += m <= 2;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Narrows the view without copying, so the result lives no longer than the caller's text. Text of
// nothing but white space becomes an empty view, which the parsers reject.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Writes the two lowest decimal digits with a leading zero. Values must be below 100, as higher
// digits are dropped.
char *put2(char *p, unsigned v)
{
    *p++ = char('0' + v / 10 % 10);
    *p++ = char('0' + v % 10);
    return p;
}

// Reads exactly `count` digits.
bool digits(std::string_view &s, int count, int &out)
{
    if (s.size() < size_t(count))
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char c = s[size_t(i)];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    // Stored after the last digit has passed, so a failed call leaves both the view and the result
    // as they were.
    out = v;
    s.remove_prefix(size_t(count));
    return true;
}

// Folds ASCII capitals in s alone, so word has to be given in lower case.
bool equalsNoCase(std::string_view s, const char *word)
{
    const size_t n = std::strlen(word);
    if (s.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a byte to its six-bit value, or to -1 when it is outside the alphabet. The padding sign and
// line breaks also give -1, which is how the decoder comes to skip them.
constexpr std::array<std::int8_t, 256> makeDecodeTable()
{
    std::array<std::int8_t, 256> t{};
    for (auto &v : t)
        v = -1;
    // Stopping at 64 leaves out the NUL that ends the string literal.
    for (int i = 0; i < 64; ++i)
        t[size_t(static_cast<unsigned char>(base64Alphabet[i]))] = std::int8_t(i);
    return t;
}
constexpr auto decodeTable = makeDecodeTable();

}  // namespace

// The month must be 1 to 12, while the day is simply added: 2001-02-30 is 29 days after 1 February
// and so means 2 March.
double secondsFromCivil(std::int64_t year, int month, int day, int hour, int minute, double second)
{
    // The day may run past the month's end: count from the month's first day.
    const std::int64_t days = daysFromCivil(year, unsigned(month), 1) + (day - 1);
    const std::int64_t whole = (days - referenceDays) * secondsPerDay + hour * 3600 + minute * 60;
    return double(whole) + second;
}

std::size_t formatDate(double seconds, char *out)
{
    // Keeps the arithmetic in range: a billion years either way.
    constexpr double limit = 3.2e16;
    // NaN has to go first: clamp would let it through, and converting it to an integer is
    // undefined. It is written as the reference date itself.
    if (std::isnan(seconds))
        seconds = 0.0;
    seconds = std::clamp(seconds, -limit, limit);
    const std::int64_t whole = std::int64_t(std::floor(seconds));
    std::int64_t days = whole / secondsPerDay;
    std::int64_t rest = whole % secondsPerDay;
    // Division truncates towards zero, so moments before 2001 need a day borrowed. For -1 second,
    // days 0 and rest -1 become day -1 and rest 86399, which is 2000-12-31T23:59:59Z.
    if (rest < 0) {
        rest += secondsPerDay;
        --days;
    }
    std::int64_t year;
    unsigned month, day;
    civilFromDays(days + referenceDays, year, month, day);

    char *p = out;
    // The sign is written before the padding, so year -5 comes out as -0005.
    if (year < 0) {
        *p++ = '-';
        year = -year;
    }
    char yearText[24];
    // After the clamp a year has at most ten digits. With a sign and the 16 characters after the
    // year that makes 27 bytes, within maxDateTextLength.
    auto res = std::to_chars(yearText, yearText + sizeof yearText, year);
    const size_t yearLength = size_t(res.ptr - yearText);
    for (size_t i = yearLength; i < 4; ++i)
        *p++ = '0';
    std::memcpy(p, yearText, yearLength);
    p += yearLength;
    *p++ = '-';
    p = put2(p, month);
    *p++ = '-';
    p = put2(p, day);
    *p++ = 'T';
    p = put2(p, unsigned(rest / 3600));
    *p++ = ':';
    p = put2(p, unsigned(rest / 60 % 60));
    *p++ = ':';
    p = put2(p, unsigned(rest % 60));
    *p++ = 'Z';
    return size_t(p - out);
}

std::optional<double> parseDate(std::string_view s)
{
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::int64_t year = 0;
    size_t yearDigits = 0;
    while (yearDigits < s.size() && s[yearDigits] >= '0' && s[yearDigits] <= '9') {
        // Eleven digits keep the later arithmetic in range: year 99999999999 is about 3.2e18
        // seconds away, while a twelfth digit would overflow 64 bits.
        if (yearDigits >= 11)
            return std::nullopt;
        year = year * 10 + (s[yearDigits] - '0');
        ++yearDigits;
    }
    if (yearDigits == 0)
        return std::nullopt;
    s.remove_prefix(yearDigits);
    if (negative)
        year = -year;

    // Parts missing from the text keep these defaults, so "2001" means midnight on 1 January 2001.
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    double fraction = 0.0;
    // The conditions are nested because a part may appear only after the one before it. A
    // separator commits the reader: "2001-" fails for lack of month digits.
    if (!s.empty() && s.front() == '-') {
        s.remove_prefix(1);
        if (!digits(s, 2, month))
            return std::nullopt;
        if (!s.empty() && s.front() == '-') {
            s.remove_prefix(1);
            if (!digits(s, 2, day))
                return std::nullopt;
            if (!s.empty() && s.front() == 'T') {
                s.remove_prefix(1);
                if (!digits(s, 2, hour))
                    return std::nullopt;
                if (!s.empty() && s.front() == ':') {
                    s.remove_prefix(1);
                    if (!digits(s, 2, minute))
                        return std::nullopt;
                    if (!s.empty() && s.front() == ':') {
                        s.remove_prefix(1);
                        if (!digits(s, 2, second))
                            return std::nullopt;
                        if (!s.empty() && s.front() == '.') {
                            s.remove_prefix(1);
                            // Each digit weighs a tenth of the one before, so ".25" gives 2 * 0.1
                            // + 5 * 0.01.
                            double scale = 0.1;
                            size_t n = 0;
                            while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
                                fraction += (s[n] - '0') * scale;
                                scale /= 10.0;
                                ++n;
                            }
                            if (n == 0)
                                return std::nullopt;
                            s.remove_prefix(n);
                        }
                    }
                }
            }
        }
    }
    // The Z may follow any of the shortened forms. A numeric zone such as "+01:00" is left over
    // and makes the text invalid.
    if (!s.empty() && s.front() == 'Z')
        s.remove_prefix(1);
    if (!s.empty())
        return std::nullopt;
    // Digits cannot give negative numbers, so hour, minute and second need just an upper bound.
    // Second 60 admits a leap second, and 23:59:60 becomes midnight of the next day.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return secondsFromCivil(year, month, day, hour, minute, double(second) + fraction);
}

std::optional<ParsedInteger> parseInteger(std::string_view s)
{
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // Requires a digit position after the prefix. A bare "0x" stays decimal and fails at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    // Reading into an unsigned type accepts no sign, so "--5" fails here, as does a value above
    // UINT64_MAX. The pointer check rejects trailing characters.
    auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    ParsedInteger out;
    if (negative) {
        // A negative magnitude may reach 2^63, one more than INT64_MAX, which is exactly
        // INT64_MIN.
        if (magnitude > std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1)
            return std::nullopt;
        // Two's complement negation in unsigned arithmetic, free of signed overflow. A magnitude
        // of 1 gives all bits set, and isUnsigned staying false tells it from UINT64_MAX.
        out.bits = ~magnitude + 1;
    } else {
        out.bits = magnitude;
        out.isUnsigned = magnitude > std::uint64_t(std::numeric_limits<std::int64_t>::max());
    }
    return out;
}

std::optional<double> parseReal(std::string_view s)
{
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars accepts a minus sign itself, so without this test "+-5" would be read as a
    // number.
    if (s.empty() || s.front() == '+' || s.front() == '-')
        return std::nullopt;
    double value = 0.0;
    if (equalsNoCase(s, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (equalsNoCase(s, "inf") || equalsNoCase(s, "infinity")) {
        value = std::numeric_limits<double>::infinity();
    } else {
        auto res = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
        // Out of range still yields the rounded value (inf or 0), as strtod does.
        if (res.ec == std::errc::result_out_of_range) {
            if (res.ptr != s.data() + s.size())
                return std::nullopt;
            // from_chars leaves value untouched when the number is out of range, so the text is
            // converted again. The string copy supplies the NUL that strtod needs and a view may
            // lack. "1e999" gives infinity.
            value = std::strtod(std::string(s).c_str(), nullptr);
        } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
            return std::nullopt;
        }
    }
    return negative ? -value : value;
}

std::size_t formatReal(double value, char *out)
{
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (std::isinf(value)) {
        // Both words are nine characters long, which the fixed copy length relies on.
        const char *text = value < 0 ? "-infinity" : "+infinity";
        std::memcpy(out, text, 9);
        return 9;
    }
    // The longest shortest-form double takes 24 characters, as in -1.7976931348623157e+308, so the
    // buffer suffices and the error code needs no test.
    auto res = std::to_chars(out, out + maxRealTextLength, value);
    return size_t(res.ptr - out);
}

char *base64EncodeTo(const char *data, std::size_t size, char *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(data);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
        // The three bytes fill 24 bits, so the top group needs no mask.
        out[0] = base64Alphabet[v >> 18];
        out[1] = base64Alphabet[(v >> 12) & 63];
        out[2] = base64Alphabet[(v >> 6) & 63];
        out[3] = base64Alphabet[v & 63];
        out += 4;
    }
    // One or two bytes remain. They are padded with zero bits, and "=" stands for each missing
    // byte: the two bytes "Ma" become "TWE=".
    if (i < size) {
        std::uint32_t v = std::uint32_t(in[i]) << 16;
        if (i + 1 < size)
            v |= std::uint32_t(in[i + 1]) << 8;
        out[0] = base64Alphabet[v >> 18];
        out[1] = base64Alphabet[(v >> 12) & 63];
        out[2] = i + 1 < size ? base64Alphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
        out += 4;
    }
    return out;
}

QByteArray base64Encode(const char *data, std::size_t size)
{
    // The buffer starts uninitialized because encoding fills exactly base64Length(size) bytes.
    QByteArray out(qsizetype(base64Length(size)), Qt::Uninitialized);
    base64EncodeTo(data, size, out.data());
    return out;
}

QByteArray base64Decode(const char *text, std::size_t size)
{
    if (size == 0)
        return QByteArray();
    // Three bytes for each whole group of four characters, plus room for a partial group at the
    // end. Skipped characters merely leave part of it unused until the final resize.
    QByteArray out(qsizetype(size / 4 * 3 + 3), Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    const auto *in = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *end = in + size;
    std::uint32_t acc = 0;
    int bits = 0;
    while (in < end) {
        // Whole groups of four alphabet characters: the usual case inside a line.
        if (bits == 0) {
            while (end - in >= 4) {
                const int a = decodeTable[in[0]], b = decodeTable[in[1]], c = decodeTable[in[2]],
                          d = decodeTable[in[3]];
                // The value -1 has its sign bit set, so a single test of the combined values finds
                // any character outside the alphabet. The loop below then takes this group one
                // character at a time.
                if ((a | b | c | d) < 0)
                    break;
                const std::uint32_t v = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6
                    | std::uint32_t(d);
                o[0] = static_cast<unsigned char>(v >> 16);
                o[1] = static_cast<unsigned char>(v >> 8);
                o[2] = static_cast<unsigned char>(v);
                o += 3;
                in += 4;
            }
            if (in >= end)
                break;
        }
        const int v = decodeTable[*in++];
        if (v < 0)
            continue;
        acc = (acc << 6) | std::uint32_t(v);
        bits += 6;
        // A full group empties the accumulator, and bits back at 0 lets the fast loop take over
        // again, for example after a line break.
        if (bits == 24) {
            o[0] = static_cast<unsigned char>(acc >> 16);
            o[1] = static_cast<unsigned char>(acc >> 8);
            o[2] = static_cast<unsigned char>(acc);
            o += 3;
            acc = 0;
            bits = 0;
        }
    }
    // A partial group: two characters give one byte, three give two.
    if (bits == 12) {
        *o++ = static_cast<unsigned char>(acc >> 4);
    } else if (bits == 18) {
        *o++ = static_cast<unsigned char>(acc >> 10);
        *o++ = static_cast<unsigned char>(acc >> 2);
    }
    // A single leftover character carries six bits, less than a byte, and is dropped.
    const qsizetype length = qsizetype(o - reinterpret_cast<unsigned char *>(out.data()));
    if (length == 0)
        return QByteArray();
    out.resize(length);
    return out;
}

}  // namespace plist::encoding
