/*
 * Checks the text terms that a catalog computes from a record before sorting: lines and words of a
 * text block, dates rewritten as sortable text, names, chosen words and postal codes. Static
 * helpers are called directly with strings, while the other tests build a catalog over an
 * in-memory datafile, adjust its criteria or settings, then ask for the term. Most tests pair a
 * data function, which lists inputs and expected terms, with a function that runs once per row.
 * Address blocks reach the catalog through a document, given either as a callback or as an object
 * pointer, and both ways are covered. The title list lives in the user defaults, shared by all
 * tests, so it is reset before each row. The last test sorts four records and checks the resulting
 * order.
 */
#include "TestSupport.h"

#include "DatafileAddressBlocks.h"
#include "DatafileSettingsData.h"
#include "SortCriteriaData.h"
#include "UserDefaults.h"
#include "test_catalog_support.h"

using namespace plist;
using namespace catalogtest;

namespace {

const QStringList kDefaultTitles = {"D.D.S.", "DDS", "D.D.", "DD",   "Dr.", "Fr.", "IV", "III", "II",
                                    "I",      "J.P.", "JP",  "Jr.",  "M.D.", "MD", "Miss", "Mr.", "Mrs.",
                                    "Ms.",    "Ph.D.", "PhD", "Rev.", "R.N.", "RN", "Sr."};

// Writes to the process-wide defaults, so a changed list stays in force until the next call. Call
// it before asking for a name term.
void setTitles(const QStringList &titles)
{
    UserDefaults::standardUserDefaults().setObjectForKey(Value(Array::fromStrings(titles)),
                                                         QStringLiteral("SortTitleList"));
}

// One record with the text, a catalog over it whose document builds address
// blocks with the settings (nothing: no document).
struct OneRecord {
    Datafile datafile;
    // Shared with the document callback, so a test can change the settings after construction and
    // the next address block follows them; postalCode() relies on this for the starting line.
    std::shared_ptr<DatafileSettingsData> settings = DatafileSettingsData::settings();
    SubsetSortedDataPtr catalog;
    RecordDataPtr record;
    // The tests change this object after the constructor has handed it to the catalog, and expect
    // the next term to follow the change without a second setCriteria().
    SortCriteriaDataPtr criteria = SortCriteriaData::criteria();

    // Without a document the catalog can still read the record's text but gets no address block.
    OneRecord(const QString &text, bool withDocument = true)
    {
        record = datafile.add(QStringLiteral("r0"), text);
        catalog = datafile.catalog({QStringLiteral("r0")});
        if (withDocument) {
            // The callback captures a local copy of the shared pointer instead of this struct, so
            // it keeps the settings alive by itself and holds no pointer back into OneRecord.
            auto blockSettings = settings;
            catalog->setDocument([blockSettings](const RecordDataPtr &r) { return freeformAddressBlockForRecord(*blockSettings, r); });
        }
        catalog->setCriteria(criteria);
    }
};

// A document as the catalog sees it: it answers a record's freeform address block.
class FakeDocument : public QObject {
public:
    // The two lines serve different checks: the last word of the first line is the record's
    // identifier, and the second line ends in a five-digit code. With no Q_OBJECT in the class,
    // this can only be reached as an ordinary C++ call, not by name through the meta-object.
    QString freeformAddressBlockForRecord(const RecordDataPtr &record) const
    {
        return record ? QStringLiteral("Block of ") + record->identifier() + QStringLiteral("\nCity 12345") : QString();
    }
};

}  // namespace

