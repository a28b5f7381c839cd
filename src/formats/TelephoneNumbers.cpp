/*
 * Finds telephone numbers by turning the digits of a candidate into "n" and looking the result up
 * in a list of templates. candidateAt decides where a candidate ends, firstMatchingNumber moves
 * from one to the next, and goodMatchForString compares. A candidate must equal a template as a
 * whole; no template is searched for inside a longer candidate. matchingNumbers repeats the scan
 * behind each hit. The bracket and "x" functions cut plain text and use no templates.
 */
#include "TelephoneNumbers.h"

#include <algorithm>
#include <vector>

namespace telephone {

namespace {

// One character of the text as the candidate rule reads it ("%20" is one
// space) and where it ends in the text itself.
struct Unit {
    QChar c;
    // Index just past the character in the text: a "%20" at i ends at i + 3.
    qsizetype end;
};

// The candidate at from, in the text up to to; its length in the text's own
// characters goes to sourceLength.
QString candidateAt(const QString &text, qsizetype from, qsizetype to, qsizetype *sourceLength)
{
    std::vector<Unit> units;
    for (qsizetype i = from; i < to;) {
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
        if (isNumberCharacter(c)) {
            nonNumbers = 0;
        } else if (c == QLatin1Char('\n') && nonNumbers == 0) {
            // A line feed after another non-number character only counts as one more of them, so
            // "555-\n0199" reads on.
            end = k;
            break;
        } else if (++nonNumbers == 3) {
            // k is the third in a row, so cutting at k - 2 leaves out all three. The ") " in
            // "(555) 123-4567" is only two and stays.
            end = k - 2;
            break;
        }
    }
    // Takes effect when the text ran out on such a character: "555-0199." becomes "555-0199".
    if (end > 0 && !isNumberCharacter(units[end - 1].c))
        --end;
    QString candidate;
    candidate.reserve(qsizetype(end));
    for (size_t k = 0; k < end; ++k)
        candidate.append(units[k].c);
    // "555%20123" reads as 7 characters but covers 9 of the text; the scan has to step by the 9.
    if (sourceLength)
        *sourceLength = end ? units[end - 1].end - from : 0;
    return candidate;
}

}  // namespace

QString defaultTemplates()
{
    return QStringList{
        // North America
        QStringLiteral("(nnn) nnn-nnnn"),    // (555) 123-4567
        QStringLiteral("(nnn)nnn-nnnn"),     // (555)123-4567
        QStringLiteral("nnn-nnn-nnnn"),      // 555-123-4567
        QStringLiteral("nnn.nnn.nnnn"),      // 555.123.4567
        QStringLiteral("nnn nnn nnnn"),      // 555 123 4567
        QStringLiteral("n-nnn-nnn-nnnn"),    // 1-800-555-0199, +1-555-123-4567
        QStringLiteral("n (nnn) nnn-nnnn"),  // +1 (555) 123-4567
        QStringLiteral("n nnn nnn nnnn"),    // +1 555 123 4567
        QStringLiteral("nnn-nnnn"),          // 555-0199
        // International, grouped with spaces
        QStringLiteral("nn nn nnnn nnnn"),   // +44 20 7946 0958, +39 06 6982 1234
        QStringLiteral("nn nnnn nnnnnn"),    // +44 7700 900123
        QStringLiteral("nn n nnnn nnnn"),    // +61 2 5550 1234, +81 3 1234 5678
        QStringLiteral("nn n nn nn nn nn"),  // +33 1 99 00 12 34
        QStringLiteral("nn nn nnnnnnnn"),    // +49 30 12345678
        QStringLiteral("nn nnn nnn nnn"),    // +34 912 345 678
        QStringLiteral("nn nn nnn nn nn"),   // +41 44 668 18 00
        QStringLiteral("nn nnnnn nnnnn"),    // +91 98765 43210
    }
        .join(QLatin1Char('\n'));
}

QStringList formatsFromText(const QString &templates)
{
    // split would turn an empty text into one empty entry; with an empty list matchingNumbers can
    // return at once.
    if (templates.isEmpty())
        return {};
    return normalised(templates).split(QLatin1Char('\n'));
}

QString normalised(const QString &text)
{
    QString result = text;
    // Only ASCII digits change, while isNumberCharacter accepts any Unicode decimal digit. Such a
    // digit can be part of a candidate, but then matches only a template holding the same
    // character.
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

QString firstCandidateInString(const QString &text)
{
    qsizetype first = 0;
    while (first < text.size() && !isNumberCharacter(text.at(first)))
        ++first;
    return candidateAt(text, first, text.size(), nullptr);
}

bool goodMatchForString(const QString &candidate, const QStringList &formats)
{
    // Blank template lines stay in the list as empty strings, which an empty candidate would
    // otherwise match.
    return !candidate.isEmpty() && formats.contains(normalised(candidate));
}

Hit firstMatchingNumber(const QString &text, const QStringList &formats, qsizetype start, qsizetype length)
{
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
        // The whole candidate is skipped, not one character: in "12 555-0199" the form "nn
        // nnn-nnnn" is refused and the inner number is not tried by itself. A candidate here
        // starts with a number character, so the step is at least 1.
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
        s = hit.position + hit.length;
    }
    return hits;
}

QString templateForExample(const QString &text)
{
    if (text.contains(QLatin1Char('\n')))
        return QString();
    QString example = text;
    const bool templateForm =
        std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter() && c != QLatin1Char('n'); });
    // The scan looks for digits, so "+nn nnnn" is first made "+00 0000". In a text with other
    // letters "n" is left alone, or the one in "Phone 555-0199" would start the number.
    if (templateForm)
        example.replace(QLatin1Char('n'), QLatin1Char('0'));
    const QString result = normalised(firstCandidateInString(example));
    // A lone "(" starts a candidate but holds no digit, so it yields no template.
    return result.contains(QLatin1Char('n')) ? result : QString();
}

QString bracketedPhoneNumber(const QString &text, const BracketSetting &setting)
{
    if (!setting.use || setting.marker.isEmpty())
        return QString();
    return bracketedPhoneNumberInString(text, setting.marker);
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
    // Covers a missing second marker (-1) as well as two adjacent ones: with marker "#", "#555#"
    // gives "555" and "##555#" gives nothing.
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
        // "555x12xx7" gives "555" and "12"; a leading "x" gives no pieces at all.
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
