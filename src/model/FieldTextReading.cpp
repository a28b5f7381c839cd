/*
 * Turns typed text into a double or a plist date, and gives nothing when the text does not fit as
 * a whole. A number is tried first with a reader for plain ASCII forms, if the locale's signs
 * allow it, and then with the locale's own reader behind a check of each character. Dates go
 * through a fixed English locale instead.
 */
#include "FieldTextReading.h"

#include <QDate>
#include <QDateTime>

#include <charconv>

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// -?digits(.digits)?, read the same by every locale whose decimal point is "."
std::optional<double> readPlainNumber(QStringView text)
{
    const qsizetype size = text.size();
    // The limit is the size of buffer below; a longer text is left to the locale's reader, as is
    // whatever else is refused here.
    if (size == 0 || size > 64)
        return std::nullopt;
    qsizetype i = text[0] == QLatin1Char('-') ? 1 : 0;
    const qsizetype integerStart = i;
    while (i < size && isAsciiDigit(text[i]))
        ++i;
    if (i == integerStart)
        return std::nullopt;
    if (i < size) {
        if (text[i] != QLatin1Char('.'))
            return std::nullopt;
        const qsizetype fractionStart = ++i;
        while (i < size && isAsciiDigit(text[i]))
            ++i;
        // Refuses "5.", with no digit after the point, and "1.2.3", with text left over.
        if (i == fractionStart || i < size)
            return std::nullopt;
    }
    char buffer[64];
    // Only digits, "-" and "." get this far, so narrowing to char loses nothing.
    for (qsizetype k = 0; k < size; ++k)
        buffer[k] = char(text[k].unicode());
    double value = 0.0;
    const auto result = std::from_chars(buffer, buffer + size, value);
    if (result.ec != std::errc() || result.ptr != buffer + size)
        return std::nullopt;
    return value;
}

}  // namespace

FieldNumberReader::FieldNumberReader() : FieldNumberReader(QLocale()) {}

FieldNumberReader::FieldNumberReader(const QLocale &locale)
    : m_locale(locale),
      m_decimalPoint(locale.decimalPoint()),
      m_groupSeparator(locale.groupSeparator()),
      m_negativeSign(locale.negativeSign())
{
    // The group separator needs no check, since the plain reader refuses grouped text.
    m_plainFormat = m_decimalPoint == QLatin1String(".") && m_negativeSign == QLatin1String("-");
}

std::optional<double> FieldNumberReader::read(QStringView text) const
{
    static const QString starts = QStringLiteral("-.0123456789");
    qsizetype start = 0;
    while (start < text.size() && !starts.contains(text[start]))
        ++start;
    const QStringView rest = text.mid(start);
    if (rest.isEmpty())
        return std::nullopt;
    // With "," as group separator, "$1,234" arrives here as "1,234": the plain reader stops at the
    // comma, the loop below lets it pass, and the locale reads 1234.
    if (m_plainFormat) {
        if (std::optional<double> plain = readPlainNumber(rest))
            return plain;
    }
    // The locale's reader also takes an exponent and surrounding spaces, which
    // the decimal format does not: only digits and the format's own signs pass.
    for (QChar c : rest) {
        if (isAsciiDigit(c) || c == QLatin1Char('-'))
            continue;
        const QStringView one(&c, 1);
        if (one == m_decimalPoint || one == m_groupSeparator || one == m_negativeSign)
            continue;
        return std::nullopt;
    }
    bool ok = false;
    const double value = m_locale.toDouble(rest, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<plist::Date> criteriaDateFromText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate date = english.toDate(text, QStringLiteral("MMM d, yyyy"));
    if (!date.isValid())
        return std::nullopt;
    // Where a clock change skips midnight, this gives the first moment that exists on that day.
    const QDateTime start = date.startOfDay();
    if (!start.isValid())
        return std::nullopt;
    return plist::Date::fromDateTime(start);
}