class TestSortTerms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every data row, not just once per test function, so the lists that
    // nameTerm() stores do not leak into later rows or tests.
    void init() { setTitles(kDefaultTitles); }

    // The number matters only to "line", "negative" and "word"; the other operations take just the
    // text and their rows carry 0. Numbers count from 1, and those out of range are clamped to the
    // nearest end instead of giving an empty result.
    void linesAndWords_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("line 2") << "line" << qint64(2) << "a\nb\nc" << "b";
        QTest::newRow("line 9 from the top is the last") << "line" << qint64(9) << "a\nb\nc" << "c";
        QTest::newRow("line 0 from the top is the first") << "line" << qint64(0) << "a\nb\nc" << "a";
        QTest::newRow("line 1 from the bottom") << "negative" << qint64(1) << "a\nb\nc" << "c";
        QTest::newRow("line 9 from the bottom is the first") << "negative" << qint64(9) << "a\nb\nc" << "a";
        QTest::newRow("line 0 from the bottom is the last") << "negative" << qint64(0) << "a\nb\nc" << "c";
        QTest::newRow("line -3 from the bottom is the last") << "negative" << qint64(-3) << "a\nb\nc" << "c";
        // The text divides into "a", "b" and an empty piece after the final line feed, and that
        // piece counts as the last line.
        QTest::newRow("a final line feed ends in an empty line") << "last" << qint64(0) << "a\nb\n" << "";
        QTest::newRow("carriage returns do not divide lines") << "last" << qint64(0) << "a\rb" << "a\rb";
        QTest::newRow("next to last") << "nextToLast" << qint64(0) << "a\nb\nc" << "b";
        QTest::newRow("next to last of one line") << "nextToLast" << qint64(0) << "only" << "only";
        QTest::newRow("no text has one empty line") << "line" << qint64(1) << "" << "";
        // Every single space divides, so "a  b" is the three words "a", "" and "b". That makes
        // word 2 empty and word 3 "b".
        QTest::newRow("word 2 of a, two spaces, b is empty") << "word" << qint64(2) << "a  b" << "";
        QTest::newRow("word 3 of a, two spaces, b") << "word" << qint64(3) << "a  b" << "b";
        QTest::newRow("word past the end is the last") << "word" << qint64(7) << "a b c" << "c";
        QTest::newRow("word 0 is the first") << "word" << qint64(0) << "a b c" << "a";
        QTest::newRow("last word of a, two spaces, b") << "lastWord" << qint64(0) << "a  b" << "b";
        // Unlike the numbered lookup, the last word passes over empty pieces at the end: "a b  "
        // gives "b", not "".
        QTest::newRow("last word skips trailing spaces") << "lastWord" << qint64(0) << "a b  " << "b";
        QTest::newRow("last word of spaces") << "lastWord" << qint64(0) << "   " << "";
        QTest::newRow("last word of nothing") << "lastWord" << qint64(0) << "" << "";
    }
    void linesAndWords()
    {
        QFETCH(QString, operation);
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QString actual;
        if (operation == QLatin1String("line"))
            actual = SortedData::lineNumberOfTextBlock(number, text);
        else if (operation == QLatin1String("negative"))
            actual = SortedData::negativeLineNumberOfTextBlock(number, text);
        else if (operation == QLatin1String("last"))
            actual = SortedData::lastLineOfTextBlock(text);
        else if (operation == QLatin1String("nextToLast"))
            actual = SortedData::nextToLastLineOfTextBlock(text);
        else if (operation == QLatin1String("word"))
            actual = SortedData::wordNumberOfLine(number, text);
        else if (operation == QLatin1String("lastWord"))
            actual = SortedData::lastWordOfLine(text);
        else
            QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
        QCOMPARE(actual, result);
        // QCOMPARE treats a null QString and an empty one as equal, so this separate check is what
        // requires an empty result to be non-null.
        QVERIFY(!actual.isNull());
    }

    void dates_data()
    {
        QTest::addColumn<bool>("email");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("term");
        // The expected answer for text that cannot be rearranged into a date. It has the same
        // year-first form as real terms, so it can be compared with them as text.
        const QString sentinel = QStringLiteral("0100-01-01 01:01:01 UTC");
        // The weekday and zone are dropped, "5" is padded to "05" and "Mar" becomes "03". The hour
        // stays 10 although the text says -0800, and " UTC" is simply appended.
        QTest::newRow("e-mail, zone ignored") << true << "Mon, 5 Mar 2007 10:01:02 -0800" << "2007-03-05 10:01:02 UTC";
        QTest::newRow("e-mail without weekday") << true << "5 Mar 2007 10:01:02" << "2007-03-05 10:01:02 UTC";
        // The time is copied as written: "1:02" gains neither a leading zero nor seconds.
        QTest::newRow("e-mail, extra spaces") << true << " 15  Dec 2007 1:02 " << "2007-12-15 1:02 UTC";
        QTest::newRow("e-mail, full month name") << true << "5 March 2007 10:01:02" << sentinel;
        QTest::newRow("e-mail without time") << true << "5 Mar 2007" << sentinel;
        // The e-mail form turns this single element into the sentinel, while the standard form
        // below hands the same text back unchanged.
        QTest::newRow("e-mail, missing value") << true << "01/01/0100" << sentinel;
        QTest::newRow("e-mail, empty") << true << "" << sentinel;
        QTest::newRow("standard, one element stays") << false << "2007-03-05" << "2007-03-05";
        QTest::newRow("standard, missing value") << false << "01/01/0100" << "01/01/0100";
        QTest::newRow("standard, rebuilt") << false << "Tue, 6 Feb 2007 08:00:00" << "2007-02-06 08:00:00 UTC";
        QTest::newRow("standard, three elements") << false << "5 Mar 2007" << sentinel;
        // A lone weekday with its comma is not passed through as the single element "2007-03-05"
        // is; it gives the sentinel.
        QTest::newRow("standard, weekday only") << false << "Mon," << sentinel;
        QTest::newRow("standard, medium date") << false << "Mar 5, 2007" << sentinel;
        QTest::newRow("standard, empty") << false << "" << sentinel;
    }
    void dates()
    {
        QFETCH(bool, email);
        QFETCH(QString, text);
        QFETCH(QString, term);
        QCOMPARE(email ? SortedData::reassembledEmailDateString(text) : SortedData::reassembledStandardDateString(text),
                 term);
    }

    // A name term is the last word, a tab and the first word of the chosen line, once titles have
    // been removed. Middle words are dropped, so "John Q. Smith" gives "Smith\tJohn".
    void nameTerm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("nameLine");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("term");
        QTest::newRow("leading and trailing titles") << "Dr. Rev. Jane Doe Ph.D." << qint64(1) << kDefaultTitles
                                                     << "Doe\tJane";
        QTest::newRow("comma and Jr.") << "Mr. John Q. Smith, Jr.\n12 Main St" << qint64(1) << kDefaultTitles
                                       << "Smith\tJohn";
        QTest::newRow("two trailing titles") << "John Smith Jr. III" << qint64(1) << kDefaultTitles << "Smith\tJohn";
        // Only a title whose first occurrence ends the line goes.
        QTest::newRow("repeated trailing title stays") << "A Jr. B Jr." << qint64(1) << kDefaultTitles << "Jr.\tA";
        // At most two titles are taken from the front: "Dr." and "Rev." go, and "Mr." is then the
        // first word.
        QTest::newRow("three leading titles, two go") << "Dr. Rev. Mr. Al Bo" << qint64(1) << kDefaultTitles
                                                      << "Bo\tMr.";
        QTest::newRow("line 2") << "Acme\nMs. Ann Lee\n\nnotes" << qint64(2) << kDefaultTitles << "Lee\tAnn";
        QTest::newRow("line 0 is the first") << "Jane Roe\nx" << qint64(0) << kDefaultTitles << "Roe\tJane";
        QTest::newRow("line past the end is the last") << "x\nJane Roe" << qint64(5) << kDefaultTitles << "Roe\tJane";
        // Here -1 picks the last line of the address block, which ends before the empty line, so
        // the name is Ann Lee. In the next row -2 picks the last line of the whole text, Bob
        // Stone.
        QTest::newRow("last line of the address block") << "Acme Inc\nMs. Ann Lee\n\nnotes\nBob Stone" << qint64(-1)
                                                        << kDefaultTitles << "Lee\tAnn";
        QTest::newRow("last line of the text") << "Acme Inc\nMs. Ann Lee\n\nnotes\nBob Stone" << qint64(-2)
                                               << kDefaultTitles << "Stone\tBob";
        // A single word is both first and last, so it stands on both sides of the tab.
        QTest::newRow("one word") << "Cher" << qint64(1) << kDefaultTitles << "Cher\tCher";
        QTest::newRow("two spaces") << "Jane  Doe" << qint64(1) << kDefaultTitles << "Doe\tJane";
        QTest::newRow("no titles") << "Dr. Jane Doe" << qint64(1) << QStringList() << "Doe\tDr.";
        // The tab remains even when both halves are empty, so a record without a name has the term
        // "\t", not an empty string.
        QTest::newRow("no text") << "" << qint64(1) << kDefaultTitles << "\t";
    }
    void nameTerm()
    {
        QFETCH(QString, text);
        QFETCH(qint64, nameLine);
        QFETCH(QStringList, titles);
        QFETCH(QString, term);
        setTitles(titles);
        OneRecord one(text);
        one.criteria->setNameLineNumber(nameLine);
        QCOMPARE(one.catalog->nameOnLine(one.record), term);
        // The general lookup by field name must agree with the direct call. A missing value
        // becomes an empty string here, which fails even the "no text" row, since that expects a
        // tab.
        QCOMPARE(one.catalog->termForFieldRecord(QStringLiteral("Name"), one.record).value_or(QString()), term);
    }

    // In these rows offset -6 counts lines from the top of the text, -7 from its bottom, -4 from
    // the top of the address block and -5 from its bottom. Word -3 asks for the last word. All
    // rows use the six-line text in wordTerm(), whose address block is its first three lines.
    void wordTerm_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<qint64>("word");
        QTest::addColumn<QString>("term");
        QTest::newRow("top of text, word 2") << qint64(-6) << qint64(1) << qint64(2) << "Doe";
        QTest::newRow("bottom of text, last word") << qint64(-7) << qint64(1) << qint64(-3) << "words";
        QTest::newRow("bottom of text, line 2") << qint64(-7) << qint64(2) << qint64(1) << "notes";
        QTest::newRow("top of block, line 2") << qint64(-4) << qint64(2) << qint64(1) << "12";
        QTest::newRow("bottom of block, last word") << qint64(-5) << qint64(1) << qint64(-3) << "0B1";
        // Line numbers are clamped inside the block too: nine lines up from "Ottawa ON K1A 0B1"
        // stops at "Jane Doe".
        QTest::newRow("bottom of block, line 9 is the first") << qint64(-5) << qint64(9) << qint64(1) << "Jane";
        QTest::newRow("top of block, line 9 is the last") << qint64(-4) << qint64(9) << qint64(1) << "Ottawa";
        QTest::newRow("the default offset names no line") << qint64(1) << qint64(1) << qint64(1) << "";
        QTest::newRow("another offset names no line") << qint64(-8) << qint64(1) << qint64(1) << "";
        QTest::newRow("word 0 is the first") << qint64(-6) << qint64(2) << qint64(0) << "12";
    }
    void wordTerm()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, line);
        QFETCH(qint64, word);
        QFETCH(QString, term);
        OneRecord one(QStringLiteral("Jane Doe\n12 Main St\nOttawa ON K1A 0B1\n\nnotes here\nlast line words"));
        one.criteria->setWordLineOffset(offset);
        one.criteria->setWordLineNumber(line);
        one.criteria->setWordNumber(word);
        QCOMPARE(one.catalog->wordOnLine(one.record), term);
    }

    // The code is looked for at the end of the block's last line, or of the line above when the
    // last one names the country. Text that does not fit a ZIP, ZIP+4 or Canadian form gives an
    // empty term.
    void postalCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("startLine");
        QTest::addColumn<QString>("term");
        QTest::newRow("Canadian") << "Jane\n12 Main St\nOttawa ON K1A 0B1\n\nnotes" << qint64(1) << "K1A 0B1";
        QTest::newRow("ZIP+4") << "Jane\nSpringfield IL 62704-1234" << qint64(1) << "62704-1234";
        // "USA" is passed over and the line above ends in 62704. The 99999 lies below the empty
        // line, outside the block.
        QTest::newRow("ZIP above USA") << "Jane\nSpringfield IL 62704\nUSA\n\nnotes 99999" << qint64(1) << "62704";
        QTest::newRow("Canadian above Canada") << "Jane\nToronto ON M5V 3L9\nCanada" << qint64(1) << "M5V 3L9";
        // The middle line holds one space, so it is not empty and does not end the block. It
        // becomes the line above the country, and has no code.
        QTest::newRow("U.S.A. below an empty-looking line") << "Jane\n \nU.S.A." << qint64(1) << "";
        QTest::newRow("four digits") << "Hans\nBern 3011" << qint64(1) << "";
        QTest::newRow("five characters not digits") << "Jane\nTown 1234a" << qint64(1) << "";
        // This has the length of a ZIP+4, but the hyphen follows six digits instead of five.
        QTest::newRow("ten characters, wrong form") << "Jane\nTown 123456-789" << qint64(1) << "";
        QTest::newRow("three characters, short line") << "Jane\nA1B" << qint64(1) << "";
        QTest::newRow("Canadian, wrong pattern") << "Jane\nOttawa ON 11A 0B1" << qint64(1) << "";
        QTest::newRow("only USA") << "USA" << qint64(1) << "";
        // The block ends at the first empty line, so the code below it is not read.
        QTest::newRow("code after the block") << "Jane\n\nSpringfield 62704" << qint64(1) << "";
        // The settings decide where the block starts.
        QTest::newRow("block from line 4") << "Ref 12345\nx\n\nJane\nSpringfield 62704" << qint64(4) << "62704";
        QTest::newRow("block from line 1") << "Ref 12345\nx\n\nJane\nSpringfield 62704" << qint64(1) << "";
        QTest::newRow("no text") << "" << qint64(1) << "";
    }
    void postalCode()
    {
        QFETCH(QString, text);
        QFETCH(qint64, startLine);
        QFETCH(QString, term);
        OneRecord one(text);
        one.settings->setAddressBlockStartingLine(startLine);
        QCOMPARE(one.catalog->postalCode(one.record), term);
    }

    // With no document the address block counts as empty, so each term based on it takes its empty
    // form: a lone tab for the name and "" for the word and the postal code.
    void termsWithoutDocument()
    {
        OneRecord one(QStringLiteral("Jane Doe\nOttawa ON K1A 0B1"), false);
        QVERIFY(!one.catalog->hasDocument());
        one.criteria->setNameLineNumber(SortCriteriaData::LastLineOfAddressBlock);
        QCOMPARE(one.catalog->nameOnLine(one.record), QStringLiteral("\t"));
        one.criteria->setWordLineOffset(SortCriteriaData::FromTopOfAddressBlock);
        QCOMPARE(one.catalog->wordOnLine(one.record), QString(""));
        QCOMPARE(one.catalog->postalCode(one.record), QString(""));
        // The freeform text is read without a document.
        one.criteria->setNameLineNumber(1);
        QCOMPARE(one.catalog->nameOnLine(one.record), QStringLiteral("Doe\tJane"));
    }

    void documentReference()
    {
        OneRecord one(QStringLiteral("Jane Doe"), false);
        // Held by a unique pointer so the test can destroy the document while the catalog still
        // refers to it; the catalog does not own it.
        auto document = std::make_unique<FakeDocument>();
        one.catalog->setDocument(document.get());
        QVERIFY(one.catalog->hasDocument());
        QCOMPARE(one.catalog->postalCode(one.record), QStringLiteral("12345"));
        one.criteria->setWordLineOffset(SortCriteriaData::FromTopOfAddressBlock);
        one.criteria->setWordNumber(SortCriteriaData::LastWord);
        // The line number is left at its default. The block's first line is "Block of r0", whose
        // last word is the identifier, which shows that the right record was passed to the
        // document.
        QCOMPARE(one.catalog->wordOnLine(one.record), QStringLiteral("r0"));
        // A document that goes away leaves empty address blocks, not a dangling reference.
        document.reset();
        QCOMPARE(one.catalog->postalCode(one.record), QString(""));
        QCOMPARE(one.catalog->wordOnLine(one.record), QString(""));
        // The cast gives the null pointer a document type, so the call selects the object form of
        // setDocument() and not the callback form.
        one.catalog->setDocument(static_cast<const FakeDocument *>(nullptr));
        QVERIFY(!one.catalog->hasDocument());
    }

    // The kinds are 6 for the name, 7 for the word and 8 for the postal code. The record without
    // text has the lowest term in each, so it comes first when ascending and last when descending.
    void sortsByNameWordAndPostalCode_data()
    {
        QTest::addColumn<qint64>("kind");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("order");
        // r0 Doe Jane 62704, r1 Adams Zoe K1A 0B1, r2 Doe Anne 10001, r3 (no text)
        QTest::newRow("name") << qint64(6) << false << QStringList{"r3", "r1", "r2", "r0"};
        QTest::newRow("name descending") << qint64(6) << true << QStringList{"r0", "r2", "r1", "r3"};
        // The words are "9", "44", "1" and "" for r0 to r3. They compare as text, not as numbers,
        // so "44" comes before "9".
        QTest::newRow("word: first word of line 2") << qint64(7) << false << QStringList{"r3", "r2", "r1", "r0"};
        // The terms are 62704, K1A 0B1, 10001 and "" for r0 to r3; digits sort before letters,
        // which puts the Canadian code last.
        QTest::newRow("postal code") << qint64(8) << false << QStringList{"r3", "r2", "r0", "r1"};
    }
    void sortsByNameWordAndPostalCode()
    {
        QFETCH(qint64, kind);
        QFETCH(bool, descending);
        QFETCH(QStringList, order);
        Datafile datafile;
        // The title must be removed and the surname put first for this record to land beside r2:
        // "Doe\tAnne" then precedes "Doe\tJane".
        datafile.add(QStringLiteral("r0"), QStringLiteral("Dr. Jane Doe\n9 Elm St\nSpringfield IL 62704\n\nnotes"));
        datafile.add(QStringLiteral("r1"), QStringLiteral("Zoe Adams, Jr.\n44 Rue Oak\nOttawa ON K1A 0B1"));
        datafile.add(QStringLiteral("r2"), QStringLiteral("Anne Doe\n1 Broadway\nNew York NY 10001\nUSA"));
        datafile.add(QStringLiteral("r3"), QString());
        SubsetSortedDataPtr catalog = datafile.catalog(numbered(4));
        auto settings = DatafileSettingsData::settings();
        catalog->setDocument([settings](const RecordDataPtr &r) { return freeformAddressBlockForRecord(*settings, r); });
        auto criteria = SortCriteriaData::criteria();
        criteria->setCompareSelector(kind);
        criteria->setDescending(descending);
        // The line settings matter only to the word rows; the name and postal code rows run with
        // them set and must not be affected.
        criteria->setWordLineOffset(SortCriteriaData::FromTopOfAddressBlock);
        criteria->setWordLineNumber(2);
        catalog->setCriteria(criteria);
        catalog->sort();
        QCOMPARE(entryIdentifiers(*catalog), order);
    }
};

// The test class is declared in this source file, so its generated meta-object code has to be
// included here, after the class; without it the program would not link.
NORVANE_TEST_MAIN(TestSortTerms)
#include "test_sortterms.moc"
