#pragma once

// How the find box, its Select mode and the searches compare a search string
// with a text. Both are taken in their composed form (NFC), so a decomposed
// "é" in a text matches a typed one; without case, both are fully case folded,
// so "STRASSE" matches "Straße" and "ﬁ" matches "fi". An occurrence always
// covers whole characters of the text as it is stored (never half of an "ß"
// or of a composed letter), and it is reported in the stored text's positions.
//
// A matcher is made once per search string and only reads afterwards, so
// threads may share one. An empty search string never matches.

#include <QString>
#include <QStringView>

#include <array>

struct FindRange {
    qsizetype location = -1;
    qsizetype length = 0;
    bool isFound() const { return location >= 0; }
    qsizetype end() const { return location + length; }
    bool operator==(const FindRange &other) const = default;
};

class FindTextMatcher {
public:
    // Matches nothing.
    FindTextMatcher() = default;
    FindTextMatcher(const QString &searchString, bool caseSensitive);

    bool matchesNothing() const { return m_search.key.isEmpty(); }
    bool caseSensitive() const { return m_caseSensitive; }

    // The first occurrence that starts at or after from. With wholeWord, the
    // first one that is a whole word: after a candidate that is not, the search
    // goes on from the next position, so overlapping whole words are found and
    // long texts are read once.
    FindRange firstOccurrence(const QString &text, qsizetype from = 0, bool wholeWord = false) const;
    // The last occurrence that ends at or before limit (the whole text when
    // limit is at or past its end). With wholeWord, the last whole word: after a
    // candidate that is not, only occurrences starting before it are looked at.
    FindRange lastOccurrence(const QString &text, qsizetype limit, bool wholeWord = false) const;
    bool occursIn(const QString &text) const { return firstOccurrence(text).isFound(); }

    // A whole word has none of these (letters, marks, digits; per UTF-16 code
    // unit) right before or after it.
    static bool isWordCharacter(QChar c);
    static bool isWholeWord(QStringView text, FindRange range);

    // The form a text is compared in: composed, and folded when the case does not count.
    static QString comparisonForm(const QString &text, bool caseSensitive);

    // The search string's comparison form, and for a search without case the
    // code units that fold to its first and last unit.
    struct Caseless {
        QString key;
        std::array<char16_t, 4> firstUnits{};
        std::array<char16_t, 4> lastUnits{};
        bool usable = false;
    };

private:
    Caseless m_search;
    bool m_caseSensitive = false;
};
