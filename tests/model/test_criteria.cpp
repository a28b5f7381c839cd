/*
 * Runs selection criteria against catalogs of one to four small records and compares the outcome
 * with hand-written tables. Single tests go through handleCriterion, which picks the comparison by
 * a numeric tag, or straight to the helper methods for one kind of comparison. Two criteria joined
 * by and/or go through selectWithCriteriaFromOmitted, which changes the catalog's selection.
 * Number reading and the stored form of a criteria object are tested without a catalog. Each
 * catalog test builds its own Datafile, and what they share is the US English default locale, set
 * before the first of them runs.
 */
#include "TestSupport.h"

#include "FieldTextReading.h"
#include "SubsetSortCriteriaData.h"
#include "test_catalog_support.h"

#include <QLocale>

#include <cmath>

using namespace plist;
using namespace catalogtest;

namespace {

// These serve as field identifiers and, through Datafile::fieldList, as the field names too.
const QString F1 = QStringLiteral("F1");
const QString F2 = QStringLiteral("F2");
const QString F3 = QStringLiteral("F3");

using Criteria = SubsetSortCriteriaData;

// Builds a moment in the machine's own time zone; without an hour it is midnight. The date rows
// rely on this, since a value such as "Jan 5, 2007" has to equal local midnight of that day.
QDateTime local(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

}  // namespace

class TestCriteria : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the other slots. The rows are written in US forms ("1,234.5",
    // "Jan 5, 2007"), so the outcome must not hang on the locale of the machine running them.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row describes one record and one criterion. The tags pair up: an even tag from 1000 to
    // 1006 is the plain test and the odd tag after it the negated one, while 1012 to 1015 are less
    // than, greater than, equals and does not equal.
    void oneCriterion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");  // F1, F2, F3; "<missing>" for none
        // Qt Test checks that the type streamed into a row is exactly the column's type, hence the
        // qint64 around every literal tag; a bare 1000 would be an int and stop the run.
        QTest::addColumn<qint64>("where");
        // Where the subject comes from: 0 and 1 go with a field named by the next column, 1000 is
        // the whole record and 1003 the freeform text.
        QTest::addColumn<qint64>("basedOn");
        QTest::addColumn<QString>("fieldIdentifier");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("treatAs");
        QTest::addColumn<bool>("passes");

        // Only F1 is filled. F2 and F3 are left out of the record altogether, so rows that name F2
        // test an absent field rather than an empty one.
        const QStringList hello = {"Hello World", missing, missing};
        const qint64 text = Criteria::Text;
        const qint64 exact = Criteria::CaseSensitiveText;

        // contains / does not contain
        QTest::newRow("contains, ignoring case") << "" << hello << qint64(1000) << qint64(0) << F1 << "world" << text << true;
        // "Hello World" holds "World" but not "world", so the same value that passed above fails
        // once case counts.
        QTest::newRow("contains, with case") << "" << hello << qint64(1000) << qint64(0) << F1 << "world" << exact << false;
        // Only the case-sensitive code makes case count; any other treat-as code used here, such
        // as this one for dates, compares as plain text does.
        QTest::newRow("contains, dates treat-as ignores case") << "" << hello << qint64(1000) << qint64(0) << F1 << "WORLD" << qint64(1002) << true;
        QTest::newRow("does not contain") << "" << hello << qint64(1001) << qint64(0) << F1 << "xyz" << text << true;
        QTest::newRow("does not contain, found") << "" << hello << qint64(1001) << qint64(0) << F1 << "lo w" << text << false;
        // An empty value is found nowhere, unlike QString::contains, which finds an empty string
        // in every string. The negated test in the next row therefore passes.
        QTest::newRow("contains empty value") << "" << hello << qint64(1000) << qint64(0) << F1 << "" << text << false;
        QTest::newRow("does not contain empty value") << "" << hello << qint64(1001) << qint64(0) << F1 << "" << text << true;
        QTest::newRow("contains, missing field") << "" << hello << qint64(1000) << qint64(1) << F2 << "a" << text << false;
        QTest::newRow("does not contain, missing field") << "" << hello << qint64(1001) << qint64(1) << F2 << "a" << text << true;
        // With 1003 the field identifier is passed but plays no part: "BETA" is found in the text,
        // and in the next row "world" is not found although F1 holds it.
        QTest::newRow("contains in the text") << "alpha beta" << hello << qint64(1000) << qint64(1003) << F1 << "BETA" << text << true;
        QTest::newRow("contains in the text, not the fields") << "alpha" << hello << qint64(1000) << qint64(1003) << F1 << "world" << text << false;
        // The match sits in the last field, so a search that stopped after the first field would
        // fail here. The identifier is empty because a whole-record search needs none.
        QTest::newRow("whole record, third field") << "none" << QStringList{"a", "b", "needle"} << qint64(1000) << qint64(1000) << "" << "needle" << text << true;
        QTest::newRow("whole record, text") << "a needle" << QStringList{"a", "b", "c"} << qint64(1000) << qint64(1000) << "" << "needle" << text << true;
        QTest::newRow("whole record, nowhere") << "none" << QStringList{"a", "b", "c"} << qint64(1000) << qint64(1000) << "" << "needle" << text << false;
        // The negation covers the record as a whole: it passes because neither the text nor any of
        // the three fields holds the value.
        QTest::newRow("whole record, does not contain") << "none" << QStringList{"a", "b", "c"} << qint64(1001) << qint64(1000) << "" << "needle" << text << true;
        // The field spells the accented letter as e plus a combining mark (five UTF-16 units), the
        // value as a single character (four units). A unit-by-unit comparison would miss the
        // match.
        QTest::newRow("canonically equivalent forms") << "" << QStringList{QString("Cafe") + QChar(0x301), missing, missing} << qint64(1000) << qint64(0) << F1 << QString("caf") + QChar(0xE9) << text << true;

        // text is
        QTest::newRow("text is, ignoring case") << "" << QStringList{"ABC", missing, missing} << qint64(1002) << qint64(0) << F1 << "abc" << text << true;
        // The whole field has to match: "abcd" begins with "abc" but is not equal to it.
        QTest::newRow("text is, longer field") << "" << QStringList{"abcd", missing, missing} << qint64(1002) << qint64(0) << F1 << "abc" << text << false;
        QTest::newRow("text is, with case") << "" << QStringList{"ABC", missing, missing} << qint64(1002) << qint64(0) << F1 << "abc" << exact << false;
        QTest::newRow("text is not") << "" << QStringList{"abcd", missing, missing} << qint64(1003) << qint64(0) << F1 << "abc" << text << true;
        // An absent field does not equal an empty value, though both look empty; asking for
        // emptiness is left to tag 1006.
        QTest::newRow("text is, empty value and field") << "" << hello << qint64(1002) << qint64(1) << F2 << "" << text << false;
        // One matching field is enough: "abcd" in F1 fails, "Abc" in F2 equals "abc" when case is
        // ignored.
        QTest::newRow("text is, whole record field") << "x" << QStringList{"abcd", "Abc", missing} << qint64(1002) << qint64(1000) << "" << "abc" << text << true;
        QTest::newRow("text is, the text") << "Abc" << hello << qint64(1002) << qint64(1003) << F1 << "abc" << text << true;

        // begins with
        QTest::newRow("begins with") << "" << hello << qint64(1004) << qint64(0) << F1 << "hel" << text << true;
        QTest::newRow("begins with, with case") << "" << hello << qint64(1004) << qint64(0) << F1 << "hel" << exact << false;
        // "World" occurs in the field but not at its start, which tells this test apart from
        // contains.
        QTest::newRow("begins with, inside") << "" << hello << qint64(1004) << qint64(0) << F1 << "World" << text << false;
        QTest::newRow("does not begin with") << "" << hello << qint64(1005) << qint64(0) << F1 << "World" << text << true;
        // Unlike contains and text is, a whole-record search leaves the fields out here: F1 begins
        // with "ab", yet only the text "zzz" counts.
        QTest::newRow("whole record begins with reads the text only") << "zzz" << QStringList{"abc", missing, missing} << qint64(1004) << qint64(1000) << "" << "ab" << text << false;
        QTest::newRow("whole record begins with the text") << "abc" << hello << qint64(1004) << qint64(1000) << "" << "ab" << text << true;

        // is empty
        QTest::newRow("is empty, missing field") << "x" << hello << qint64(1006) << qint64(1) << F2 << "" << text << true;
        QTest::newRow("is empty, filled field") << "" << hello << qint64(1006) << qint64(0) << F1 << "" << text << false;
        QTest::newRow("is not empty") << "" << hello << qint64(1007) << qint64(0) << F1 << "" << text << true;
        // F1 is filled and named, so this passes only if the empty text is the subject.
        QTest::newRow("is empty, no text") << "" << hello << qint64(1006) << qint64(1003) << F1 << "" << text << true;
        QTest::newRow("is not empty, text") << "t" << hello << qint64(1007) << qint64(1003) << "" << "" << text << true;
        // Any based-on code but the text looks at the field value.
        QTest::newRow("is empty, whole record reads the field") << "t" << hello << qint64(1006) << qint64(1000) << "" << "" << text << true;

        // numbers
        QTest::newRow("greater than, currency") << "" << QStringList{"$12.50", missing, missing} << qint64(1013) << qint64(0) << F1 << "10" << qint64(1003) << true;
        // Both comparisons are strict: 10 against 10 is neither greater here nor less in the next
        // row.
        QTest::newRow("greater than, equal") << "" << QStringList{"10", missing, missing} << qint64(1013) << qint64(0) << F1 << "10" << qint64(1003) << false;
        QTest::newRow("less than, equal") << "" << QStringList{"10", missing, missing} << qint64(1012) << qint64(0) << F1 << "10" << qint64(1003) << false;
        QTest::newRow("less than") << "" << QStringList{"-3", missing, missing} << qint64(1012) << qint64(0) << F1 << "-2.5" << qint64(1003) << true;
        // Filled text without a number counts as 0, and 0 is less than 1. An empty field is
        // treated differently, as the rows for it show.
        QTest::newRow("less than, text reads 0") << "" << QStringList{"abc", missing, missing} << qint64(1012) << qint64(0) << F1 << "1" << qint64(1003) << true;
        QTest::newRow("greater than, grouping") << "" << QStringList{"1,234.5", missing, missing} << qint64(1013) << qint64(0) << F1 << "1000" << qint64(1003) << true;
        // An empty field fails every number test instead of counting as 0. The bounds are chosen
        // to show it: as 0 it would be less than 10, greater than -10 and different from 3, and
        // all of those rows would pass.
        QTest::newRow("less than, empty field") << "" << QStringList{"", missing, missing} << qint64(1012) << qint64(0) << F1 << "10" << qint64(1003) << false;
        QTest::newRow("greater than, empty field") << "" << QStringList{"", missing, missing} << qint64(1013) << qint64(0) << F1 << "-10" << qint64(1003) << false;
        // Against "0", an absent field that counted as 0 would pass; it fails just as an empty one
        // does.
        QTest::newRow("equals, missing field") << "" << hello << qint64(1014) << qint64(1) << F2 << "0" << qint64(1003) << false;
        QTest::newRow("does not equal, empty field") << "" << QStringList{"", missing, missing} << qint64(1015) << qint64(0) << F1 << "3" << qint64(1003) << false;
        // Numbers are compared, not their spelling: "5.0" and "5" are equal.
        QTest::newRow("equals") << "" << QStringList{"5.0", missing, missing} << qint64(1014) << qint64(0) << F1 << "5" << qint64(1003) << true;
        // The criterion's value is read like a field's, so a prefix before the number is skipped
        // on either side.
        QTest::newRow("equals, value with a prefix") << "" << QStringList{"3", missing, missing} << qint64(1014) << qint64(0) << F1 << "USD 3" << qint64(1003) << true;
        QTest::newRow("does not equal, equal") << "" << QStringList{"5.0", missing, missing} << qint64(1015) << qint64(0) << F1 << "5" << qint64(1003) << false;
        QTest::newRow("does not equal") << "" << QStringList{"6", missing, missing} << qint64(1015) << qint64(0) << F1 << "5" << qint64(1003) << true;
        // Read as 1000 this would exceed 5, so the failure shows that the exponent form is not
        // taken as a number.
        QTest::newRow("exponents do not read") << "" << QStringList{"1e3", missing, missing} << qint64(1013) << qint64(0) << F1 << "5" << qint64(1003) << false;
        // The number tests read the field whatever the based-on code.
        QTest::newRow("numbers ignore based-on") << "99" << QStringList{"12", missing, missing} << qint64(1013) << qint64(1003) << F1 << "50" << qint64(1003) << false;

        // tags outside the table
        QTest::newRow("tag 0") << "x" << hello << qint64(0) << qint64(0) << F1 << "Hello" << text << false;
        // 1016 here and 999 below lie just outside the tags in use, 1000 to 1015. F1 holds
        // "Hello", so falling back to contains or begins with would wrongly pass.
        QTest::newRow("tag 1016") << "x" << hello << qint64(1016) << qint64(0) << F1 << "Hello" << text << false;
        QTest::newRow("tag 999") << "x" << hello << qint64(999) << qint64(0) << F1 << "Hello" << text << false;
    }
    void oneCriterion()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QFETCH(qint64, where);
        QFETCH(qint64, basedOn);
        QFETCH(QString, fieldIdentifier);
        QFETCH(QString, value);
        QFETCH(qint64, treatAs);
        QFETCH(bool, passes);
        Datafile datafile;
        // Set before the catalog is used, since the catalog asks for the field list through a
        // callback into this datafile. That callback keeps a bare pointer, so the datafile must
        // outlive the catalog.
        datafile.fieldIdentifiers = {F1, F2, F3};
        // add leaves out a field given as missing but stores an empty string, so the two cases
        // reach the catalog as different records.
        datafile.add(QStringLiteral("r0"), text, {{F1, fields.at(0)}, {F2, fields.at(1)}, {F3, fields.at(2)}});
        SubsetSortedDataPtr catalog = datafile.catalog({QStringLiteral("r0")});
        QCOMPARE(catalog->handleCriterion(QStringLiteral("r0"), where, basedOn, fieldIdentifier, value, treatAs), passes);
    }

    // A date value stands for midnight at the start of its day and is compared as a moment, not as
    // a day. Noon on the 5th is thus later than "Jan 5, 2007", and only midnight is the same.
    void dateCriterion_data()
    {
        QTest::addColumn<qint64>("where");
        QTest::addColumn<qint64>("basedOn");
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<QString>("fieldValue");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("passes");
        const QDateTime noon5 = local(2007, 1, 5, 12);
        const QDateTime midnight5 = local(2007, 1, 5);
        const QDateTime noon4 = local(2007, 1, 4, 12);
        QTest::newRow("created later, same day noon") << qint64(1010) << qint64(1001) << noon5 << "" << "Jan 5, 2007" << true;
        QTest::newRow("created later, day before") << qint64(1010) << qint64(1001) << noon4 << "" << "Jan 5, 2007" << false;
        QTest::newRow("created earlier, day before") << qint64(1011) << qint64(1001) << noon4 << "" << "Jan 5, 2007" << true;
        QTest::newRow("created same, start of day") << qint64(1008) << qint64(1001) << midnight5 << "" << "Jan 5, 2007" << true;
        QTest::newRow("created same, noon") << qint64(1008) << qint64(1001) << noon5 << "" << "Jan 5, 2007" << false;
        QTest::newRow("created not same, noon") << qint64(1009) << qint64(1001) << noon5 << "" << "Jan 5, 2007" << true;
        // The test sets the modified date to nine o'clock on the 5th. The created date, noon on
        // the 4th, would fail here, so a mix-up of the two would show.
        QTest::newRow("modified later") << qint64(1010) << qint64(1002) << noon4 << "" << "Jan 5, 2007" << true;
        // The field rows keep the created date at noon on the 4th, which would give the opposite
        // result in each of these three rows; they pass only if the field is read.
        QTest::newRow("field later") << qint64(1010) << qint64(0) << noon4 << "Jan 6, 2007" << "Jan 5, 2007" << true;
        QTest::newRow("field same") << qint64(1008) << qint64(0) << noon4 << "Jan 6, 2007" << "Jan 6, 2007" << true;
        QTest::newRow("field earlier") << qint64(1011) << qint64(0) << noon4 << "Dec 31, 2006" << "Jan 1, 2007" << true;
        // A subject or value that is no date fails, negated or not.
        QTest::newRow("field no date, same") << qint64(1008) << qint64(0) << noon4 << "soon" << "Jan 5, 2007" << false;
        QTest::newRow("field no date, not same") << qint64(1009) << qint64(0) << noon4 << "soon" << "Jan 5, 2007" << false;
        QTest::newRow("empty field, not same") << qint64(1009) << qint64(0) << noon4 << "" << "Jan 5, 2007" << false;
        QTest::newRow("value no date, same") << qint64(1008) << qint64(1001) << midnight5 << "" << "tomorrow" << false;
        QTest::newRow("value no date, not same") << qint64(1009) << qint64(1001) << midnight5 << "" << "tomorrow" << false;
        // Noon on the 5th is later than midnight that day, so this row and the next would pass if
        // the value were read as a date. Only the short month form is accepted.
        QTest::newRow("value full month name") << qint64(1010) << qint64(1001) << noon5 << "" << "January 5, 2007" << false;
        QTest::newRow("value numeric form") << qint64(1010) << qint64(1001) << noon5 << "" << "1/5/2007" << false;
    }
    void dateCriterion()
    {
        QFETCH(qint64, where);
        QFETCH(qint64, basedOn);
        QFETCH(QDateTime, created);
        QFETCH(QString, fieldValue);
        QFETCH(QString, value);
        QFETCH(bool, passes);
        Datafile datafile;
        RecordDataPtr record = datafile.add(QStringLiteral("r0"), QString(), {{F1, fieldValue}});
        record->setCreatedDate(Date::fromDateTime(created));
        // The same for every row; only the row based on the modified date depends on it.
        record->setModifiedDate(Date::fromDateTime(local(2007, 1, 5, 9)));
        SubsetSortedDataPtr catalog = datafile.catalog({QStringLiteral("r0")});
        QCOMPARE(catalog->handleCriterion(QStringLiteral("r0"), where, basedOn, F1, value, qint64(1002)), passes);
        // The freeform text is read as a date in the same way.
        record->setTextString(fieldValue);
        // Limited to the rows based on the field. The created and modified rows carry an empty
        // field value, so the text would hold no date and their expected results would not apply.
        if (basedOn == 0)
            QCOMPARE(catalog->handleCriterion(QStringLiteral("r0"), where, qint64(1003), F1, value, qint64(1002)), passes);
    }

    // Calls the helpers directly, where case and negation are plain flags instead of being derived
    // from the tag and treat-as code. The results must agree with those of the corresponding tags
    // above.
    void helpersMatchTheDispatch()
    {
        Datafile datafile;
        datafile.add(QStringLiteral("r0"), QStringLiteral("Body"), {{F1, "12"}});
        SubsetSortedDataPtr catalog = datafile.catalog({QStringLiteral("r0")});
        const QString r0 = QStringLiteral("r0");
        // The last two flags are case sensitivity, then negation: "od" is found in "Body", while
        // "OD" in the next line is not once case counts.
        QVERIFY(catalog->handleContainsCriterion(r0, 1003, F1, "od", false, false));
        QVERIFY(!catalog->handleContainsCriterion(r0, 1003, F1, "OD", true, false));
        QVERIFY(catalog->handleTextEqualsCriterion(r0, 0, F1, "12", false, false));
        QVERIFY(catalog->handleBeginsWithCriterion(r0, 1003, F1, "bo", false, false));
        // The record was given no F2, so the field reads as empty.
        QVERIFY(catalog->handleIsEmptyCriterion(r0, 1, F2, false));
        // "12" is no date, so the comparison fails even with the last flag set.
        QVERIFY(!catalog->handleDateComparison(r0, 0, F1, "Jan 5, 2007", 0, true));
        QVERIFY(catalog->handleIsLessThanCriterion(r0, 0, F1, "13", false));
        // With the last flag set, 12 passes against 11, the other side of the bound from the line
        // before.
        QVERIFY(catalog->handleIsLessThanCriterion(r0, 0, F1, "11", true));
        QVERIFY(catalog->handleNumberEqualsCriterion(r0, 0, F1, "12.00", false));
        // An identifier without record reads as empty.
        QVERIFY(catalog->handleIsEmptyCriterion(QStringLiteral("ghost"), 1003, F1, false));
        // Passes through the negation: an empty text does not contain "x".
        QVERIFY(catalog->handleContainsCriterion(QStringLiteral("ghost"), 1003, F1, "x", false, true));
        // Without a record there is no number, and the test fails as it does for an empty field;
        // read as 0 it would be less than 13 and pass.
        QVERIFY(!catalog->handleIsLessThanCriterion(QStringLiteral("ghost"), 0, F1, "13", false));
    }

    // Criterion 1 matches r0 and r1, criterion 2 matches r0 and r2. That leaves r0 for both and
    // r0, r1, r2 for either, while r3 is selected only by select all. The lists are in catalog
    // order.
    void andOr_data()
    {
        QTest::addColumn<bool>("andSelect");
        QTest::addColumn<bool>("orSelect");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QStringList>("selected");
        // r0 a,x  r1 a,y  r2 b,x  r3 b,y; criterion 1: F1 is a; criterion 2: F2 is x
        QTest::newRow("criterion 1 alone") << false << false << false << QStringList{"r0", "r1"};
        QTest::newRow("and") << true << false << false << QStringList{"r0"};
        QTest::newRow("or") << false << true << false << QStringList{"r0", "r1", "r2"};
        QTest::newRow("and wins over or") << true << true << false << QStringList{"r0"};
        QTest::newRow("select all overrides") << true << false << true << QStringList{"r0", "r1", "r2", "r3"};
    }
    void andOr()
    {
        QFETCH(bool, andSelect);
        QFETCH(bool, orSelect);
        QFETCH(bool, selectAll);
        QFETCH(QStringList, selected);
        Datafile datafile;
        datafile.add(QStringLiteral("r0"), QString(), {{F1, "a"}, {F2, "x"}});
        datafile.add(QStringLiteral("r1"), QString(), {{F1, "a"}, {F2, "y"}});
        datafile.add(QStringLiteral("r2"), QString(), {{F1, "b"}, {F2, "x"}});
        datafile.add(QStringLiteral("r3"), QString(), {{F1, "b"}, {F2, "y"}});
        SubsetSortedDataPtr catalog = datafile.catalog(numbered(4));
        auto criteria = SubsetSortCriteriaData::criteria();
        // A new criteria object selects all records, which overrides both criteria, so this has to
        // be set explicitly for them to count.
        criteria->setSelectAllRecords(selectAll);
        // The first based-on code stays at its default of 0, which reads the field named here.
        criteria->setBasedOnIdentifier1(F1);
        criteria->setWherePopup1(Criteria::TextIs);
        criteria->setWhereField1(QStringLiteral("a"));
        // Criterion 2 is filled in for every row, so the row with neither flag shows that it is
        // ignored until and/or is set.
        criteria->setBasedOnPopup2(1);
        criteria->setBasedOnIdentifier2(F2);
        criteria->setWherePopup2(Criteria::TextIs);
        criteria->setWhereField2(QStringLiteral("x"));
        criteria->setAndSelect(andSelect);
        criteria->setOrSelect(orSelect);
        // False draws from the entries selected now. The catalog starts with everything selected,
        // so all four records are tested.
        QVERIFY(catalog->selectWithCriteriaFromOmitted(criteria, false));
        QCOMPARE(catalog->selectedIdentifiers(), selected);
        // Compares pointers: the catalog must hold this very object, not an equal copy.
        QCOMPARE(catalog->criteria(), criteria);
    }

    // A number may follow other text but has to end the string: "$12.50" reads as 12.5, "12 " and
    // "about 12 apples" do not read at all. No number is a result of its own here; counting it as
    // 0 is up to the criterion tests.
    void numberReading_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");  // NaN: no number
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        const double none = std::nan("");
        QTest::newRow("plain") << us << "12.50" << 12.5;
        QTest::newRow("currency prefix") << us << "$12.50" << 12.5;
        QTest::newRow("negative") << us << "-3" << -3.0;
        QTest::newRow("leading point") << us << ".5" << 0.5;
        QTest::newRow("grouping") << us << "1,234.5" << 1234.5;
        QTest::newRow("text before and after") << us << "about 12 apples" << none;
        QTest::newRow("trailing space") << us << "12 " << none;
        QTest::newRow("exponent") << us << "1e3" << none;
        // A sign is not skipped like a currency prefix, so this is no number rather than -5.
        QTest::newRow("two signs") << us << "--5" << none;
        QTest::newRow("no digits") << us << "abc" << none;
        QTest::newRow("empty") << us << "" << none;
        QTest::newRow("German decimal comma") << de << "12,50" << 12.5;
        // Point and comma swap roles with the locale: the point groups thousands and the comma
        // starts the decimals, giving 1234.5.
        QTest::newRow("German grouping") << de << "EUR 1.234,5" << 1234.5;
        QTest::newRow("German plain integer") << de << "42" << 42.0;
    }
    void numberReading()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(double, number);
        // The locale is passed in, so these rows do not depend on the default set in initTestCase.
        const std::optional<double> read = FieldNumberReader(locale).read(text);
        // NaN is unequal even to itself, so the marker for no number has to be tested with isnan.
        if (std::isnan(number)) {
            QVERIFY2(!read, qPrintable(QString::number(read.value_or(0))));
        } else {
            // A failed check leaves the function, so the line below never dereferences an empty
            // optional.
            QVERIFY(read);
            QCOMPARE(*read, number);
        }
    }

    // Follows one criteria object through its defaults, its dictionary, a reset and a copy. The
    // order matters: the later checks rely on the identifiers and the and flag set in between.
    void criteriaKeysAndDefaults()
    {
        auto criteria = SubsetSortCriteriaData::criteria();
        QVERIFY(criteria->selectAllRecords());
        QCOMPARE(criteria->basedOnPopup1(), 0);
        QCOMPARE(criteria->basedOnIdentifier1(), QString(""));
        QCOMPARE(criteria->wherePopup2(), 0);
        QCOMPARE(criteria->whereField2(), QString(""));
        QVERIFY(!criteria->andSelect());
        QVERIFY(!criteria->orSelect());
        criteria->setBasedOnIdentifier1(QStringLiteral("ID1"));
        criteria->setBasedOnIdentifier2(QStringLiteral("ID2"));
        criteria->setSelectAllRecords(false);
        criteria->setAndSelect(true);
        DictionaryPtr stored = criteria->dictionary();
        // The key has a doubled i, "Identifiier". Lookups are by exact string, so this spelling is
        // part of the stored format.
        QCOMPARE(stored->value(QStringLiteral("SubsetBasedOnIdentifiier1")), Value("ID1"));
        QCOMPARE(stored->value(QStringLiteral("SubsetBasedOnIdentifiier2")), Value("ID2"));
        // The criteria's own reset sets select-all and nothing else.
        criteria->resetSubsetCriteria();
        QVERIFY(criteria->selectAllRecords());
        QVERIFY(criteria->andSelect());
        // Despite its name this leaves the criteria filled: the first identifier still reads ID1
        // afterwards, and the copy below still carries ID2.
        criteria->removeAllObjects();
        QCOMPARE(criteria->basedOnIdentifier1(), QStringLiteral("ID1"));
        // The cast yields null unless copy made an object of the criteria class itself, so the
        // check after it guards the type as well as the later reads.
        auto copy = std::dynamic_pointer_cast<SubsetSortCriteriaData>(criteria->copy());
        QVERIFY(copy);
        QCOMPARE(copy->basedOnIdentifier2(), QStringLiteral("ID2"));
        // Selection criteria carry the sort keys too.
        QCOMPARE(copy->primaryFieldIdentifier(), QStringLiteral("Text"));
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so the moc output has to
// be included after it.
NORVANE_TEST_MAIN(TestCriteria)
#include "test_criteria.moc"
