/*
 * Builds small in-memory record sets, sorts them by criteria and checks the resulting order of
 * identifiers. The sorting tests fill a Datafile, ask it for a catalog over a list of identifiers,
 * attach a criteria object and then call sort(). The order of that list is the starting point, and
 * equal terms keep it in an ascending sort. Other tests skip the sort and check the term read from
 * a record, or how the criteria are stored in their dictionary. No test relies on data left by
 * another; the one thing they share is the default locale set at the start.
 */
#include "TestSupport.h"

#include "SortCriteriaData.h"
#include "SubsetSortCriteriaData.h"
#include "test_catalog_support.h"

#include <QLocale>

using namespace plist;
using namespace catalogtest;

namespace {

const QString F = QStringLiteral("F");
const QString G = QStringLiteral("G");

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table for the
// slot of the same name without that ending, which then runs once per row, so records built inside
// a test body are new for each row.
class TestSortKinds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the tests. Fixing the default locale keeps a machine's
    // regional settings from changing how anything that consults it reads text such as "1,000".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void sortsByKind_data()
    {
        QTest::addColumn<qint64>("kind");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("valuesF");  // record i's field F; "<missing>": none
        QTest::addColumn<QStringList>("valuesG");
        QTest::addColumn<QStringList>("texts");
        // Expected identifiers after the sort, where "r" plus a number names the record built from
        // that position in the value columns.
        QTest::addColumn<QStringList>("order");

        // An empty list leaves a column unused: the test body then gives the records no value for
        // that field, or an empty text.
        const QStringList none;
        // Case is ignored, so "Apple" (r1) and "apple" (r2) tie and stay in catalog order, ahead
        // of "fig" and "pear".
        QTest::newRow("text, ties keep their order")
            << qint64(1) << F << QString() << false << false << QStringList{"pear", "Apple", "apple", "fig"} << none
            << none << QStringList{"r1", "r2", "r3", "r0"};
        // Descending is the exact mirror of the ascending result, ties included: r2 now comes
        // before r1. A stable sort with a reversed comparison would leave r1 first and fail here.
        QTest::newRow("text descending reverses the whole order")
            << qint64(1) << F << QString() << false << true << QStringList{"pear", "Apple", "apple", "fig"} << none
            << none << QStringList{"r0", "r3", "r2", "r1"};
        QTest::newRow("kind 0 sorts as text")
            << qint64(0) << F << QString() << false << false << QStringList{"pear", "Apple", "apple", "fig"} << none
            << none << QStringList{"r1", "r2", "r3", "r0"};
        QTest::newRow("kind 12 sorts as text")
            << qint64(12) << F << QString() << false << false << QStringList{"pear", "Apple", "apple", "fig"}
            << none << none << QStringList{"r1", "r2", "r3", "r0"};
        QTest::newRow("missing values first")
            << qint64(1) << F << QString() << false << false << QStringList{"b", missing, "a"} << none << none
            << QStringList{"r1", "r2", "r0"};
        QTest::newRow("missing values last descending")
            << qint64(1) << F << QString() << false << true << QStringList{"b", missing, "a"} << none << none
            << QStringList{"r0", "r2", "r1"};
        // With case, capitals come before small letters: "A" (r3), "B" (r1), "a" (r2), "b" (r0).
        // Ignoring case would group the two a's ahead of the two b's.
        QTest::newRow("with case")
            << qint64(1) << F << QString() << true << false << QStringList{"b", "B", "a", "A"} << none << none
            << QStringList{"r3", "r1", "r2", "r0"};
        // r0 and r1 share "x" in the first field, so "1" against "2" in the second puts r1 first.
        // The "9" of r2 has no effect, because its "a" already decides.
        QTest::newRow("secondary breaks ties")
            << qint64(1) << F << G << false << false << QStringList{"x", "x", "a"} << QStringList{"2", "1", "9"}
            << none << QStringList{"r2", "r1", "r0"};
        // empty (-400000000) < missing (-399999999) < abc (0) < $5 (5) < 9 < 10
        QTest::newRow("numbers")
            << qint64(2) << F << QString() << false << false << QStringList{"10", "abc", "", "$5", missing, "9"}
            << none << none << QStringList{"r2", "r4", "r1", "r3", "r5", "r0"};
        // The comma must be read as grouping: "1,000" is 1000 and follows 999.75. Read as a
        // decimal point it would give 1 and come before it. As text, "-10" and "-2.5" would also
        // be ordered by their characters and not by value.
        QTest::newRow("numbers with grouping and decimals")
            << qint64(2) << F << QString() << false << false << QStringList{"1,000", "-2.5", "999.75", "-10"}
            << none << none << QStringList{"r3", "r1", "r2", "r0"};
        // "2" and "2.0" are the same number, so r0 stays ahead of r2 although their texts differ.
        QTest::newRow("number ties keep their order")
            << qint64(2) << F << QString() << false << false << QStringList{"2", "1", "2.0", "1"} << none << none
            << QStringList{"r1", "r3", "r0", "r2"};
        // With a second field the term is text: "10\tx" sorts before "9\tx".
        QTest::newRow("numbers with a secondary field compare as text")
            << qint64(2) << F << G << false << false << QStringList{"9", "10"} << QStringList{"x", "x"} << none
            << QStringList{"r1", "r0"};
        // A missing date comes first and text that is no date comes last, so the two are not
        // treated alike. Between them the order is by time: January 2006, January 2007, March
        // 2007. The weekday in front of r4's date is accepted.
        QTest::newRow("standard dates")
            << qint64(3) << F << QString() << false << false
            << QStringList{"5 Mar 2007 10:00:00", "1 Jan 2006 09:00:00", missing, "garbage", "Sat, 6 Jan 2007 00:00:00"}
            << none << none << QStringList{"r2", "r1", "r4", "r0", "r3"};
        // Here r3, with its month spelled out, lands right after the missing value and ahead of
        // 1999, so it is not ranked as a March 2007 date. The 1999 date shows that the weekday and
        // the zone may be left out.
        QTest::newRow("e-mail dates")
            << qint64(4) << F << QString() << false << false
            << QStringList{"Mon, 5 Mar 2007 10:01:02 -0800", "Tue, 6 Feb 2007 08:00:00 +0000", missing,
                           "5 March 2007 10:01:02", "12 Dec 1999 23:59:59"}
            << none << none << QStringList{"r2", "r3", "r4", "r1", "r0"};
        // Field F alone would give r0, r1, r2. The expected order comes from the texts, compared
        // without case, so "Banana" falls between "apple" and "cherry".
        QTest::newRow("freeform text whatever the primary field")
            << qint64(11) << F << G << false << false << QStringList{"a", "b", "c"} << none
            << QStringList{"cherry", "apple", "Banana"} << QStringList{"r1", "r2", "r0"};
        QTest::newRow("primary Text is the freeform text")
            << qint64(1) << QStringLiteral("Text") << QString() << false << false << none << none
            << QStringList{"cherry", "", "apple"} << QStringList{"r1", "r2", "r0"};
        // Long texts (held as UTF-8) that agree well past their first dozen characters.
        const QString notes = QStringLiteral("Notes from the weekly meeting of the garden club, caf\u00e9: ");
        QTest::newRow("long freeform texts alike at the start")
            << qint64(11) << F << QString() << false << false << QStringList{"a", "b", "c"} << none
            << QStringList{notes + "cherry and more", notes + "apple and more", notes + "Banana"}
            << QStringList{"r1", "r2", "r0"};
        // Ascending with case, the bare prefix (r3) comes first as the shortest, then "B", "a" and
        // "b"; descending turns that round.
        QTest::newRow("long texts alike at the start, with case, descending")
            << qint64(1) << QStringLiteral("Text") << QString() << true << true << none << none
            << QStringList{notes + "b", notes + "B", notes + "a", notes} << QStringList{"r0", "r2", "r1", "r3"};
        // r1 and r2 agree on "a" in the first field, so the second one decides, "1" before "2".
        // The first field still outranks it: r0 has "1" there but comes last because of its "b".
        QTest::newRow("all fields")
            << qint64(5) << F << QString() << false << false << QStringList{"b", "a", "a"}
            << QStringList{"1", "2", "1"} << QStringList{"", "", ""} << QStringList{"r2", "r1", "r0"};
    }
    void sortsByKind()
    {
        QFETCH(qint64, kind);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, descending);
        QFETCH(QStringList, valuesF);
        QFETCH(QStringList, valuesG);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, order);

        Datafile datafile;
        datafile.fieldIdentifiers = {F, G};
        // The longest column sets the number of records, since a row may fill just the texts or
        // just one field. The value() calls below supply a default past the end of the shorter
        // lists.
        const qsizetype count = std::max({valuesF.size(), valuesG.size(), texts.size()});
        const QStringList identifiers = numbered(int(count));
        for (qsizetype i = 0; i < count; ++i) {
            datafile.add(identifiers.at(i), texts.value(i),
                         {{F, valuesF.value(i, missing)}, {G, valuesG.value(i, missing)}});
        }
        SubsetSortedDataPtr catalog = datafile.catalog(identifiers);

        auto criteria = SortCriteriaData::criteria();
        criteria->setCompareSelector(kind);
        criteria->setPrimaryFieldIdentifier(primary);
        criteria->setSecondaryFieldIdentifier(secondary);
        criteria->setCaseSensitive(caseSensitive);
        criteria->setDescending(descending);
        // The criteria must be attached before sort(), which takes the kind, fields and direction
        // from them.
        catalog->setCriteria(criteria);
        QVERIFY(catalog->sort());
        QCOMPARE(entryIdentifiers(*catalog), order);
        // The selection list follows the new order.
        QCOMPARE(catalog->selectedIdentifiers(), order);
    }

    void recordDatesSortInTimeOrder_data()
    {
        QTest::addColumn<qint64>("kind");
        QTest::addColumn<QStringList>("order");
        // No primary field is set for these rows; the kind alone selects which of the two record
        // dates is compared. The dates are chosen so that the two orders differ.
        QTest::newRow("created") << qint64(9) << QStringList{"r1", "r2", "r0"};
        QTest::newRow("modified") << qint64(10) << QStringList{"r2", "r0", "r1"};
    }
    void recordDatesSortInTimeOrder()
    {
        QFETCH(qint64, kind);
        QFETCH(QStringList, order);
        Datafile datafile;
        const QList<QDateTime> created = {QDateTime({2007, 1, 5}, {12, 0}, Qt::UTC), QDateTime({1999, 12, 31}, {23, 0}, Qt::UTC),
                                          QDateTime({2006, 6, 1}, {0, 0}, Qt::UTC)};
        // 1950 lies before the Unix epoch, so r2 comes first just when times before 1970 compare
        // as earlier ones.
        const QList<QDateTime> modified = {QDateTime({2010, 1, 1}, {0, 0}, Qt::UTC), QDateTime({2011, 1, 1}, {0, 0}, Qt::UTC),
                                           QDateTime({1950, 1, 1}, {0, 0}, Qt::UTC)};
        for (int i = 0; i < 3; ++i) {
            RecordDataPtr record = datafile.add(QStringLiteral("r%1").arg(i));
            record->setCreatedDate(Date::fromDateTime(created.at(i)));
            record->setModifiedDate(Date::fromDateTime(modified.at(i)));
        }
        SubsetSortedDataPtr catalog = datafile.catalog(numbered(3));
        auto criteria = SortCriteriaData::criteria();
        criteria->setCompareSelector(kind);
        catalog->setCriteria(criteria);
        catalog->sort();
        QCOMPARE(entryIdentifiers(*catalog), order);
    }

    void termForField_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("term");  // "<missing>": nothing
        QTest::newRow("field") << F << "a";
        QTest::newRow("field the record lacks") << QStringLiteral("Z") << missing;
        // The field values come first, in the order of the datafile's field identifiers, then the
        // text, joined by tabs.
        QTest::newRow("all fields") << QStringLiteral("AllFields") << "a\tb\tc";
        QTest::newRow("text") << QStringLiteral("Text") << "c";
        QTest::newRow("empty identifier is the text") << QString("") << "c";
        QTest::newRow("created date") << QStringLiteral("CreatedDate") << "2007-01-05 12:00:00 +0000";
        // The year 100 is padded to four digits, which keeps date terms of equal length and in
        // time order when compared as text.
        QTest::newRow("modified date") << QStringLiteral("ModifiedDate") << "0100-03-01 00:00:05 +0000";
    }
    void termForField()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, term);
        Datafile datafile;
        datafile.fieldIdentifiers = {F, G};
        RecordDataPtr record = datafile.add(QStringLiteral("r0"), QStringLiteral("c"), {{F, "a"}, {G, "b"}});
        // 13:00 at one hour ahead of UTC is 12:00 UTC, so the expected term shows that dates are
        // written in UTC and not in the zone they were given in.
        record->setCreatedDate(Date::fromDateTime(QDateTime({2007, 1, 5}, {13, 0}, Qt::OffsetFromUTC, 3600)));
        record->setModifiedDate(Date::fromDateTime(QDateTime({100, 3, 1}, {0, 0, 5}, Qt::UTC)));
        SubsetSortedDataPtr catalog = datafile.catalog({QStringLiteral("r0")});
        const std::optional<QString> result = catalog->termForFieldRecord(identifier, record);
        // A field the record lacks must yield no value at all, which differs from an empty string.
        // In the other branch value_or turns an absent term into a visible mismatch.
        if (term == missing)
            QVERIFY(!result);
        else
            QCOMPARE(result.value_or(missing), term);
    }

    // Records are looked up many entries at a time: entries without a record,
    // without the field or with a value of another kind, and omitted ones, on
    // either side of where one lookup's entries end and the next one's begin,
    // each keep their own term and flag.
    void damagedEntriesAmongManyKeepTheirTerms_data()
    {
        QTest::addColumn<qint64>("kind");
        QTest::addColumn<QStringList>("order");
        // Values 100 down to 61: a number sort reverses the records, a text sort puts "100" first.
        QStringList byNumber{"r15", "ghost", "r33"}, byText{"r15", "ghost", "r33", "r0"};
        for (int i = 39; i >= 0; --i)
            if (i != 15 && i != 16 && i != 33)
                byNumber.append(QStringLiteral("r%1").arg(i));
        for (int i = 39; i >= 1; --i)
            if (i != 15 && i != 16 && i != 33)
                byText.append(QStringLiteral("r%1").arg(i));
        QTest::newRow("numbers") << qint64(SortCriteriaData::NumberKind) << byNumber;
        QTest::newRow("text") << qint64(SortCriteriaData::TextKind) << byText;
    }
    void damagedEntriesAmongManyKeepTheirTerms()
    {
        QFETCH(qint64, kind);
        QFETCH(QStringList, order);
        Datafile datafile;
        datafile.fieldIdentifiers = {F};
        QStringList identifiers;
        for (int i = 0; i < 40; ++i) {
            // The identifier is listed even for the entry that gets no record, so the catalog
            // holds an entry whose lookup finds nothing. The special entries sit at 14 to 17 and
            // at 32 and 33, around multiples of 16.
            identifiers.append(i == 16 ? QStringLiteral("ghost") : QStringLiteral("r%1").arg(i));
            if (i == 16)
                continue;
            const RecordDataPtr record = datafile.add(identifiers.last(), QString(),
                                                      {{F, i == 15 ? missing : QString::number(100 - i)}});
            if (i == 33)
                record->fields()->insert(F, plist::Value(qint64(7)));
        }
        SubsetSortedDataPtr catalog = datafile.catalog(identifiers);
        for (const char *omitted : {"r14", "r17", "r32"})
            catalog->omitIdentifierRebuild(QString::fromLatin1(omitted), false);

        auto criteria = SortCriteriaData::criteria();
        criteria->setCompareSelector(kind);
        criteria->setPrimaryFieldIdentifier(F);
        catalog->setCriteria(criteria);
        QVERIFY(catalog->sort());
        QCOMPARE(entryIdentifiers(*catalog), order);
        // Omitted entries still take part in the sort and stay among the entries; they are left
        // out of the selection alone, whose remaining identifiers follow the same order.
        QStringList selected = order;
        for (const QString &omitted : {QStringLiteral("r14"), QStringLiteral("r17"), QStringLiteral("r32")})
            selected.removeOne(omitted);
        QCOMPARE(catalog->selectedIdentifiers(), selected);
    }

    void entriesWithoutRecordSortAsEmpty()
    {
        Datafile datafile;
        datafile.add(QStringLiteral("r0"), QString(), {{F, "b"}});
        datafile.add(QStringLiteral("r1"), QString(), {{F, "-5"}});
        SubsetSortedDataPtr catalog = datafile.catalog({QStringLiteral("r0"), QStringLiteral("ghost"), QStringLiteral("r1")});
        auto criteria = SortCriteriaData::criteria();
        criteria->setPrimaryFieldIdentifier(F);
        catalog->setCriteria(criteria);
        catalog->sort();
        QCOMPARE(entryIdentifiers(*catalog), (QStringList{"ghost", "r1", "r0"}));
        // The catalog sees changes made to the criteria object it already holds, so a new sort()
        // is enough and setCriteria is not called again. As numbers, "b" counts as 0 and stays
        // above -5.
        criteria->setCompareSelector(SortCriteriaData::NumberKind);
        catalog->sort();
        // The missing record's value is missing: -399999999, below -5.
        QCOMPARE(entryIdentifiers(*catalog), (QStringList{"ghost", "r1", "r0"}));
    }

    void selectionCriteriaSortByTheirSortKeys()
    {
        // A catalog whose criteria are selection criteria sorts by the sort keys they carry.
        Datafile datafile;
        datafile.add(QStringLiteral("r0"), QStringLiteral("b"), {{F, "1"}});
        datafile.add(QStringLiteral("r1"), QStringLiteral("a"), {{F, "2"}});
        SubsetSortedDataPtr catalog = datafile.catalog(numbered(2));
        // With no field set, the default primary is the text, so "a" (r1) comes first. Switching
        // to F below compares "1" with "2" and turns the order round.
        auto criteria = SubsetSortCriteriaData::criteria();
        catalog->setCriteria(criteria);
        catalog->sort();
        QCOMPARE(entryIdentifiers(*catalog), (QStringList{"r1", "r0"}));
        criteria->setPrimaryFieldIdentifier(F);
        catalog->sort();
        QCOMPARE(entryIdentifiers(*catalog), (QStringList{"r0", "r1"}));
    }

    void criteriaDictionaryKeepsOnlySetKeys()
    {
        auto criteria = SortCriteriaData::criteria();
        // These are defaults supplied on reading. Asking for them stores nothing, as the key list
        // checked further down shows.
        QCOMPARE(criteria->primaryFieldIdentifier(), QStringLiteral("Text"));
        QVERIFY(criteria->secondaryFieldIdentifier().isNull());
        QCOMPARE(criteria->compareSelector(), 1);
        QCOMPARE(criteria->nameLineNumber(), 1);
        QCOMPARE(criteria->wordLineNumber(), 1);
        QCOMPARE(criteria->wordLineOffset(), 1);
        QCOMPARE(criteria->wordNumber(), 1);
        QVERIFY(!criteria->caseSensitive());
        criteria->setCompareSelector(2);
        criteria->setSecondaryFieldIdentifier(G);
        // Holds the two keys set above plus the format entry; the defaults that were merely read
        // do not appear.
        DictionaryPtr stored = criteria->dictionary();
        QCOMPARE(stored->keys(), (QStringList{"SortCompareSelector", "SortSecondaryFieldIdentifier", "DataFormat"}));
        // A null identifier removes the key instead of storing an empty value, which brings back
        // the unset state.
        criteria->setSecondaryFieldIdentifier(QString());
        QVERIFY(!criteria->mutableDictionary()->contains(QStringLiteral("SortSecondaryFieldIdentifier")));
        // An empty primary identifier reads as the default.
        criteria->setPrimaryFieldIdentifier(QStringLiteral(""));
        QCOMPARE(criteria->primaryFieldIdentifier(), QStringLiteral("Text"));
        auto back = SortCriteriaData::criteriaWithDictionary(criteria->dictionary());
        QVERIFY(back);
        QCOMPARE(back->compareSelector(), 2);
        // The cast checks the dynamic type: a copy has to remain sort criteria and not become a
        // plain base object.
        QVERIFY(std::dynamic_pointer_cast<SortCriteriaData>(back->copy()));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it;
// without that include its meta-object code would be undefined at link time.
NORVANE_TEST_MAIN(TestSortKinds)
#include "test_sortkinds.moc"
