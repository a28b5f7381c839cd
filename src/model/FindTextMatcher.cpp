#include "FindTextMatcher.h"

#include <QChar>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The foldings that turn one character into several (full case folding adds
// them to the one-to-one folding that QChar::toCaseFolded gives). All of them
// start from and give characters of the Basic Multilingual Plane.
struct Expansion {
    char16_t from;
    char16_t to[3];  // 0 pads
};

constexpr Expansion kExpansions[] = {
    {0x00DF, {0x0073, 0x0073, 0x0000}},
    {0x0130, {0x0069, 0x0307, 0x0000}},
    {0x0149, {0x02BC, 0x006E, 0x0000}},
    {0x01F0, {0x006A, 0x030C, 0x0000}},
    {0x0390, {0x03B9, 0x0308, 0x0301}},
    {0x03B0, {0x03C5, 0x0308, 0x0301}},
    {0x0587, {0x0565, 0x0582, 0x0000}},
    {0x1E96, {0x0068, 0x0331, 0x0000}},
    {0x1E97, {0x0074, 0x0308, 0x0000}},
    {0x1E98, {0x0077, 0x030A, 0x0000}},
    {0x1E99, {0x0079, 0x030A, 0x0000}},
    {0x1E9A, {0x0061, 0x02BE, 0x0000}},
    {0x1E9E, {0x0073, 0x0073, 0x0000}},
    {0x1F50, {0x03C5, 0x0313, 0x0000}},
    {0x1F52, {0x03C5, 0x0313, 0x0300}},
    {0x1F54, {0x03C5, 0x0313, 0x0301}},
    {0x1F56, {0x03C5, 0x0313, 0x0342}},
    {0x1F80, {0x1F00, 0x03B9, 0x0000}},
    {0x1F81, {0x1F01, 0x03B9, 0x0000}},
    {0x1F82, {0x1F02, 0x03B9, 0x0000}},
    {0x1F83, {0x1F03, 0x03B9, 0x0000}},
    {0x1F84, {0x1F04, 0x03B9, 0x0000}},
    {0x1F85, {0x1F05, 0x03B9, 0x0000}},
    {0x1F86, {0x1F06, 0x03B9, 0x0000}},
    {0x1F87, {0x1F07, 0x03B9, 0x0000}},
    {0x1F88, {0x1F00, 0x03B9, 0x0000}},
    {0x1F89, {0x1F01, 0x03B9, 0x0000}},
    {0x1F8A, {0x1F02, 0x03B9, 0x0000}},
    {0x1F8B, {0x1F03, 0x03B9, 0x0000}},
    {0x1F8C, {0x1F04, 0x03B9, 0x0000}},
    {0x1F8D, {0x1F05, 0x03B9, 0x0000}},
    {0x1F8E, {0x1F06, 0x03B9, 0x0000}},
    {0x1F8F, {0x1F07, 0x03B9, 0x0000}},
    {0x1F90, {0x1F20, 0x03B9, 0x0000}},
    {0x1F91, {0x1F21, 0x03B9, 0x0000}},
    {0x1F92, {0x1F22, 0x03B9, 0x0000}},
    {0x1F93, {0x1F23, 0x03B9, 0x0000}},
    {0x1F94, {0x1F24, 0x03B9, 0x0000}},
    {0x1F95, {0x1F25, 0x03B9, 0x0000}},
    {0x1F96, {0x1F26, 0x03B9, 0x0000}},
    {0x1F97, {0x1F27, 0x03B9, 0x0000}},
    {0x1F98, {0x1F20, 0x03B9, 0x0000}},
    {0x1F99, {0x1F21, 0x03B9, 0x0000}},
    {0x1F9A, {0x1F22, 0x03B9, 0x0000}},
    {0x1F9B, {0x1F23, 0x03B9, 0x0000}},
    {0x1F9C, {0x1F24, 0x03B9, 0x0000}},
    {0x1F9D, {0x1F25, 0x03B9, 0x0000}},
    {0x1F9E, {0x1F26, 0x03B9, 0x0000}},
    {0x1F9F, {0x1F27, 0x03B9, 0x0000}},
    {0x1FA0, {0x1F60, 0x03B9, 0x0000}},
    {0x1FA1, {0x1F61, 0x03B9, 0x0000}},
    {0x1FA2, {0x1F62, 0x03B9, 0x0000}},
    {0x1FA3, {0x1F63, 0x03B9, 0x0000}},
    {0x1FA4, {0x1F64, 0x03B9, 0x0000}},
    {0x1FA5, {0x1F65, 0x03B9, 0x0000}},
    {0x1FA6, {0x1F66, 0x03B9, 0x0000}},
    {0x1FA7, {0x1F67, 0x03B9, 0x0000}},
    {0x1FA8, {0x1F60, 0x03B9, 0x0000}},
    {0x1FA9, {0x1F61, 0x03B9, 0x0000}},
    {0x1FAA, {0x1F62, 0x03B9, 0x0000}},
    {0x1FAB, {0x1F63, 0x03B9, 0x0000}},
    {0x1FAC, {0x1F64, 0x03B9, 0x0000}},
    {0x1FAD, {0x1F65, 0x03B9, 0x0000}},
    {0x1FAE, {0x1F66, 0x03B9, 0x0000}},
    {0x1FAF, {0x1F67, 0x03B9, 0x0000}},
    {0x1FB2, {0x1F70, 0x03B9, 0x0000}},
    {0x1FB3, {0x03B1, 0x03B9, 0x0000}},
    {0x1FB4, {0x03AC, 0x03B9, 0x0000}},
    {0x1FB6, {0x03B1, 0x0342, 0x0000}},
    {0x1FB7, {0x03B1, 0x0342, 0x03B9}},
    {0x1FBC, {0x03B1, 0x03B9, 0x0000}},
    {0x1FC2, {0x1F74, 0x03B9, 0x0000}},
    {0x1FC3, {0x03B7, 0x03B9, 0x0000}},
    {0x1FC4, {0x03AE, 0x03B9, 0x0000}},
    {0x1FC6, {0x03B7, 0x0342, 0x0000}},
    {0x1FC7, {0x03B7, 0x0342, 0x03B9}},
    {0x1FCC, {0x03B7, 0x03B9, 0x0000}},
    {0x1FD2, {0x03B9, 0x0308, 0x0300}},
    {0x1FD3, {0x03B9, 0x0308, 0x0301}},
    {0x1FD6, {0x03B9, 0x0342, 0x0000}},
    {0x1FD7, {0x03B9, 0x0308, 0x0342}},
    {0x1FE2, {0x03C5, 0x0308, 0x0300}},
    {0x1FE3, {0x03C5, 0x0308, 0x0301}},
    {0x1FE4, {0x03C1, 0x0313, 0x0000}},
    {0x1FE6, {0x03C5, 0x0342, 0x0000}},
    {0x1FE7, {0x03C5, 0x0308, 0x0342}},
    {0x1FF2, {0x1F7C, 0x03B9, 0x0000}},
    {0x1FF3, {0x03C9, 0x03B9, 0x0000}},
    {0x1FF4, {0x03CE, 0x03B9, 0x0000}},
    {0x1FF6, {0x03C9, 0x0342, 0x0000}},
    {0x1FF7, {0x03C9, 0x0342, 0x03B9}},
    {0x1FFC, {0x03C9, 0x03B9, 0x0000}},
    {0xFB00, {0x0066, 0x0066, 0x0000}},
    {0xFB01, {0x0066, 0x0069, 0x0000}},
    {0xFB02, {0x0066, 0x006C, 0x0000}},
    {0xFB03, {0x0066, 0x0066, 0x0069}},
    {0xFB04, {0x0066, 0x0066, 0x006C}},
    {0xFB05, {0x0073, 0x0074, 0x0000}},
    {0xFB06, {0x0073, 0x0074, 0x0000}},
    {0xFB13, {0x0574, 0x0576, 0x0000}},
    {0xFB14, {0x0574, 0x0565, 0x0000}},
    {0xFB15, {0x0574, 0x056B, 0x0000}},
    {0xFB16, {0x057E, 0x0576, 0x0000}},
    {0xFB17, {0x0574, 0x056D, 0x0000}},
};

