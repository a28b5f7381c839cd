// How the searches compare a search string with a text: composed forms, full
// case folding, whole words, and occurrences that always cover whole
// characters of the stored text.

#include "FindTextMatcher.h"
#include "TestSupport.h"

#include <QTest>

#include <random>

namespace {

// Puts a range into one text so that a single column can state a hit and a miss alike: location 2
// with length 3 gives "2,3", and a range that was not found gives "none" whatever its numbers are.
QString shown(FindRange range)
{
    return range.isFound() ? QStringLiteral("%1,%2").arg(range.location).arg(range.length) : QStringLiteral("none");
}

}  // namespace

// The table in occurrences_data states exact ranges for chosen texts, and the tests after it cover
// what a table cannot: the cost on a long text, agreement with Qt on random texts, and the
// comparison form by itself. Locations and lengths count UTF-16 units of the stored text, not of
// its folded or composed form.
class TestFindTextMatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row is one search. The option and search columns are small texts that occurrences() takes
    // apart, so a new row must keep to the words described beside the columns.
    void occurrences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("options");  // "case" case-sensitive, "word" whole words
        QTest::addColumn<QString>("search");   // "first N": from N; "last N": ending at or before N
        QTest::addColumn<QString>("expected"); // "location,length" or "none"

        // Six UTF-16 units that fold to the seven letters of "strasse". It serves as the text in
        // some rows and as the term in another, so the length of a hit shows which side was
        // measured.
        const QString sharpS = QStringLiteral("Stra\u00dfe");
        QTest::newRow("the first occurrence") << "a cat and a cat" << "cat" << "" << "first 0" << "2,3";
        QTest::newRow("the first from a later start") << "a cat and a cat" << "cat" << "" << "first 3" << "12,3";
        QTest::newRow("nothing after the last") << "a cat and a cat" << "cat" << "" << "first 13" << "none";
        // The number after "last" is a limit on the end of the hit, not on its start. The second
        // "cat" covers 12 to 14 and ends at 15, so limit 15 admits it; limit 14 falls back to the
        // one at 2, and limit 4 is too small even for that one, which ends at 5.
        QTest::newRow("the last of the text") << "a cat and a cat" << "cat" << "" << "last 15" << "12,3";
        QTest::newRow("the last ending before the limit") << "a cat and a cat" << "cat" << "" << "last 14" << "2,3";
        QTest::newRow("nothing ends before the limit") << "a cat and a cat" << "cat" << "" << "last 4" << "none";
        // The hit is the end of "Concat" at 3, before the separate word at 7: without the
        // whole-word option a part of a word is good enough.
        QTest::newRow("case does not count") << "Concat CAT" << "cat" << "" << "first 0" << "3,3";
        QTest::newRow("case counts") << "Concat CAT" << "CAT" << "case" << "first 0" << "7,3";
        QTest::newRow("case counts: nothing") << "Cat" << "cat" << "case" << "first 0" << "none";
        QTest::newRow("an empty term never matches") << "abc" << "" << "" << "first 0" << "none";
        // The limit 5 lies beyond the end of the empty text, so this row also covers a limit
        // larger than the text.
        QTest::newRow("an empty text holds nothing") << "" << "a" << "" << "last 5" << "none";

        // Full case folding: a sharp s is two letters.
        QTest::newRow("STRASSE finds Stra\u00dfe") << sharpS << "STRASSE" << "" << "first 0" << "0,6";
        // The term has six units but the hit has seven, because the length is taken from the
        // stored letters S, T, R, A, S, S, E starting at 3.
        QTest::newRow("Stra\u00dfe finds STRASSE") << "in STRASSE" << sharpS << "" << "first 0" << "3,7";
        // Two folded letters come from one stored character, so the hit is that character:
        // location 1, length 1.
        QTest::newRow("ss finds the sharp s alone") << QStringLiteral("a\u00dfb") << "SS" << "" << "first 0" << "1,1";
        // The folded text is "assb" and does hold an "s", but a range for it would have to cut the
        // stored sharp s in two. Hits begin and end at boundaries of stored characters, so there
        // is none.
        QTest::newRow("half of a sharp s is no match") << QStringLiteral("a\u00dfb") << "s" << "" << "first 0" << "none";
        QTest::newRow("capital sharp s folds too") << QStringLiteral("\u1e9eX") << "ssx" << "" << "first 0" << "0,2";
        QTest::newRow("a ligature is its letters") << QStringLiteral("\ufb01ne") << "FINE" << "" << "first 0" << "0,3";
        // The reverse of the row before: the term is one character that folds to "fi", and the hit
        // covers the two stored letters at 2 and 3.
        QTest::newRow("letters find a ligature") << "define" << QStringLiteral("\ufb01") << "" << "first 0" << "2,2";
        // With case kept nothing is folded, so the sharp s is not expanded to two letters either.
        QTest::newRow("case counts: the sharp s stays") << sharpS << "STRASSE" << "case" << "first 0" << "none";
        QTest::newRow("final sigma folds to sigma") << QStringLiteral("\u03c3\u03b1\u03c2") << QStringLiteral("\u03a3\u0391\u03a3")
                                                  << "" << "first 0" << "0,3";
        // The capital folds to an i followed by the combining dot U+0307. The text holds just that
        // pair at 1 and 2, hence a length of two for a term of one unit.
        QTest::newRow("dotted capital I is i and a dot") << QStringLiteral("xi\u0307y") << QStringLiteral("\u0130")
                                                       << "" << "first 0" << "1,2";

        // Composed forms: a decomposed letter is the letter.
        QTest::newRow("composed term, decomposed text") << QStringLiteral("cafe\u0301!") << QStringLiteral("\u00e9")
                                                      << "" << "first 0" << "3,2";
        // Here the term is the longer side: two units that compose to the one stored at 3.
        // Composition applies with case kept as well, as the option of this row shows.
        QTest::newRow("decomposed term, composed text") << QStringLiteral("caf\u00e9") << QStringLiteral("e\u0301")
                                                      << "case" << "first 0" << "3,1";
        // An accented letter is one character in both spellings. A plain "e" must not be found
        // inside it, or a hit would cover the letter without its accent.
        QTest::newRow("the base letter of a composed one is no match") << QStringLiteral("caf\u00e9") << "e" << ""
                                                                      << "first 0" << "none";
        QTest::newRow("nor of a decomposed one") << QStringLiteral("cafe\u0301") << "e" << "case" << "first 0" << "none";
        // U+212A is canonically equivalent to the letter K, so composing the text already turns it
        // into K. That is why it matches even though case counts.
        QTest::newRow("the Kelvin sign is a K") << QStringLiteral("5 \u212a") << "K" << "case" << "first 0" << "2,1";
        // Start 1 falls between the first e and its accent. The letter there began at 0, before
        // the start, so the search goes on to the next whole letter at 2.
        QTest::newRow("a later start inside a decomposed letter") << QStringLiteral("e\u0301e\u0301") << QStringLiteral("\u00e9")
                                                                << "" << "first 1" << "2,2";
        // Limit 3 stands just before the second accented letter, which covers 3 and 4. The last
        // hit that ends in time is the first letter, at 0 and 1.
        QTest::newRow("the last before a decomposed letter") << QStringLiteral("e\u0301xe\u0301") << QStringLiteral("\u00e9")
                                                           << "" << "last 3" << "0,2";
        // Three stored jamo make up the one syllable of the term, so the hit is three units long.
        QTest::newRow("Hangul jamo compose into a syllable") << QStringLiteral("\u1100\u1161\u11a8!") << QStringLiteral("\uac01")
                                                           << "case" << "first 0" << "0,3";

        // Characters outside the Basic Multilingual Plane.
        QTest::newRow("after an emoji") << QStringLiteral("a\U0001F600b") << "B" << "" << "first 0" << "3,1";
        // The emoji is a surrogate pair and takes units 1 and 2, which puts the following letter
        // at 3. A hit covers both halves.
        QTest::newRow("the emoji itself") << QStringLiteral("a\U0001F600b") << QStringLiteral("\U0001F600") << ""
                                         << "last 4" << "1,2";
        // These letters also lie outside the BMP, so folding must work on the whole surrogate pair
        // and not on single units.
        QTest::newRow("Deseret letters fold") << QStringLiteral("x\U00010400") << QStringLiteral("\U00010428") << ""
                                             << "first 0" << "1,2";

        // Whole words.
        QTest::newRow("whole word: the first word") << "cat concat cat" << "cat" << "word" << "first 0" << "0,3";
        QTest::newRow("whole word: a part of a word is none") << "cat concat cat" << "con" << "word" << "first 0" << "none";
        QTest::newRow("whole word: the word in the middle") << "cat concat cat" << "concat" << "word" << "first 0" << "4,6";
        // The "cat" at 3 ends a longer word and is passed over; the search continues to the word
        // at 7.
        QTest::newRow("whole word: past a part of a word") << "concat cat" << "cat" << "word" << "first 0" << "7,3";
        // The candidate at 3 follows an x and is rejected. The good one at 5 begins with the last
        // letter of the rejected one, so a search that resumed behind the rejected range, at 6,
        // would miss it.
        QTest::newRow("whole word: overlapping a rejected one") << "yyxa-a-a" << "a-a" << "word" << "first 0" << "5,3";
        QTest::newRow("whole word: digits count as word") << "cat9 cat" << "cat" << "word" << "first 0" << "5,3";
        // No composed letter exists for t with an acute accent, so the mark remains a character of
        // its own after composing. It still belongs to the word, and the first "cat" is not whole.
        QTest::newRow("whole word: a mark counts as word") << QStringLiteral("cat\u0301 cat") << "cat" << "word case"
                                                         << "first 0" << "5,3";
        // The search starts at 1, directly at a "cat", but the x at 0 still counts as its
        // neighbour. The start limits where a hit may begin, not what is looked at to judge it.
        QTest::newRow("whole word: the character before the start counts") << "xcat cat" << "cat" << "word"
                                                                         << "first 1" << "5,3";
        QTest::newRow("whole word, last: before a part of a word") << "cat concat" << "cat" << "word" << "last 10"
                                                                 << "0,3";
        // The mirror of the overlap above: the candidate at 2 is followed by x and rejected, and
        // the one at 0 shares the letter at 2 with it.
        QTest::newRow("whole word, last: overlapping a rejected one") << "a-a-ax" << "a-a" << "word" << "last 6"
                                                                    << "0,3";
        // The folded text is a unit longer than the stored one, so the word stands at 6 there. The
        // expected 5 shows that the location is carried back to the stored text.
        QTest::newRow("whole word after a sharp s") << QStringLiteral("\u00dfcat cat") << "CAT" << "word" << "first 0"
                                                  << "5,3";
    }
    // Splits "first 3" into a direction and a number, runs that one search and compares the range
    // as text. The number is a start for "first" and an end limit for "last".
    void occurrences()
    {
        QFETCH(QString, text);
        QFETCH(QString, term);
        QFETCH(QString, options);
        QFETCH(QString, search);
        QFETCH(QString, expected);
        const FindTextMatcher matcher(term, options.contains(QLatin1String("case")));
        const bool wholeWord = options.contains(QLatin1String("word"));
        const QStringList parts = search.split(QLatin1Char(' '));
        // Stops a malformed row here, before parts.at(1) reads beyond the list.
        QCOMPARE(parts.size(), 2);
        const qsizetype at = parts.at(1).toLongLong();
        FindRange found;
        if (parts.at(0) == QLatin1String("first"))
            found = matcher.firstOccurrence(text, at, wholeWord);
        else if (parts.at(0) == QLatin1String("last"))
            found = matcher.lastOccurrence(text, at, wholeWord);
        else
            QFAIL("unknown search");
        QCOMPARE(shown(found), expected);
        // occursIn takes neither a start nor the whole-word option, so it can be held against the
        // expected range just where the row searches from 0 without that option.
        if (search == QLatin1String("first 0") && !wholeWord)
            QCOMPARE(matcher.occursIn(text), expected != QLatin1String("none"));
    }

    // The pathological whole-word case: one candidate near the end of a long
    // text, not a whole word. It is rejected once, not rescanned over and over.
    void aLongTextIsReadOnce()
    {
        // A million units in all: the x is at 999996 and "cat" at 999997. The x makes the single
        // candidate part of a word.
        const QString text = QString(999996, QLatin1Char('y')) + QStringLiteral("xcat");
        const FindTextMatcher matcher(QStringLiteral("cat"), false);
        QCOMPARE(shown(matcher.firstOccurrence(text, 0, true)), QStringLiteral("none"));
        // The same text without the whole-word option proves that the candidate is there, so that
        // "none" above comes from the rejection.
        QCOMPARE(shown(matcher.firstOccurrence(text, 0, false)), QStringLiteral("999997,3"));
        QCOMPARE(shown(matcher.lastOccurrence(text, text.size(), true)), QStringLiteral("none"));
    }

    // On texts that are composed, without surrogates and without characters
    // whose folding expands, the search answers as Qt's own search without case
    // does: every start, across the blocks it reads the text in, both ways.
    void answersAsQtOnSimpleTexts()
    {
        // Besides plain letters this holds single units that fold to another single unit, such as
        // the long s to s, final sigma to sigma and the theta symbol to theta. There is no
        // combining mark and no sharp s, so stored and folded positions are the same and Qt's
        // positions can be compared directly.
        const QString alphabet = QStringLiteral("aAbBsS \u017f\u00e9\u00c9\u03c3\u03c2\u03a3\u03b8\u03d1kK.");
        // The fixed seed gives the same texts on each run, so a failing round can be repeated.
        std::mt19937 rng(1234);
        for (int round = 0; round < 3000; ++round) {
            QString text;
            const int length = int(rng() % 70);
            for (int i = 0; i < length; ++i)
                text.append(alphabet.at(qsizetype(rng() % alphabet.size())));
            // Terms are 1 to 3 units long. The condition below avoids a remainder by zero when the
            // text is no longer than the term.
            const int termLength = 1 + int(rng() % 3);
            const int at = length > termLength ? int(rng() % (length - termLength)) : 0;
            // Mostly a piece of the text, sometimes anything.
            QString term = rng() % 4 ? text.mid(at, termLength) : QString();
            // Fills up the term when no piece was taken, or when the text was too short to give
            // enough units.
            while (term.size() < termLength)
                term.append(alphabet.at(qsizetype(rng() % alphabet.size())));
            const FindTextMatcher matcher(term, false);
            // An empty text has no position to draw, and a remainder by zero would be undefined.
            const qsizetype from = length ? qsizetype(rng() % qsizetype(length)) : 0;
            const qsizetype expected = QStringView(text).indexOf(term, from, Qt::CaseInsensitive);
            const FindRange first = matcher.firstOccurrence(text, from);
            // Qt answers -1 for no hit, so this also requires a range that was not found to have
            // location -1.
            QCOMPARE(first.location, expected);
            const qsizetype limit = qsizetype(rng() % qsizetype(length + 1));
            // Qt's lastIndexOf wants the latest start, lastOccurrence the latest end. With limit
            // 10 and a term of 3 the latest start is 7. A negative start would make Qt count from
            // the end of the text, so that case is answered with -1 here.
            const qsizetype lastStart = limit - term.size();
            const qsizetype expectedLast =
                lastStart < 0 ? -1 : QStringView(text).lastIndexOf(term, lastStart, Qt::CaseInsensitive);
            QCOMPARE(matcher.lastOccurrence(text, limit).location, expectedLast);
        }
    }

    // The form is what texts and terms are reduced to before they are compared. Composing happens
    // in both modes, folding just when case does not count: with case kept the capital C stays
    // while e and its accent become one letter.
    void comparisonForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("form");
        QTest::newRow("folded") << QStringLiteral("Stra\u00dfe") << false << "strasse";
        QTest::newRow("composed, case kept") << QStringLiteral("Cafe\u0301") << true << QStringLiteral("Caf\u00e9");
        QTest::newRow("composed and folded") << QStringLiteral("CAFE\u0301") << false << QStringLiteral("caf\u00e9");
    }
    // Calls the static function directly, so a wrong form shows up here apart from any fault in
    // the searching.
    void comparisonForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, form);
        QCOMPARE(FindTextMatcher::comparisonForm(text, caseSensitive), form);
    }
};

NORVANE_TEST_MAIN(TestFindTextMatcher)
#include "test_find_text_matcher.moc"
