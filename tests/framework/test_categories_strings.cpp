/*
 * Checks the free string functions of QKStringCategories against fixed expected values, using Qt
 * Test. Most checks come as a pair: a slot ending in _data fills a table of inputs and results,
 * and the slot with the same name without that ending runs once per row, fetches the columns and
 * compares. Several functions treat a null QString differently from an empty one, so tables use
 * QString() for null, and some tests compare isNull() as well as the text. In-place variants run
 * on the same inputs as their returning counterparts. The last tests have no table, because UUIDs
 * are random and can be checked only for form and uniqueness.
 */
#include "TestSupport.h"

#include "QKStringCategories.h"

#include <QSet>
#include <QUuid>

#include <thread>
#include <vector>

using namespace QKStringCategories;

namespace {
// Empty but not null, because it is built from a non-null pointer of length zero. Comparing with
// it checks the text alone: QString's == treats null and empty as equal.
const QString kEmpty = QString(QLatin1String(""));
}

// Has no data members, so no test depends on another having run before it. A new table needs both
// slots in this section, and the QFETCH names and types must match its addColumn calls, since Qt
// looks them up at run time.
class TestStringCategories : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slicing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("text");
        // The meaning of a and b depends on the operation: a count for left and right, start and
        // length for fromLength, first and last index for fromTo. Operations that need fewer
        // arguments carry 0 as filler.
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("expected");
        QTest::newRow("left 2") << QStringLiteral("left") << QStringLiteral("abcdef") << 2 << 0 << QStringLiteral("ab");
        QTest::newRow("left longer") << QStringLiteral("left") << QStringLiteral("abc") << 10 << 0 << QStringLiteral("abc");
        QTest::newRow("left 0") << QStringLiteral("left") << QStringLiteral("abc") << 0 << 0 << QStringLiteral("");
        // A negative count gives an empty result, as 0 does. QString::left would return the whole
        // string here, so it can't simply stand in for this function.
        QTest::newRow("left negative") << QStringLiteral("left") << QStringLiteral("abc") << -1 << 0 << QStringLiteral("");
        QTest::newRow("right 2") << QStringLiteral("right") << QStringLiteral("abcdef") << 2 << 0 << QStringLiteral("ef");
        QTest::newRow("right longer") << QStringLiteral("right") << QStringLiteral("abc") << 10 << 0 << QStringLiteral("abc");
        QTest::newRow("right equal") << QStringLiteral("right") << QStringLiteral("abc") << 3 << 0 << QStringLiteral("abc");
        QTest::newRow("from:length: inside") << QStringLiteral("fromLength") << QStringLiteral("abcdef") << 1 << 3 << QStringLiteral("bcd");
        // The length is cut to what is left: from index 4 of six characters only two remain, so
        // asking for 10 gives "ef". A start at or past the end gives an empty string, as the next
        // two rows show.
        QTest::newRow("from:length: past the end") << QStringLiteral("fromLength") << QStringLiteral("abcdef") << 4 << 10 << QStringLiteral("ef");
        QTest::newRow("from:length: at the end") << QStringLiteral("fromLength") << QStringLiteral("abc") << 3 << 1 << QStringLiteral("");
        QTest::newRow("from:length: beyond") << QStringLiteral("fromLength") << QStringLiteral("abc") << 7 << 1 << QStringLiteral("");
        // The end index is inclusive: 1 to 3 covers three characters, and 2 to 2 in the next row
        // still gives one. An end before the start gives an empty string instead of swapping the
        // two.
        QTest::newRow("from:to: inside") << QStringLiteral("fromTo") << QStringLiteral("abcdef") << 1 << 3 << QStringLiteral("bcd");
        QTest::newRow("from:to: one") << QStringLiteral("fromTo") << QStringLiteral("abcdef") << 2 << 2 << QStringLiteral("c");
        QTest::newRow("from:to: j < i") << QStringLiteral("fromTo") << QStringLiteral("abcdef") << 3 << 1 << QStringLiteral("");
        QTest::newRow("from:to: past the end") << QStringLiteral("fromTo") << QStringLiteral("abc") << 1 << 9 << QStringLiteral("bc");
        QTest::newRow("reverse") << QStringLiteral("reverse") << QStringLiteral("abc") << 0 << 0 << QStringLiteral("cba");
        QTest::newRow("reverse empty") << QStringLiteral("reverse") << QStringLiteral("") << 0 << 0 << QStringLiteral("");
    }
    void slicing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, text);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, expected);
        QString result;
        // The table holds names, not function pointers, so a misspelled operation in a row reaches
        // QFAIL and fails that row instead of comparing an untouched result.
        if (operation == QLatin1String("left"))
            result = left(text, a);
        else if (operation == QLatin1String("right"))
            result = right(text, a);
        else if (operation == QLatin1String("fromLength"))
            result = fromLength(text, a, b);
        else if (operation == QLatin1String("fromTo"))
            result = fromTo(text, a, b);
        else if (operation == QLatin1String("reverse"))
            result = reverse(text);
        else
            QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
        QCOMPARE(result, expected);
        // The comparison above would accept a null string where an empty one is expected. This
        // line demands a non-null result even for rows such as "left 0" and "reverse empty".
        QVERIFY(!result.isNull());
    }

    void slicingCountsUtf16Units()
    {
        // The four bytes after the a encode one character beyond U+FFFF, which QString stores as
        // two units, so the size is 3 and not 2.
        const QString smiley = QString::fromUtf8("a\xF0\x9F\x98\x80");  // a + one surrogate pair
        QCOMPARE(smiley.size(), 3);
        // Two units are the a and the first half of the pair: slicing counts units and may split a
        // character. Callers that show the result must choose their cut with that in mind.
        QCOMPARE(left(smiley, 2).size(), 2);
        QCOMPARE(right(smiley, 2), smiley.mid(1));
    }

    void leadingZeroes_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("42, 5") << 42 << 5 << QStringLiteral("00042");
        // The number of digits is capped at 10, so asking for 12 gives the same text as asking for
        // 10.
        QTest::newRow("42, 12") << 42 << 12 << QStringLiteral("0000000042");
        QTest::newRow("42, 10") << 42 << 10 << QStringLiteral("0000000042");
        // Too few digits drop the high ones: 123456 with 3 keeps 456.
        QTest::newRow("123456, 3") << 123456 << 3 << QStringLiteral("456");
        // The sign comes on top of the capped digits: a minus plus ten digits makes eleven
        // characters.
        QTest::newRow("-42, 12") << -42 << 12 << QStringLiteral("-0000000042");
        QTest::newRow("0, 1") << 0 << 1 << QStringLiteral("0");
    }
    void leadingZeroes()
    {
        QFETCH(int, value);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        QCOMPARE(stringWithLeadingZeroesForIntValueDigits(value, digits), expected);
    }

    void bytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << QStringLiteral("Zero KB");
        QTest::newRow("1") << qint64(1) << QStringLiteral("1 bytes");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 bytes");
        // Negative sizes stay in plain bytes, and zero has its own wording in the first row.
        QTest::newRow("-5") << qint64(-5) << QStringLiteral("-5 bytes");
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.0 KB");
        QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.5 KB");
        // The unit is chosen before rounding to one decimal. 1048575 is one byte short of a
        // megabyte, so it stays in KB, and 1048575 / 1024 = 1023.999 then prints as 1024.0.
        QTest::newRow("1048575") << qint64(1048575) << QStringLiteral("1024.0 KB");
        QTest::newRow("1048576") << qint64(1048576) << QStringLiteral("1.0 MB");
        // A float has 24 significant bits, so 2^30 - 1 becomes exactly 2^30 and reaches the GB
        // unit. Switching the calculation to double would change this row to 1024.0 MB.
        QTest::newRow("2^30 - 1 rounds up in single precision") << qint64(1073741823) << QStringLiteral("1.0 GB");
        // The qint64 on the first factor makes the product 64-bit; 5 * 1073741824 does not fit in
        // an int.
        QTest::newRow("5 GB") << qint64(5) * 1073741824 << QStringLiteral("5.0 GB");
    }
    void bytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(stringAsBytesWithInt(bytes), expected);
    }

    void countWords_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("zero");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 with zero word") << 0 << QStringLiteral("none") << QStringLiteral("none");
        // A null zero word means that none was given, and 0 then takes the plural.
        QTest::newRow("0 without zero word") << 0 << QString() << QStringLiteral("items");
        QTest::newRow("1") << 1 << QStringLiteral("none") << QStringLiteral("item");
        QTest::newRow("2") << 2 << QStringLiteral("none") << QStringLiteral("items");
        // The singular is for exactly 1, so -1 takes the plural too.
        QTest::newRow("-1") << -1 << QStringLiteral("none") << QStringLiteral("items");
    }
    void countWords()
    {
        QFETCH(int, value);
        QFETCH(QString, zero);
        QFETCH(QString, expected);
        QCOMPARE(stringWithIntValueZeroSingluarPlural(value, zero, QStringLiteral("item"), QStringLiteral("items")),
                 expected);
        // A null singular falls back to the plural even for a value of 1. The zero word varies
        // with the row but has no effect, as the value isn't 0.
        QCOMPARE(stringWithIntValueZeroSingluarPlural(1, zero, QString(), QStringLiteral("items")), QStringLiteral("items"));
    }

    void durations_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("minuteWords");
        QTest::addColumn<bool>("secondWords");
        QTest::addColumn<QString>("expected");  // null: nothing
        QTest::newRow("30") << 30 << true << true << QStringLiteral("30 seconds");
        QTest::newRow("1") << 1 << true << true << QStringLiteral("1 second");
        QTest::newRow("0") << 0 << true << true << QStringLiteral("0 seconds");
        QTest::newRow("59") << 59 << true << true << QStringLiteral("59 seconds");
        QTest::newRow("60") << 60 << true << true << QStringLiteral("1 minute");
        QTest::newRow("90") << 90 << true << true << QStringLiteral("1 minute 30 seconds");
        QTest::newRow("61") << 61 << true << true << QStringLiteral("1 minute 1 second");
        // A zero seconds part is left out once there are minutes, whereas a total of 0 still gives
        // "0 seconds".
        QTest::newRow("120") << 120 << true << true << QStringLiteral("2 minutes");
        QTest::newRow("-30") << -30 << true << true << QStringLiteral("-30 seconds");
        // The division truncates toward zero, so -90 splits into -1 and -30 and both parts keep
        // the sign. Since -1 is not 1, the minutes use the plural word.
        QTest::newRow("-90") << -90 << true << true << QStringLiteral("-1 minutes -30 seconds");
        QTest::newRow("90 without second words") << 90 << true << false << QStringLiteral("1 minute");
        // Without second words the remainder is dropped, not rounded: 90 gives 1 minute and 30
        // gives 0 minutes. The zero minutes are printed here because no other part is left to
        // show.
        QTest::newRow("30 without second words") << 30 << true << false << QStringLiteral("0 minutes");
        // Without minute words nothing is split off, and the whole 90 is reported in seconds.
        QTest::newRow("90 without minute words") << 90 << false << true << QStringLiteral("90 seconds");
        QTest::newRow("no words") << 90 << false << false << QString();
    }
    void durations()
    {
        QFETCH(int, seconds);
        QFETCH(bool, minuteWords);
        QFETCH(bool, secondWords);
        QFETCH(QString, expected);
        // Null words switch a unit off, so both forms of a unit are passed as null together. With
        // both units off the result is null.
        const QString result = stringWithSeconds(seconds, minuteWords ? QStringLiteral("minute") : QString(),
                                                 minuteWords ? QStringLiteral("minutes") : QString(),
                                                 secondWords ? QStringLiteral("second") : QString(),
                                                 secondWords ? QStringLiteral("seconds") : QString());
        QCOMPARE(result, expected);
        // Tells the null result of the "no words" row from an empty string, which the comparison
        // above would let through.
        QCOMPARE(result.isNull(), expected.isNull());
    }

    void padding_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("minLength");
        QTest::addColumn<bool>("padLeft");
        QTest::addColumn<QString>("expected");
        QTest::newRow("left") << 7 << 3 << true << QStringLiteral("007");
        // Padding on the right puts the zeros after the number, so 7 reads as 700. The fill
        // character is plain text and takes no account of the value.
        QTest::newRow("right") << 7 << 3 << false << QStringLiteral("700");
        QTest::newRow("already long") << 1234 << 3 << true << QStringLiteral("1234");
        QTest::newRow("exactly long") << 123 << 3 << true << QStringLiteral("123");
        QTest::newRow("min 0") << 7 << 0 << true << QStringLiteral("7");
        QTest::newRow("min negative") << 7 << -4 << true << QStringLiteral("7");
        // The minus sign counts towards the length and gets no special place: "-7" has two
        // characters, so two zeros go in front of it, giving "00-7".
        QTest::newRow("negative number") << -7 << 4 << true << QStringLiteral("00-7");
    }
    void padding()
    {
        QFETCH(int, value);
        QFETCH(int, minLength);
        QFETCH(bool, padLeft);
        QFETCH(QString, expected);
        // maxLength and the ellipsis are not applied.
        QCOMPARE(stringWithIntValueMinLengthMaxLengthPaddedWithPadLeftUseEllipsis(value, minLength, 1, QLatin1Char('0'),
                                                                                  padLeft, true),
                 expected);
    }

    void prefixKeywordSuffix_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("alternative");
        QTest::addColumn<QString>("expected");  // null: nothing
        QTest::newRow("all") << QStringLiteral("(") << QStringLiteral("key") << QStringLiteral(")") << QStringLiteral("alt") << QStringLiteral("(key)");
        QTest::newRow("no prefix") << QStringLiteral("") << QStringLiteral("key") << QStringLiteral(")") << QStringLiteral("alt") << QStringLiteral("key)");
        // Prefix and suffix go with the keyword: when it is empty or null the alternative stands
        // alone, giving "alt" and not "(alt)".
        QTest::newRow("empty keyword") << QStringLiteral("(") << QStringLiteral("") << QStringLiteral(")") << QStringLiteral("alt") << QStringLiteral("alt");
        QTest::newRow("empty keyword, empty alternative") << QStringLiteral("(") << QStringLiteral("") << QStringLiteral(")") << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("missing keyword, alternative") << QStringLiteral("(") << QString() << QStringLiteral(")") << QStringLiteral("alt") << QStringLiteral("alt");
        // Only a null alternative makes the result null; the empty alternative two rows up gives
        // an empty, non-null string.
        QTest::newRow("both missing") << QStringLiteral("(") << QString() << QStringLiteral(")") << QString() << QString();
    }
    void prefixKeywordSuffix()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, keyword);
        QFETCH(QString, suffix);
        QFETCH(QString, alternative);
        QFETCH(QString, expected);
        const QString built = stringWithPrefixKeywordSuffixOr(prefix, keyword, suffix, alternative);
        QCOMPARE(built, expected);
        QCOMPARE(built.isNull(), expected.isNull());
        // Starts with a character already in place, so the test also shows that appending keeps
        // the existing text. For a null result nothing is added and ">" remains.
        QString appended = QStringLiteral(">");
        appendPrefixKeywordSuffixOr(appended, prefix, keyword, suffix, alternative);
        QCOMPARE(appended, QStringLiteral(">") + expected);
    }

    void appendAndOr()
    {
        QString s = QStringLiteral("x");
        // The three calls build on each other: x becomes xa, then the empty string gives way to b
        // for xab, and the last call has neither to add and leaves xab.
        appendStringOr(s, QStringLiteral("a"), QStringLiteral("b"));
        appendStringOr(s, kEmpty, QStringLiteral("b"));
        appendStringOr(s, QString(), kEmpty);
        QCOMPARE(s, QStringLiteral("xab"));
        QCOMPARE(or_(QStringLiteral("self"), QString()), QStringLiteral("self"));
        // An empty argument still replaces the first string; only a null one is ignored. This
        // differs from appendStringOr above, where an empty string counts as missing.
        QCOMPARE(or_(QStringLiteral("self"), kEmpty), kEmpty);
        QCOMPARE(or_(QStringLiteral("self"), QStringLiteral("arg")), QStringLiteral("arg"));
    }

    void containsAndCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("contains");
        QTest::addColumn<int>("order");
        // The comparison ignores case and spaces and finds these two equal, while contains takes
        // the text literally and finds nothing.
        QTest::newRow("New York / newyork") << QStringLiteral("New York") << QStringLiteral("newyork") << false << 0;
        // QString::contains returns true for an empty needle, so containsString must handle that
        // case itself.
        QTest::newRow("empty never occurs") << QStringLiteral("abc") << QStringLiteral("") << false << 1;
        QTest::newRow("inside") << QStringLiteral("abcd") << QStringLiteral("bc") << true << -1;
        QTest::newRow("case matters for contains") << QStringLiteral("abc") << QStringLiteral("B") << false << -1;
        // The tab is kept in the comparison, and it sorts before b, hence -1.
        QTest::newRow("tab is not a space") << QStringLiteral("a\tb") << QStringLiteral("ab") << false << -1;
        // An e followed by a combining accent equals the single accented letter in the comparison,
        // though the two differ in length and code units.
        QTest::newRow("decomposed accent") << QString::fromUtf8("Cafe\xCC\x81") << QString::fromUtf8("caf\xC3\xA9") << false << 0;
    }
    void containsAndCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, contains);
        QFETCH(int, order);
        QCOMPARE(containsString(a, b), contains);
        QCOMPARE(caseAndSpaceInsensitiveCompare(a, b), order);
        // Swapping the arguments must flip the sign, which sorting relies on. Since the values are
        // compared exactly, the function has to return -1, 0 or 1 and not just any negative or
        // positive number.
        QCOMPARE(caseAndSpaceInsensitiveCompare(b, a), -order);
    }

    void quotesAndSpaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Spaces between a pair of quotes become &SP& and the quotes vanish, while spaces outside
        // stay. Splitting the result at spaces therefore keeps a phrase in one piece.
        QTest::newRow("quoted phrase") << QStringLiteral(R"(say "hello big world" now)") << QStringLiteral("say hello&SP&big&SP&world now");
        QTest::newRow("no quotes") << QStringLiteral("a b") << QStringLiteral("a b");
        QTest::newRow("two phrases") << QStringLiteral(R"("a b" "c d")") << QStringLiteral("a&SP&b c&SP&d");
        // Removing an empty pair leaves the spaces on both sides, so two remain in a row.
        QTest::newRow("empty quotes") << QStringLiteral(R"(x "" y)") << QStringLiteral("x  y");
    }
    void quotesAndSpaces()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(stringByRemovingQuotesAndSpaces(text), expected);
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        // Replacing goes on until the target is gone: aaaa becomes aa and then a. A single pass,
        // as in QString::replace, would stop at aa.
        QTest::newRow("restarts: aaaa") << QStringLiteral("aaaa") << QStringLiteral("aa") << QStringLiteral("a") << QStringLiteral("a");
        QTest::newRow("restarts: doubled spaces") << QStringLiteral("a     b") << QStringLiteral("  ") << QStringLiteral(" ") << QStringLiteral("a b");
        QTest::newRow("plain") << QStringLiteral("abcabc") << QStringLiteral("b") << QStringLiteral("x") << QStringLiteral("axcaxc");
        // The first replacement turns aab into ab, a match that starts before the place just
        // replaced. A search that only moved forward from there would miss it.
        QTest::newRow("new occurrence before") << QStringLiteral("aab") << QStringLiteral("ab") << QStringLiteral("b") << QStringLiteral("b");
        // When the replacement contains the target, repeating would never end, so one pass is
        // made: three a's become six.
        QTest::newRow("replacement holds target: one pass") << QStringLiteral("aaa") << QStringLiteral("a") << QStringLiteral("aa") << QStringLiteral("aaaaaa");
        QTest::newRow("empty target") << QStringLiteral("abc") << QStringLiteral("") << QStringLiteral("x") << QStringLiteral("abc");
        QTest::newRow("delete") << QStringLiteral("a-b-c") << QStringLiteral("-") << QStringLiteral("") << QStringLiteral("abc");
        QTest::newRow("none") << QStringLiteral("abc") << QStringLiteral("z") << QStringLiteral("y") << QStringLiteral("abc");
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, target);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QCOMPARE(stringByReplacingAllOccurrencesOfWith(text, target, replacement), expected);
        // The in-place variant must come second, because it overwrites text. Run first, it would
        // hand its result to the other variant, and "aaa" would grow twice.
        replaceAllOccurrencesOfWith(text, target, replacement);
        QCOMPARE(text, expected);
    }

    void deleteSpaces_data()
    {
        QTest::addColumn<bool>("leading");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<QString>("expected");
        // Only space characters are removed. The tab and the line break stop the trimming at their
        // ends, which QString::trimmed would not do.
        QTest::newRow("both") << true << true << QStringLiteral("\ta b\n");
        QTest::newRow("leading") << true << false << QStringLiteral("\ta b\n  ");
        QTest::newRow("trailing") << false << true << QStringLiteral("  \ta b\n");
        QTest::newRow("neither") << false << false << QStringLiteral("  \ta b\n  ");
    }
    void deleteSpaces()
    {
        QFETCH(bool, leading);
        QFETCH(bool, trailing);
        QFETCH(QString, expected);
        QString text = QStringLiteral("  \ta b\n  ");
        QCOMPARE(stringByDeletingLeadingSpacesTrailingSpaces(text, leading, trailing), expected);
        deleteLeadingSpacesTrailingSpaces(text, leading, trailing);
        QCOMPARE(text, expected);
        // A string of nothing but spaces is where trimming from the two ends meets; it must come
        // out empty without either side running past the other.
        QCOMPARE(stringByDeletingLeadingSpacesTrailingSpaces(QStringLiteral("   "), true, true), kEmpty);
    }

    void wordCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("comma and space") << QStringLiteral("a, b") << 2;
        // A line break alone does not separate words, while the tab further down does. In the last
        // row it is the space before the break that ends the first word.
        QTest::newRow("line break only") << QStringLiteral("a\nb") << 1;
        QTest::newRow("empty") << QStringLiteral("") << 0;
        QTest::newRow("punctuation only") << QStringLiteral(" ... !? ") << 0;
        QTest::newRow("tab") << QStringLiteral("one\ttwo three") << 3;
        QTest::newRow("leading punctuation") << QStringLiteral("-- hello") << 1;
        QTest::newRow("line break after space") << QStringLiteral("a \nb") << 2;
    }
    void wordCounts()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(wordCount(text), qsizetype(count));
    }

    void versionComponents_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("expected");  // key=value pairs in order, "|" separated
        // The letter ends the general part: 5.3.1 is split at the dots, b becomes Kind and the 2
        // after it Stage. IsGeneral is NO as soon as such a letter follows.
        QTest::newRow("5.3.1b2") << QStringLiteral("5.3.1b2")
                                 << "Version=5.3.1b2|General=5.3.1|IsGeneral=NO|Major=5|Minor=3|Bug=1|Kind=b|Stage=2";
        QTest::newRow("5.3") << QStringLiteral("5.3") << QStringLiteral("Version=5.3|General=5.3|IsGeneral=YES|Major=5|Minor=3");
        // A fourth number gets no key of its own and shows up only in Version and General.
        QTest::newRow("1.2.3.4") << QStringLiteral("1.2.3.4") << QStringLiteral("Version=1.2.3.4|General=1.2.3.4|IsGeneral=YES|Major=1|Minor=2|Bug=3");
        // Keys without a value are left out, not stored empty: here there is no Minor, Bug or
        // Stage.
        QTest::newRow("2a") << QStringLiteral("2a") << QStringLiteral("Version=2a|General=2|IsGeneral=NO|Major=2|Kind=a");
    }
    void versionComponents()
    {
        QFETCH(QString, version);
        QFETCH(QString, expected);
        const plist::DictionaryPtr parts = dictionaryWithVersionComponents(version);
        QStringList pairs;
        // Pairs are joined in the dictionary's own order, so the test fixes the order of the keys
        // as well as their values.
        for (const auto &[key, value] : *parts) {
            QString text = value.isBool() ? (value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO")) : value.toString();
            pairs.append(key + QLatin1Char('=') + text);
        }
        QCOMPARE(pairs.join(QLatin1Char('|')), expected);
    }

    void uuidForm()
    {
        const QString a = universallyUniqueIdentifier();
        // 32 hex digits and 4 hyphens.
        QCOMPARE(a.size(), 36);
        QCOMPARE(a, a.toUpper());
        QCOMPARE(a.split(QLatin1Char('-')).size(), 5);
        QCOMPARE_NE(a, universallyUniqueIdentifier());
        // A random UUID as others read one: groups of 8-4-4-4-12, version 4, the standard variant.
        const QUuid read = QUuid::fromString(a);
        // QUuid::fromString returns a null UUID for malformed text, so this must hold before
        // version and variant mean anything.
        QVERIFY(!read.isNull());
        QCOMPARE(read.version(), QUuid::Random);
        QCOMPARE(read.variant(), QUuid::DCE);
        // Writing the parsed value out again must give the same text, which shows that no digit
        // was lost or misread. QUuid writes lower case, hence toUpper.
        QCOMPARE(read.toString(QUuid::WithoutBraces).toUpper(), a);
    }

    void uuidsOfSeveralThreadsDiffer()
    {
        // Each thread draws its own: none may repeat another's, nor its own.
        constexpr int perThread = 2000;
        // All four lists exist before the first thread starts, and the vector isn't resized
        // afterwards, so the references held by the threads stay valid. Each thread appends to its
        // own list, which needs no lock.
        std::vector<QStringList> made(4);
        std::vector<std::thread> threads;
        for (QStringList &list : made)
            threads.emplace_back([&list] {
                for (int i = 0; i < perThread; ++i)
                    list.append(universallyUniqueIdentifier());
            });
        // Joining comes before the lists are read, as it makes the threads' writes visible here.
        // Destroying a std::thread that is still joinable would also end the program.
        for (std::thread &thread : threads)
            thread.join();
        QSet<QString> all;
        for (const QStringList &list : made)
            for (const QString &identifier : list)
                all.insert(identifier);
        // The set drops duplicates, so its size reaches 4 * 2000 = 8000 only if no identifier
        // occurs twice, within a thread or across threads.
        QCOMPARE(all.size(), qsizetype(made.size()) * perThread);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it; without that include its meta-object code would be missing at link time.
NORVANE_TEST_MAIN(TestStringCategories)
#include "test_categories_strings.moc"