const Expansion *expansionOf(char32_t c)
{
    if (c < 0xDF || c > 0xFB17)
        return nullptr;
    const auto found = std::lower_bound(std::begin(kExpansions), std::end(kExpansions), c,
                                        [](const Expansion &e, char32_t value) { return e.from < value; });
    return found != std::end(kExpansions) && found->from == c ? found : nullptr;
}

void appendCodePoint(QString &out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

void appendFolded(QString &out, char32_t c)
{
    if (const Expansion *e = expansionOf(c)) {
        for (char16_t unit : e->to)
            if (unit)
                out.append(QChar(unit));
        return;
    }
    appendCodePoint(out, QChar::toCaseFolded(c));
}

// The code point at i and how many code units it takes.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype *length)
{
    const char16_t unit = text.utf16()[i];
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text.utf16()[i + 1])) {
        *length = 2;
        return QChar::surrogateToUcs4(unit, text.utf16()[i + 1]);
    }
    *length = 1;
    return unit;
}

QString composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool isAscii(const char16_t *p, qsizetype n)
{
    qsizetype i = 0;
    // In blocks without an early exit, so that the compiler can vectorise the test.
    for (; i + 32 <= n; i += 32) {
        char16_t seen = 0;
        for (int j = 0; j < 32; ++j)
            seen |= p[i + j];
        if (seen >= 0x80)
            return false;
    }
    for (; i < n; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

// Whether Qt's own search over the stored text gives the answer the comparison
// form would: the text is composed already, has no surrogate pairs (each code
// unit is then one character), and, when the case does not count, no character
// whose folding expands (Qt folds one unit to one unit).
bool comparesAsStored(const QString &text, bool caseSensitive)
{
    const char16_t *p = QStringView(text).utf16();
    const qsizetype n = text.size();
    if (isAscii(p, n))
        return true;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = p[i];
        if (unit < 0x80)
            continue;
        if (QChar::isSurrogate(unit) || (!caseSensitive && expansionOf(unit)))
            return false;
    }
    // A composed text comes back shared, without a copy.
    const QString c = composed(text);
    return c.constData() == text.constData() || c == text;
}

// A text in its comparison form, with where each unit of that form came from.
// A unit of the stored text is one character, or a run that composition joins
// ("e" and a combining acute become one "é"); a match must begin and end at
// the edges of such units.
struct KeyedText {
    QString key;
    std::vector<qsizetype> origin;  // per key unit, and one past the end: where its stored unit starts
    std::vector<char> starts;       // per key unit, and one past the end: a stored unit begins here

    void append(const QString &piece, qsizetype from, bool caseSensitive)
    {
        const qsizetype before = key.size();
        for (qsizetype i = 0; i < piece.size();) {
            qsizetype length = 1;
            const char32_t c = codePointAt(piece, i, &length);
            if (caseSensitive)
                appendCodePoint(key, c);
            else
                appendFolded(key, c);
            i += length;
        }
        for (qsizetype i = before; i < key.size(); ++i) {
            origin.push_back(from);
            starts.push_back(i == before);
        }
    }
};

// A run of non-starters and what composes with its neighbours stays together;
// the runs of a composed run of text are its characters.
void appendNotComposed(KeyedText &keyed, const QString &text, qsizetype from, qsizetype to, bool caseSensitive)
{
    struct Piece {
        qsizetype start, end;
    };
    std::vector<Piece> pieces;
    for (qsizetype i = from; i < to;) {
        qsizetype length = 1;
        const char32_t c = codePointAt(text, i, &length);
        if (pieces.empty() || QChar::combiningClass(c) == 0)
            pieces.push_back({i, i + length});
        else
            pieces.back().end = i + length;
        i += length;
    }
    QString current;
    qsizetype currentStart = from;
    for (const Piece &piece : pieces) {
        const QString next = text.mid(piece.start, piece.end - piece.start);
        if (current.isEmpty()) {
            current = next;
            currentStart = piece.start;
        } else if (composed(current + next) == composed(current) + composed(next)) {
            keyed.append(composed(current), currentStart, caseSensitive);
            current = next;
            currentStart = piece.start;
        } else {
            current += next;
        }
    }
    if (!current.isEmpty())
        keyed.append(composed(current), currentStart, caseSensitive);
}

KeyedText keyedText(const QString &text, bool caseSensitive)
{
    KeyedText keyed;
    const qsizetype n = text.size();
    keyed.key.reserve(n + n / 8);
    keyed.origin.reserve(size_t(n + 1));
    keyed.starts.reserve(size_t(n + 1));
    const char16_t *p = QStringView(text).utf16();
    // Composition never reaches across an ASCII character (it never joins what
    // comes before it), so the text is composed run by run: an ASCII character
    // with the non-ASCII ones after it.
    for (qsizetype i = 0; i < n;) {
        qsizetype j = i + 1;
        while (j < n && p[j] >= 0x80)
            ++j;
        if (j == i + 1 && p[i] < 0x80) {
            const char16_t unit = p[i];
            keyed.key.append(QChar(!caseSensitive && unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit));
            keyed.origin.push_back(i);
            keyed.starts.push_back(1);
        } else {
            const QString run = text.mid(i, j - i);
            if (composed(run) == run) {
                for (qsizetype k = i; k < j;) {
                    qsizetype length = 1;
                    codePointAt(text, k, &length);
                    keyed.append(text.mid(k, length), k, caseSensitive);
                    k += length;
                }
            } else {
                appendNotComposed(keyed, text, i, j, caseSensitive);
            }
        }
        i = j;
    }
    keyed.origin.push_back(n);
    keyed.starts.push_back(1);
    return keyed;
}

}  // namespace

