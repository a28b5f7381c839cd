/*
 * Finds telephone numbers in text by comparing their shape with a list of templates. A candidate
 * is cut out at a digit or an opening bracket, its digits 0 to 9 are turned into "n", and the
 * result must equal a template exactly. Positions and lengths in a Hit count characters of the
 * original text, even where "%20" was read as one space. Two smaller helpers take a number from
 * between markers and split a text at "x".
 */
#include "TelephoneNumbers.h"

#include "UserDefaults.h"

#include <vector>

namespace telephone {

namespace {

// One character of the text as the candidate rule reads it ("%20" is one
// space) and where it ends in the text itself.
struct Unit {
    QChar c;
    qsizetype end;
};

// The candidate at from, in the text up to to; its length in the text's own
// characters goes to sourceLength.
QString candidateAt(const QString &text, qsizetype from, qsizetype to, qsizetype *sourceLength)
{
    std::vector<Unit> units;
    for (qsizetype i = from; i < to;) {
        // "555%201234" becomes the eight units of "555 1234", while the ends recorded in them
        // still add up to ten source characters.
        if (text.at(i) == QLatin1Char('%') && i + 2 < to && text.at(i + 1) == QLatin1Char('2') &&
            text.at(i + 2) == QLatin1Char('0')) {
            units.push_back({QLatin1Char(' '), i + 3});
            i += 3;
        } else {
            units.push_back({text.at(i), i + 1});
            ++i;
        }
    }
    size_t end = units.size();
    int nonNumbers = 0;
    for (size_t k = 0; k < units.size(); ++k) {
        const QChar c = units[k].c;
        // Up to two other characters in a row may stand inside a number; the third ends it before
        // the first of them. "555 1234, ok" stops at the "o" and gives "555 1234". A line break
        // ends the number when it directly follows a number character, and otherwise counts as one
        // of the separators.
        if (isNumberCharacter(c)) {
            nonNumbers = 0;
        } else if (c == QLatin1Char('\n') && nonNumbers == 0) {
            end = k;
            break;
        } else if (++nonNumbers == 3) {
            end = k - 2;
            break;
        }
    }
    // Text that runs out after a separator leaves it at the end; one is dropped, so "555-" gives
    // "555".
    if (end > 0 && !isNumberCharacter(units[end - 1].c))
        --end;
    QString candidate;
    candidate.reserve(qsizetype(end));
    for (size_t k = 0; k < end; ++k)
        candidate.append(units[k].c);
    if (sourceLength)
        *sourceLength = end ? units[end - 1].end - from : 0;
    return candidate;
}

}  // namespace

QStringList formatsFromText(const QString &templates)
{
    // Splitting an empty string would give a list with one empty template instead of an empty
    // list.
    if (templates.isEmpty())
        return {};
    return normalised(templates).split(QLatin1Char('\n'));
}

QStringList telephoneNumberFormatsList()
{
    return formatsFromText(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("PhoneNumberTemplates")));
}

QString normalised(const QString &text)
{
    QString result = text;
    // "(020) 7946" becomes "(nnn) nnnn"; spaces and punctuation stay and must agree with the
    // template.
    for (QChar &c : result)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QLatin1Char('n');
    return result;
}

bool isNumberCharacter(QChar c)
{
    return c.isDigit() || c == QLatin1Char('(');
}

QString possibleNumberInString(const QString &text)
{
    return candidateAt(text, 0, text.size(), nullptr);
}

bool goodMatchForString(const QString &candidate, const QStringList &formats)
{
    return !candidate.isEmpty() && formats.contains(normalised(candidate));
}

Hit firstMatchingNumber(const QString &text, const QStringList &formats, qsizetype start, qsizetype length)
{
    // A negative length means up to the end of the text.
    const qsizetype to = length < 0 ? text.size() : std::min(text.size(), start + length);
    qsizetype s = std::max<qsizetype>(start, 0);
    while (s < to) {
        while (s < to && !isNumberCharacter(text.at(s)))
            ++s;
        if (s >= to)
            break;
        qsizetype sourceLength = 0;
        const QString candidate = candidateAt(text, s, to, &sourceLength);
        if (candidate.isEmpty())
            break;
        if (goodMatchForString(candidate, formats))
            return Hit{s, sourceLength, candidate};
        // A candidate without a match is skipped whole, so a shorter number inside it is not
        // tried. It begins with the number character at s, so the search moves on by at least one.
        s += sourceLength;
    }
    return {};
}

QList<Hit> matchingNumbers(const QString &text, const QStringList &formats)
{
    QList<Hit> hits;
    if (formats.isEmpty())
        return hits;
    for (qsizetype s = 0; s < text.size();) {
        const Hit hit = firstMatchingNumber(text, formats, s);
        if (!hit.found())
            break;
        hits.append(hit);
        // The search resumes behind the hit, so hits come in text order and do not overlap.
        s = hit.position + hit.length;
    }
    return hits;
}

QString bracketedPhoneNumberInString(const QString &text, const QString &bracket)
{
    if (bracket.isEmpty())
        return QString();
    const qsizetype first = text.indexOf(bracket);
    if (first < 0)
        return QString();
    const qsizetype after = first + bracket.size();
    const qsizetype second = text.indexOf(bracket, after);
    // This covers a missing second marker (-1) and two markers with nothing between them. With "*"
    // as the marker, "*555*" gives "555" and "**" gives an empty string.
    if (second <= after)
        return QString();
    return text.mid(after, second - after);
}

QStringList phoneNumberArrayFromString(const QString &text)
{
    QStringList pieces;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype x = text.indexOf(QLatin1Char('x'), from);
        const QString piece = x < 0 ? text.mid(from) : text.mid(from, x - from);
        // An empty piece ends the splitting: "12x34" gives "12" and "34", but "12xx34" gives just
        // "12", and a leading "x" gives an empty list.
        if (piece.isEmpty())
            break;
        pieces.append(piece);
        if (x < 0)
            break;
        from = x + 1;
    }
    return pieces;
}

}  // namespace telephone
