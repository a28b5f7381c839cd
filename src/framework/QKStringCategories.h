#pragma once

// Small string operations used across the application. Each one is a free
// function of the namespace named for its group; the string an operation works
// on comes first. A null QString stands for "nothing", both for an argument
// that is not given and for a result that is nothing; an empty string is a
// given, empty text.
//
// Addresses and paths: QKInternetStringCategories.h, QKFilePathStringCategories.h.
// Points and length-prefixed byte strings: QKPropertyListStringCategories.h,
// QKPascalStringCategories.h.

#include "plist/Value.h"

#include <QChar>
#include <QString>

namespace QKStringCategories {

// Building.

// A new UUID as 36 upper-case hexadecimal digits in groups 8-4-4-4-12 joined by
// "-": the form of every record, field and Sync identifier.
QString universallyUniqueIdentifier();
// The zero word for 0 (when given), the singular word for 1 (when given),
// otherwise the plural word.
QString stringWithIntValueZeroSingluarPlural(int value, const QString &zero, const QString &singular,
                                             const QString &plural);
// A duration in words ("1 minute 30 seconds"). Words not given leave out their
// part; nothing when there is no part to show.
QString stringWithSeconds(int seconds, const QString &minuteSingular, const QString &minutesPlural,
                          const QString &secondSingular, const QString &secondsPlural);
// The number in decimal, padded with the character on the left (padLeft) or the
// right up to minLength characters. maxLength and useEllipsis are accepted and not applied.
QString stringWithIntValueMinLengthMaxLengthPaddedWithPadLeftUseEllipsis(int value, int minLength, int maxLength,
                                                                         QChar paddedWith, bool padLeft,
                                                                         bool useEllipsis);
// The number as ten digits with leading zeros, then its last `digits` characters.
QString stringWithLeadingZeroesForIntValueDigits(int value, int digits);
// A size in words: "Zero KB", "%d bytes", "%.1f KB", "%.1f MB", "%.1f GB" (the
// formats come from the "Shared" string table).
QString stringAsBytesWithInt(qint64 bytes);
// Nothing when neither the keyword nor the alternative is given; otherwise an
// empty string filled by appendPrefixKeywordSuffixOr().
QString stringWithPrefixKeywordSuffixOr(const QString &prefix, const QString &keyword, const QString &suffix,
                                        const QString &alternative);
// The argument when given, otherwise the string itself.
QString or_(const QString &string, const QString &argument);

// Comparing and editing.

// YES when the argument occurs in the string; an empty argument never occurs.
bool containsString(const QString &string, const QString &argument);
// The order (-1, 0, 1) of the two texts without their spaces, ignoring case.
int caseAndSpaceInsensitiveCompare(const QString &string, const QString &other);
// Double quotes removed; a space inside quotes becomes "&SP&".
QString stringByRemovingQuotesAndSpaces(const QString &string);
// Every occurrence replaced, looking again from the start after each replacement
// (so "aa" -> "a" turns "aaaa" into "a"). A replacement that contains the
// searched text is done in one pass from left to right instead.
QString stringByReplacingAllOccurrencesOfWith(const QString &string, const QString &target,
                                              const QString &replacement);
void replaceAllOccurrencesOfWith(QString &string, const QString &target, const QString &replacement);
// Spaces (U+0020 only) removed from the start and/or the end.
QString stringByDeletingLeadingSpacesTrailingSpaces(const QString &string, bool leading, bool trailing);
void deleteLeadingSpacesTrailingSpaces(QString &string, bool leading, bool trailing);
// Appends the first text when not empty, else the second when not empty.
void appendStringOr(QString &string, const QString &first, const QString &second);
// With a keyword that is not empty: the prefix (when not empty), the keyword and
// the suffix (when not empty); otherwise the alternative (when not empty).
void appendPrefixKeywordSuffixOr(QString &string, const QString &prefix, const QString &keyword,
                                 const QString &suffix, const QString &alternative);
// Words: before each word, spaces, tabs, line breaks and punctuation are
// skipped; a word runs up to the next space or tab.
qsizetype wordCount(const QString &string);
// The parts of a version text such as "5.3.1b2": "Version", "General",
// "IsGeneral" and, where present, "Major", "Minor", "Bug", "Kind", "Stage".
plist::DictionaryPtr dictionaryWithVersionComponents(const QString &string);

// Slicing, in UTF-16 units.

// The first n units; the whole text when it is not longer; "" for n below 0.
QString left(const QString &string, qsizetype n);
// The last n units; the whole text when it is not longer; "" for n below 0.
QString right(const QString &string, qsizetype n);
// From index i, at most n units; "" when i is at or past the end.
QString fromLength(const QString &string, qsizetype i, qsizetype n);
// Units i to j inclusive; "" when j < i.
QString fromTo(const QString &string, qsizetype i, qsizetype j);
// The units in reverse order.
QString reverse(const QString &string);

}  // namespace QKStringCategories
