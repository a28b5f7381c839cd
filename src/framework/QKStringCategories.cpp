/*
 * Builds, formats, edits and examines strings through free functions that mostly stand alone.
 * Where an edit exists both in place and as a copy, one form does the work and the other wraps it,
 * so a change to the first reaches both. Several functions treat a null string as "not given" and
 * an empty one as a real value, while others test only for emptiness, so the two tests must not be
 * swapped. The one state that changes between calls is the random engine each thread keeps for
 * identifiers.
 */
#include "QKStringCategories.h"

#include "Strings.h"

#include <QRandomGenerator>

#include <array>
#include <limits>
#include <random>

namespace QKStringCategories {

namespace {

const QString kEmpty = QString(QLatin1String(""));

int orderOf(int comparison)
{
    return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0);
}

// These are tested by hand because isPunct(), used beside this in wordCount(), does not cover
// control characters or separators.
bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == QChar(0x0085) || c == QChar(0x2028)
        || c == QChar(0x2029);
}

}  // namespace

QString universallyUniqueIdentifier()
{
    // A random (version 4) UUID. The system's generator costs a microsecond or
    // more a call on some machines, which an import of a million records feels:
    // each thread draws from its own engine, seeded from the system's once.
    thread_local std::mt19937_64 engine = [] {
        std::array<quint32, 16> seed;
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    // Digits are read from the top four bits down, so bits 12 to 15 are the digit at index 12, the
    // first of the third group: it is always 4.
    const quint64 high = (engine() & ~quint64(0xF000)) | quint64(0x4000);  // the version
    // Clearing the top two bits and setting the highest leaves the first digit of the fourth group
    // as 8, 9, A or B.
    const quint64 low = (engine() & ~(quint64(0xC) << 60)) | (quint64(0x8) << 60);  // the variant
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    // The 36 units are 32 digits and 4 hyphens. The buffer starts uninitialized, so the calls
    // below must fill every place.
    QString text(36, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    int at = 0;
    // Writes count hex digits of bits, starting at digit from, counted from the top. For from 8
    // and count 4 the shifts are 28, 24, 20 and 16.
    const auto put = [&](quint64 bits, int from, int count) {
        for (int i = 0; i < count; ++i)
            out[at++] = digits[(bits >> (60 - 4 * (from + i))) & 0xF];
    };
    put(high, 0, 8);
    out[at++] = u'-';
    put(high, 8, 4);
    out[at++] = u'-';
    put(high, 12, 4);
    out[at++] = u'-';
    put(low, 0, 4);
    out[at++] = u'-';
    put(low, 4, 12);
    return text;
}

QString stringWithIntValueZeroSingluarPlural(int value, const QString &zero, const QString &singular,
                                             const QString &plural)
{
    // A null zero or singular text means none was given, and the value falls through to the
    // plural. An empty text is returned as it is.
    if (value == 0 && !zero.isNull())
        return zero;
    if (value == 1 && !singular.isNull())
        return singular;
    return plural;
}

QString stringWithSeconds(int seconds, const QString &minuteSingular, const QString &minutesPlural,
                          const QString &secondSingular, const QString &secondsPlural)
{
    // A unit is shown only when both its singular and its plural are given.
    const bool minuteWords = !minuteSingular.isNull() && !minutesPlural.isNull();
    const bool secondWords = !secondSingular.isNull() && !secondsPlural.isNull();
    QString minutesText;
    int rest = seconds;
    if (minuteWords) {
        // Division truncates toward zero, so both parts keep the sign: 125 gives 2 and 5, -125
        // gives -2 and -5.
        const int minutes = seconds / 60;
        rest = seconds - 60 * minutes;
        minutesText = Strings::stringWithFormat(
            QStringLiteral("%d %@"), minutes,
            stringWithIntValueZeroSingluarPlural(minutes, QString(), minuteSingular, minutesPlural));
    }
    // With minute words alone the remaining seconds are dropped, so 125 shows 2 minutes. With no
    // words at all the result is null.
    if (!secondWords)
        return minutesText;
    const QString secondsText = Strings::localizedFormat(
        QStringLiteral("%d %@"), QStringLiteral("Localizable"), rest,
        stringWithIntValueZeroSingluarPlural(rest, QString(), secondSingular, secondsPlural));
    // Without minute words every second is shown in seconds.
    if (!minuteWords || (seconds >= -59 && seconds <= 59))
        return secondsText;
    // A whole number of minutes shows no seconds part: 120 is minutes only, while 125 gets both
    // texts joined by a space.
    if (rest != 0)
        return Strings::stringWithFormat(QStringLiteral("%@ %@"), minutesText, secondsText);
    return minutesText;
}

QString stringWithIntValueMinLengthMaxLengthPaddedWithPadLeftUseEllipsis(int value, int minLength, int maxLength,
                                                                         QChar paddedWith, bool padLeft,
                                                                         bool useEllipsis)
{
    Q_UNUSED(maxLength)
    Q_UNUSED(useEllipsis)
    const QString text = QString::number(value);
    // A minimum of zero or less turns padding off, and a longer number is never cut. For example,
    // 42 padded on the left with '0' to 5 becomes 00042.
    if (minLength <= 0 || text.size() >= minLength)
        return text;
    const QString padding(minLength - text.size(), paddedWith);
    return padLeft ? padding + text : text + padding;
}

QString stringWithLeadingZeroesForIntValueDigits(int value, int digits)
{
    // Ten digits hold any int, and the rightmost ones are kept: 7 with 3 digits gives 007, and
    // 1234 with 3 gives 234. Asking for more than ten adds no further zeroes.
    return right(QString::asprintf("%.10d", value), digits);
}

QString stringAsBytesWithInt(qint64 bytes)
{
    const QString table = QStringLiteral("Shared");
    const float size = float(bytes);
    if (bytes == 0)
        return localizedString(QStringLiteral("Zero KB"), table);
    // The test uses the rounded float, so 1073741823, which rounds up to 1073741824, is already
    // shown in GB.
    if (size >= 1073741824.0f)
        return Strings::localizedFormat(QStringLiteral("%.1f GB"), table, size * (1.0f / 1073741824.0f));
    // Negative sizes also end up here, whatever their magnitude, and are clamped so that the
    // conversion to int cannot overflow.
    if (bytes < 1024) {
        const int small = bytes < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min() : int(bytes);
        return Strings::localizedFormat(QStringLiteral("%d bytes"), table, small);
    }
    if (bytes < 1048576)
        return Strings::localizedFormat(QStringLiteral("%.1f KB"), table, size * (1.0f / 1024.0f));
    return Strings::localizedFormat(QStringLiteral("%.1f MB"), table, size * (1.0f / 1048576.0f));
}

QString stringWithPrefixKeywordSuffixOr(const QString &prefix, const QString &keyword, const QString &suffix,
                                        const QString &alternative)
{
    // Null is the answer only when both are null. An empty keyword with no alternative still
    // yields a string.
    if (keyword.isNull() && alternative.isNull())
        return QString();
    QString result = kEmpty;
    appendPrefixKeywordSuffixOr(result, prefix, keyword, suffix, alternative);
    return result;
}

QString or_(const QString &string, const QString &argument)
{
    // Only null counts as absent: an empty argument replaces the string.
    return argument.isNull() ? string : argument;
}

bool containsString(const QString &string, const QString &argument)
{
    // QString::contains() finds an empty text in every string; here an empty argument is never
    // contained.
    return !argument.isEmpty() && string.contains(argument);
}

int caseAndSpaceInsensitiveCompare(const QString &string, const QString &other)
{
    // Canonically equivalent texts (composed or decomposed accents) compare equal.
    QString a = string.normalized(QString::NormalizationForm_C);
    QString b = other.normalized(QString::NormalizationForm_C);
    // Only the plain space is removed, wherever it stands, so "New York" equals "newyork"; tabs
    // still count.
    a.remove(QLatin1Char(' '));
    b.remove(QLatin1Char(' '));
    return orderOf(QString::compare(a, b, Qt::CaseInsensitive));
}

QString stringByRemovingQuotesAndSpaces(const QString &string)
{
    QString result;
    result.reserve(string.size());
    bool insideQuotes = false;
    for (QChar c : string) {
        // Quotes are dropped and only toggle the state. Spaces outside them stay, those inside
        // become a marker: a "b c" d gives a b&SP&c d. An unclosed quote lasts to the end.
        if (c == u'"')
            insideQuotes = !insideQuotes;
        else if (c == u' ' && insideQuotes)
            result += QLatin1String("&SP&");
        else
            result += c;
    }
    return result;
}

QString stringByReplacingAllOccurrencesOfWith(const QString &string, const QString &target,
                                              const QString &replacement)
{
    QString result = string;
    replaceAllOccurrencesOfWith(result, target, replacement);
    return result;
}

void replaceAllOccurrencesOfWith(QString &string, const QString &target, const QString &replacement)
{
    if (target.isEmpty())
        return;
    // One pass only, since each replacement would bring the target back and repeated searching
    // would never finish, as with "a" replaced by "aa".
    if (replacement.contains(target)) {
        string.replace(target, replacement);
        return;
    }
    // Looking again from the start finds nothing before the replaced text that was
    // not there already, so the search resumes where a new occurrence can begin.
    // A rewrite that never settles is stopped once it has done far more work than
    // any text could need.
    const qsizetype limit = 16 * (string.size() + 1) + 1000000;
    qsizetype from = 0;
    // Repeats until no target is left, including ones formed by earlier replacements: four spaces,
    // with two replaced by one, shrink to a single space. At the limit the text is left as it
    // stands.
    for (qsizetype done = 0; done < limit; ++done) {
        const qsizetype at = string.indexOf(target, from);
        if (at < 0)
            return;
        string.replace(at, target.size(), replacement);
        // A new occurrence must overlap the replaced place, so it starts at most target.size() - 1
        // units earlier. Removing "ab" from "aabb" at 1 resumes at 0 and finds the "ab" just
        // formed.
        from = qMax<qsizetype>(0, at - target.size() + 1);
    }
}

QString stringByDeletingLeadingSpacesTrailingSpaces(const QString &string, bool leading, bool trailing)
{
    qsizetype start = 0;
    qsizetype end = string.size();
    if (leading) {
        while (start < end && string.at(start) == u' ')
            ++start;
    }
    if (trailing) {
        // The bound start matters for a text of spaces only: the leading pass has already moved
        // start to end.
        while (end > start && string.at(end - 1) == u' ')
            --end;
    }
    if (start == 0 && end == string.size())
        return string;
    return string.mid(start, end - start);
}

void deleteLeadingSpacesTrailingSpaces(QString &string, bool leading, bool trailing)
{
    string = stringByDeletingLeadingSpacesTrailingSpaces(string, leading, trailing);
}

void appendStringOr(QString &string, const QString &first, const QString &second)
{
    if (!first.isEmpty())
        string += first;
    else if (!second.isEmpty())
        string += second;
}

void appendPrefixKeywordSuffixOr(QString &string, const QString &prefix, const QString &keyword,
                                 const QString &suffix, const QString &alternative)
{
    // Prefix and suffix go only with a keyword; the alternative is appended bare.
    if (!keyword.isEmpty()) {
        if (!prefix.isEmpty())
            string += prefix;
        string += keyword;
        if (!suffix.isEmpty())
            string += suffix;
    } else if (!alternative.isEmpty()) {
        string += alternative;
    }
}

qsizetype wordCount(const QString &string)
{
    qsizetype count = 0;
    qsizetype i = 0;
    const qsizetype size = string.size();
    while (i < size) {
        while (i < size) {
            const QChar c = string.at(i);
            // Punctuation is skipped only before a word, so a lone dash is no word, while
            // "one-two" counts once because a space or tab ends it.
            if (c == u' ' || c == u'\t' || isLineBreak(c) || c.isPunct())
                ++i;
            else
                break;
        }
        if (i >= size)
            break;
        while (i < size && string.at(i) != u' ' && string.at(i) != u'\t')
            ++i;
        ++count;
    }
    return count;
}

plist::DictionaryPtr dictionaryWithVersionComponents(const QString &string)
{
    auto result = plist::Dictionary::make();
    result->insert(QStringLiteral("Version"), string);
    qsizetype letter = -1;
    for (qsizetype i = 0; i < string.size(); ++i) {
        if (string.at(i).isLetter()) {
            letter = i;
            break;
        }
    }
    // Everything before the first letter is the numeric part. "1.2.3b4" gives General 1.2.3, Major
    // 1, Minor 2, Bug 3, Kind b and Stage 4.
    const QString general = letter >= 0 ? string.left(letter) : string;
    result->insert(QStringLiteral("General"), general);
    result->insert(QStringLiteral("IsGeneral"), letter < 0);
    const QStringList pieces = general.split(QLatin1Char('.'));
    const QString names[] = {QStringLiteral("Major"), QStringLiteral("Minor"), QStringLiteral("Bug")};
    // Missing pieces get no key, so "1.2" has no Bug, and pieces after the third appear only in
    // General.
    for (qsizetype i = 0; i < 3 && i < pieces.size(); ++i)
        result->insert(names[i], pieces.at(i));
    if (letter >= 0) {
        result->insert(QStringLiteral("Kind"), string.mid(letter, 1));
        const QString stage = string.mid(letter + 1);
        if (!stage.isEmpty())
            result->insert(QStringLiteral("Stage"), stage);
    }
    return result;
}

QString left(const QString &string, qsizetype n)
{
    if (n < 0)
        return kEmpty;
    return n >= string.size() ? string : string.left(n);
}

QString right(const QString &string, qsizetype n)
{
    if (n < 0)
        return kEmpty;
    return n >= string.size() ? string : string.right(n);
}

QString fromLength(const QString &string, qsizetype i, qsizetype n)
{
    // A negative start moves to 0 without shortening n: start -1 with length 2 on "abc" gives
    // "ab".
    if (i < 0)
        i = 0;
    if (i >= string.size() || n <= 0)
        return kEmpty;
    return string.mid(i, qMin(n, string.size() - i));
}

QString fromTo(const QString &string, qsizetype i, qsizetype j)
{
    if (j < i)
        return kEmpty;
    // Both ends are included, hence the + 1: 1 to 3 of "abcdef" is "bcd". An end past the text is
    // cut by fromLength().
    return fromLength(string, i, j - i + 1);
}

QString reverse(const QString &string)
{
    QString result;
    result.resize(string.size());
    for (qsizetype i = 0, n = string.size(); i < n; ++i)
        result[n - 1 - i] = string.at(i);
    return result;
}

}  // namespace QKStringCategories
