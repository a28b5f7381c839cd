#include "FindTextMatcher.h"

#include "FindTextTables.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace {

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
    if (const char16_t *expansion = findtext::expansionOf(c)) {
        for (int i = 0; i < 3 && expansion[i]; ++i)
            out.append(QChar(expansion[i]));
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

// Whether the stored text can be searched as it is, its comparison form being
// it unit for unit: it is composed already, has no surrogate pairs (each code
// unit is then one character), and, when the case does not count, no character
// whose folding expands.
bool comparesAsStored(const QString &text, bool caseSensitive)
{
    const char16_t *p = QStringView(text).utf16();
    const qsizetype n = text.size();
    if (isAscii(p, n))
        return true;
    const quint8 *flags = findtext::unitFlagsTable();
    const quint8 refused = findtext::Surrogate | (caseSensitive ? 0 : findtext::ExpandsWhenFolded);
    quint8 seen = 0;
    for (qsizetype i = 0; i < n; ++i)
        seen |= flags[p[i]];
    if (seen & refused)
        return false;
    return !(seen & findtext::MayChangeWhenComposed) || composed(text) == text;
}

// Searches a stored text for a folded key, folding the text as it reads it. A
// first pass over blocks of the text looks only at where the key's first and
// last units could stand (every unit that folds to them), without an early
// exit, so that the compiler can vectorise it; the few places it lets through
// are compared in full.
class CaselessSearch {
public:
    explicit CaselessSearch(const FindTextMatcher::Caseless &key)
        : m_key(QStringView(key.key).utf16()), m_length(key.key.size()), m_folded(findtext::foldedUnitsTable()),
          f0(key.firstUnits[0]), f1(key.firstUnits[1]), f2(key.firstUnits[2]), f3(key.firstUnits[3]),
          l0(key.lastUnits[0]), l1(key.lastUnits[1]), l2(key.lastUnits[2]), l3(key.lastUnits[3])
    {
    }

    qsizetype indexOf(QStringView text, qsizetype from) const
    {
        const char16_t *p = text.utf16();
        const qsizetype lastStart = text.size() - m_length;
        qsizetype i = std::max<qsizetype>(from, 0);
        for (; i + kBlock - 1 <= lastStart; i += kBlock) {
            if (blockMayHold(p + i))
                for (int j = 0; j < kBlock; ++j)
                    if (holdsAt(p + i + j))
                        return i + j;
        }
        for (; i <= lastStart; ++i)
            if (holdsAt(p + i))
                return i;
        return -1;
    }

    // The last place at or before lastStart.
    qsizetype lastIndexOf(QStringView text, qsizetype lastStart) const
    {
        const char16_t *p = text.utf16();
        qsizetype i = std::min(lastStart, text.size() - m_length);
        for (; i - kBlock + 1 >= 0; i -= kBlock) {
            if (blockMayHold(p + i - kBlock + 1))
                for (int j = 0; j < kBlock; ++j)
                    if (holdsAt(p + i - j))
                        return i - j;
        }
        for (; i >= 0; --i)
            if (holdsAt(p + i))
                return i;
        return -1;
    }

private:
    static constexpr int kBlock = 16;

    unsigned mayStart(char16_t first, char16_t last) const
    {
        return unsigned((first == f0) | (first == f1) | (first == f2) | (first == f3)) &
               unsigned((last == l0) | (last == l1) | (last == l2) | (last == l3));
    }

    bool blockMayHold(const char16_t *at) const
    {
        const char16_t *ends = at + m_length - 1;
        unsigned any = 0;
        for (int j = 0; j < kBlock; ++j)
            any |= mayStart(at[j], ends[j]);
        return any;
    }

    bool holdsAt(const char16_t *at) const
    {
        if (!mayStart(at[0], at[m_length - 1]))
            return false;
        for (qsizetype k = 0; k < m_length; ++k)
            if (m_folded[at[k]] != m_key[k])
                return false;
        return true;
    }

    const char16_t *m_key;
    qsizetype m_length;
    const char16_t *m_folded;
    char16_t f0, f1, f2, f3, l0, l1, l2, l3;
};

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

// A text as a search reads it: the stored text itself when it is its own
// comparison form (folded as it is read), else its comparison form.
class Searched {
public:
    Searched(const QString &text, const FindTextMatcher::Caseless &search, bool caseSensitive)
        : m_text(text), m_search(search), m_stored(comparesAsStored(text, caseSensitive)),
          m_caseSensitive(caseSensitive)
    {
        if (!m_stored)
            m_keyed = keyedText(text, caseSensitive);
    }

    qsizetype indexOf(qsizetype from) const
    {
        if (!m_stored)
            return QStringView(m_keyed.key).indexOf(m_search.key, from, Qt::CaseSensitive);
        if (m_caseSensitive)
            return QStringView(m_text).indexOf(m_search.key, from, Qt::CaseSensitive);
        if (m_search.usable)
            return CaselessSearch(m_search).indexOf(m_text, from);
        return QStringView(m_text).indexOf(m_search.key, from, Qt::CaseInsensitive);
    }
    // The last place at or before lastStart (never negative: Qt counts those from the end).
    qsizetype lastIndexOf(qsizetype lastStart) const
    {
        if (!m_stored)
            return QStringView(m_keyed.key).lastIndexOf(m_search.key, lastStart, Qt::CaseSensitive);
        if (m_caseSensitive)
            return QStringView(m_text).lastIndexOf(m_search.key, lastStart, Qt::CaseSensitive);
        if (m_search.usable)
            return CaselessSearch(m_search).lastIndexOf(m_text, lastStart);
        return QStringView(m_text).lastIndexOf(m_search.key, lastStart, Qt::CaseInsensitive);
    }

    qsizetype keyPositionAtOrAfter(qsizetype stored) const
    {
        if (m_stored)
            return stored;
        return std::lower_bound(m_keyed.origin.begin(), m_keyed.origin.end(), stored) - m_keyed.origin.begin();
    }
    // The last unit edge at or before the stored position.
    qsizetype keyPositionAtOrBefore(qsizetype stored) const
    {
        if (m_stored)
            return stored;
        qsizetype edge = std::upper_bound(m_keyed.origin.begin(), m_keyed.origin.end(), stored) - m_keyed.origin.begin() - 1;
        while (edge > 0 && !m_keyed.starts[size_t(edge)])
            --edge;
        return edge;
    }
    // The stored range of a match in the key; nothing when it does not begin and end at unit edges.
    FindRange storedRange(qsizetype at, qsizetype length) const
    {
        if (m_stored)
            return {at, length};
        const size_t from = size_t(at);
        const size_t to = size_t(at + length);
        if (!m_keyed.starts[from] || !m_keyed.starts[to])
            return {};
        return {m_keyed.origin[from], m_keyed.origin[to] - m_keyed.origin[from]};
    }

private:
    const QString &m_text;
    const FindTextMatcher::Caseless &m_search;
    bool m_stored;
    bool m_caseSensitive;
    KeyedText m_keyed;
};

// The code units that fold to unit and may stand in a text searched as stored;
// false when there are more than the search looks for.
bool unitsFoldingTo(char16_t unit, std::array<char16_t, 4> &units)
{
    char16_t all[8];
    const int count = findtext::unitsFoldingTo(unit, all, 8);
    if (count > 8)
        return false;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (findtext::unitFlags(all[i]) & (findtext::Surrogate | findtext::ExpandsWhenFolded))
            continue;
        if (kept == int(units.size()))
            return false;
        units[size_t(kept++)] = all[i];
    }
    // A unit nothing folds to (a surrogate) stands for itself.
    if (kept == 0)
        units[size_t(kept++)] = unit;
    for (size_t i = size_t(kept); i < units.size(); ++i)
        units[i] = units[0];
    return true;
}

}  // namespace