FindTextMatcher::FindTextMatcher(const QString &searchString, bool caseSensitive)
    : m_key(comparisonForm(searchString, caseSensitive)), m_caseSensitive(caseSensitive)
{
}

QString FindTextMatcher::comparisonForm(const QString &text, bool caseSensitive)
{
    const QString c = composed(text);
    if (caseSensitive)
        return c;
    QString folded;
    folded.reserve(c.size());
    for (qsizetype i = 0; i < c.size();) {
        qsizetype length = 1;
        appendFolded(folded, codePointAt(c, i, &length));
        i += length;
    }
    return folded;
}

bool FindTextMatcher::isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

bool FindTextMatcher::isWholeWord(QStringView text, FindRange range)
{
    if (range.location > 0 && isWordCharacter(text.at(range.location - 1)))
        return false;
    return range.end() >= text.size() || !isWordCharacter(text.at(range.end()));
}

FindRange FindTextMatcher::firstOccurrence(const QString &text, qsizetype from, bool wholeWord) const
{
    from = std::max<qsizetype>(from, 0);
    if (m_key.isEmpty() || from >= text.size())
        return {};
    if (comparesAsStored(text, m_caseSensitive)) {
        const QStringView view(text);
        const Qt::CaseSensitivity mode = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (qsizetype p = from;;) {
            const qsizetype at = view.indexOf(m_key, p, mode);
            if (at < 0)
                return {};
            const FindRange range{at, m_key.size()};
            if (!wholeWord || isWholeWord(view, range))
                return range;
            p = at + 1;
        }
    }
    const KeyedText keyed = keyedText(text, m_caseSensitive);
    const QStringView key(keyed.key);
    qsizetype p = std::lower_bound(keyed.origin.begin(), keyed.origin.end(), from) - keyed.origin.begin();
    for (;;) {
        const qsizetype at = key.indexOf(m_key, p, Qt::CaseSensitive);
        if (at < 0)
            return {};
        const qsizetype end = at + m_key.size();
        if (keyed.starts[size_t(at)] && keyed.starts[size_t(end)]) {
            const FindRange range{keyed.origin[size_t(at)], keyed.origin[size_t(end)] - keyed.origin[size_t(at)]};
            if (!wholeWord || isWholeWord(text, range))
                return range;
        }
        p = at + 1;
    }
}

