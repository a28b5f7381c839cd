/*
 * Locates the first e-mail address, web link or telephone number in a text and returns its range,
 * with length 0 when there is none. The first two clamp the requested part with bounded, then grow
 * a run of address characters whose end runEnd sets. Telephone numbers come from the template scan
 * and are then looked up again in the text.
 */
#include "TextElements.h"

#include "TelephoneNumbers.h"

#include <array>

namespace textelements {

namespace {

bool isAddressCharacter(QChar c)
{
    static const QString characters = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.!~*'();/?:@&=+$,#%[]");
    return characters.contains(c);
}

// These marks are address characters too, so a run takes them in and runEnd gives back the last
// one.
bool isClosingPunctuation(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u',';
}

// The forward run of address characters from 'from', not past 'limit', less a closing punctuation mark.
qsizetype runEnd(const QString &text, qsizetype from, qsizetype limit, qsizetype start)
{
    qsizetype end = from;
    while (end < limit && isAddressCharacter(text.at(end)))
        ++end;
    if (end > start && isClosingPunctuation(text.at(end - 1)))
        --end;
    return end;
}

// The range (location, length) kept inside the text.
std::pair<qsizetype, qsizetype> bounded(const QString &text, qsizetype location, qsizetype length)
{
    const qsizetype from = std::clamp<qsizetype>(location, 0, text.size());
    // A negative length means up to the end of the text.
    const qsizetype limit = length < 0 ? text.size() : std::min(text.size(), from + length);
    return {from, limit};
}

}  // namespace

Range emailRange(const QString &text, qsizetype location, qsizetype length)
{
    const auto [from, limit] = bounded(text, location, length);
    for (qsizetype at = text.indexOf(u'@', from); at >= 0 && at < limit; at = text.indexOf(u'@', at + 1)) {
        qsizetype start = at;
        // Goes back as far as 0, not just to from, so an address that straddles the start is
        // returned whole.
        while (start > 0 && isAddressCharacter(text.at(start - 1)))
            --start;
        const qsizetype end = runEnd(text, at + 1, limit, start);
        if (end - start >= 6)
            return {start, end - start};
    }
    return {};
}

Range webLinkRange(const QString &text, qsizetype location, qsizetype length)
{
    const auto [from, limit] = bounded(text, location, length);
    static const std::array<QString, 3> prefixes = {QStringLiteral("http://"), QStringLiteral("https://"),
                                                    QStringLiteral("www.")};
    qsizetype start = -1;
    qsizetype prefixLength = 0;
    for (const QString &prefix : prefixes) {
        const qsizetype at = text.indexOf(prefix, from);
        if (at < 0 || at + prefix.size() > limit || (start >= 0 && at >= start))
            continue;
        start = at;
        prefixLength = prefix.size();
    }
    if (start < 0)
        return {};
    const qsizetype end = runEnd(text, start + prefixLength, limit, start);
    return {start, end - start};
}

Range phoneNumberRange(const QString &text, const QStringList &formats, qsizetype location)
{
    const telephone::Hit hit = telephone::firstMatchingNumber(text, formats, std::max<qsizetype>(location, 0));
    if (!hit.found() || hit.number.isEmpty())
        return {};
    // "555%20123%204567" was read with spaces, so its number does not occur in the text and
    // nothing is returned.
    const qsizetype at = text.indexOf(hit.number, std::max<qsizetype>(location, 0));
    if (at < 0)
        return {};
    return {at, hit.number.size()};
}

}  // namespace textelements