FindTextMatcher::FindTextMatcher(const QString &searchString, bool caseSensitive) : m_caseSensitive(caseSensitive)
{
    m_search.key = comparisonForm(searchString, caseSensitive);
    if (!caseSensitive && !m_search.key.isEmpty())
        m_search.usable = unitsFoldingTo(m_search.key.front().unicode(), m_search.firstUnits) &&
                          unitsFoldingTo(m_search.key.back().unicode(), m_search.lastUnits);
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
    if (m_search.key.isEmpty() || from >= text.size())
        return {};
    const Searched searched(text, m_search, m_caseSensitive);
    qsizetype p = searched.keyPositionAtOrAfter(from);
    for (;;) {
        const qsizetype at = searched.indexOf(p);
        if (at < 0)
            return {};
        const FindRange range = searched.storedRange(at, m_search.key.size());
        if (range.isFound() && (!wholeWord || isWholeWord(text, range)))
            return range;
        p = at + 1;
    }
}

FindRange FindTextMatcher::lastOccurrence(const QString &text, qsizetype limit, bool wholeWord) const
{
    limit = std::min(limit, text.size());
    if (m_search.key.isEmpty() || limit <= 0)
        return {};
    const Searched searched(text, m_search, m_caseSensitive);
    for (qsizetype p = searched.keyPositionAtOrBefore(limit) - m_search.key.size(); p >= 0;) {
        const qsizetype at = searched.lastIndexOf(p);
        if (at < 0)
            return {};
        const FindRange range = searched.storedRange(at, m_search.key.size());
        if (range.isFound() && (!wholeWord || isWholeWord(text, range)))
            return range;
        p = at - 1;
    }
    return {};
}