FindRange FindTextMatcher::lastOccurrence(const QString &text, qsizetype limit, bool wholeWord) const
{
    limit = std::min(limit, text.size());
    if (m_key.isEmpty() || limit <= 0)
        return {};
    if (comparesAsStored(text, m_caseSensitive)) {
        const QStringView view(text);
        const Qt::CaseSensitivity mode = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // A negative start would count from the end: the loop stops before it.
        for (qsizetype p = limit - m_key.size(); p >= 0;) {
            const qsizetype at = view.lastIndexOf(m_key, p, mode);
            if (at < 0)
                return {};
            const FindRange range{at, m_key.size()};
            if (!wholeWord || isWholeWord(view, range))
                return range;
            p = at - 1;
        }
        return {};
    }
    const KeyedText keyed = keyedText(text, m_caseSensitive);
    const QStringView key(keyed.key);
    // The last unit edge at or before the limit.
    qsizetype edge = std::upper_bound(keyed.origin.begin(), keyed.origin.end(), limit) - keyed.origin.begin() - 1;
    while (edge > 0 && !keyed.starts[size_t(edge)])
        --edge;
    for (qsizetype p = edge - m_key.size(); p >= 0;) {
        const qsizetype at = key.lastIndexOf(m_key, p, Qt::CaseSensitive);
        if (at < 0)
            return {};
        const qsizetype end = at + m_key.size();
        if (keyed.starts[size_t(at)] && keyed.starts[size_t(end)]) {
            const FindRange range{keyed.origin[size_t(at)], keyed.origin[size_t(end)] - keyed.origin[size_t(at)]};
            if (!wholeWord || isWholeWord(text, range))
                return range;
        }
        p = at - 1;
    }
    return {};
}
