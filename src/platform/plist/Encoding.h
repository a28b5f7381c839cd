#pragma once

// Text forms shared by the property-list codecs: dates, numbers, base64.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plist::encoding {

// "YYYY-MM-DDTHH:MM:SSZ" of a moment given in seconds since 2001-01-01 UTC; the
// seconds are cut to whole seconds (rounded down), years keep at least four digits.
// Writes at most maxDateTextLength bytes to out and answers how many.
inline constexpr std::size_t maxDateTextLength = 32;
std::size_t formatDate(double secondsSinceReference, char *out);

// The date forms readers meet: "YYYY", "YYYY-MM", ... up to "YYYY-MM-DDTHH:MM:SS",
// optional fractional seconds, a trailing "Z", any year (sign allowed), white space around.
std::optional<double> parseDate(std::string_view text);

// Seconds since 2001-01-01 UTC of a civil date and time (the day may run past the month).
double secondsFromCivil(std::int64_t year, int month, int day, int hour, int minute, double second);

// Decimal, optional sign, or "0x" hexadecimal; white space around. Negative values
// down to INT64_MIN, positive ones up to UINT64_MAX (flagged as unsigned above INT64_MAX).
struct ParsedInteger {
    std::uint64_t bits = 0;
    bool isUnsigned = false;  // above INT64_MAX
};
std::optional<ParsedInteger> parseInteger(std::string_view text);

// Every notation: exponent, "nan", "inf", "infinity", a leading "+"; white space around.
std::optional<double> parseReal(std::string_view text);
// The shortest text that reads back to the same double; "nan", "+infinity", "-infinity".
// Writes at most maxRealTextLength bytes and answers how many.
inline constexpr std::size_t maxRealTextLength = 32;
std::size_t formatReal(double value, char *out);

// Base64 without line breaks.
QByteArray base64Encode(const char *data, std::size_t size);
// Encodes into out (which must hold base64Length(size) bytes); answers the end.
char *base64EncodeTo(const char *data, std::size_t size, char *out);
inline constexpr std::size_t base64Length(std::size_t size) { return (size + 2) / 3 * 4; }
// Lenient decoding: white space and characters outside the alphabet are skipped,
// "=" padding is optional.
QByteArray base64Decode(const char *text, std::size_t size);

}  // namespace plist::encoding
