// The records side of a window without the window: moving among records, the
// viewed-record history, moving the shown record, the empty record left behind
// and duplicate removal, on a datafile read from disk into a session alone.

#include "SessionFixture.h"
#include "TestSupport.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "RecordData.h"
#include "SortCriteriaData.h"
#include "SubsetSortedData.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using sessionfixture::kGoneField;
using sessionfixture::kNameField;
using sessionfixture::SessionFixture;


class TestDatafileSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row: the records ("" an empty one), the record shown first, the
    // commands; then what is shown, the records left in order and the history.
    void commands_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("history");

        QTest::newRow("next wraps to the first") << "a,b,c" << 0 << "next next next" << "a" << "a b c" << "a b c [a]";
        QTest::newRow("previous wraps to the last") << "a,b,c" << 0 << "previous" << "c" << "a b c" << "a [c]";
        QTest::newRow("one record goes nowhere") << "a" << 0 << "next previous first last" << "a" << "a" << "[a]";
        QTest::newRow("first and last") << "a,b,c" << 1 << "first last" << "c" << "a b c" << "b a [c]";
        QTest::newRow("first on the first does nothing") << "a,b,c" << 0 << "first" << "a" << "a b c" << "[a]";
        QTest::newRow("record number") << "a,b,c" << 0 << "goto:2" << "c" << "a b c" << "a [c]";
        QTest::newRow("record number past the last is the last") << "a,b,c" << 0 << "goto:9" << "c" << "a b c" << "a [c]";
        QTest::newRow("record number of the shown record") << "a,b,c" << 1 << "goto:1" << "b" << "a b c" << "[b]";
        QTest::newRow("an empty record left goes") << "a,,c" << 0 << "next next" << "c" << "a c" << "a [c]";
        QTest::newRow("an empty record left by number goes") << "a,,c" << 1 << "goto:0" << "a" << "a c" << "[a]";
        QTest::newRow("first passes an empty first record")
            << ",b,c" << 2 << "first" << "b" << "b c" << "c [b]";
        QTest::newRow("last passes an empty last record") << "a,b," << 0 << "last" << "b" << "a b" << "a [b]";
        QTest::newRow("back and forward") << "a,b,c" << 0 << "next next back back forward" << "b" << "a b c"
                                          << "a [b] c";
        QTest::newRow("back at the start does nothing") << "a,b,c" << 0 << "back" << "a" << "a b c" << "[a]";
        QTest::newRow("forward at the end does nothing") << "a,b,c" << 0 << "next forward" << "b" << "a b c"
                                                         << "a [b]";
        QTest::newRow("a move after going back drops what lay ahead")
            << "a,b,c,d" << 0 << "next next back last" << "d" << "a b c d" << "a b [d]";
        QTest::newRow("next after going back drops what lay ahead")
            << "a,b,c" << 0 << "next next back back next" << "b" << "a b c" << "a [b]";
        QTest::newRow("make the first record") << "a,b,c" << 2 << "makeFirst" << "c" << "c a b" << "[c]";
        QTest::newRow("make the last record") << "a,b,c" << 0 << "makeLast" << "a" << "b c a" << "[a]";
        QTest::newRow("make the last record of the last") << "a,b,c" << 2 << "makeLast" << "c" << "a b c" << "[c]";
        QTest::newRow("move down after a record") << "a,b,c,d" << 0 << "moveAfter:2" << "a" << "b c a d" << "[a]";
        QTest::newRow("move up after a record") << "a,b,c,d" << 3 << "moveAfter:0" << "d" << "a d b c" << "[d]";
        QTest::newRow("move after the record before it stays") << "a,b,c,d" << 2 << "moveAfter:1" << "c"
                                                               << "a b c d" << "[c]";
        QTest::newRow("move after a number past the last") << "a,b,c,d" << 1 << "moveAfter:9" << "b" << "a c d b"
                                                           << "[b]";
        QTest::newRow("omit shows the record that moved up") << "a,b,c" << 1 << "omit" << "c" << "a c" << "b [c]";
        QTest::newRow("omit the last shows the first") << "a,b,c" << 2 << "omit" << "a" << "a b" << "c [a]";
        QTest::newRow("omit an empty record keeps it") << "a,,c" << 1 << "omit" << "c" << "a c" << "_ [c]";
        QTest::newRow("switch to the omitted") << "a,b,c" << 1 << "omit switch" << "b" << "b" << "b c [b]";
        QTest::newRow("switch with none omitted") << "a,b" << 1 << "switch" << "b" << "a b" << "[b]";
        QTest::newRow("revert to the previous selection") << "a,b,c" << 1 << "omit revert" << "c" << "a b c"
                                                          << "b [c]";
        QTest::newRow("select all keeps the shown record") << "a,b,c" << 0 << "omit omit selectAll" << "c"
                                                           << "a b c" << "a b [c]";
    }

    void commands()
    {
        QFETCH(QString, records);
        QFETCH(int, start);
        QFETCH(QString, commands);
        SessionFixture f;
        QVERIFY(f.open(records.split(QLatin1Char(',')), start));
        f.run(commands);
        QTEST(f.shown(), "shown");
        QTEST(f.order(), "order");
        QTEST(f.history(), "history");
    }

    // A sort by a field orders the catalog, shows the first record and changes the datafile.
    void sortRecordsWithCriteria_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("order");
        QTest::newRow("ascending") << false << "a b c";
        QTest::newRow("descending") << true << "c b a";
    }

    void sortRecordsWithCriteria()
    {
        QFETCH(bool, descending);
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}, 0));
        f.document->updateChangeCount(Document::ChangeType::Cleared);
        const auto criteria = SortCriteriaData::criteria();
        criteria->setCompareSelector(SortCriteriaData::TextKind);
        criteria->setPrimaryFieldIdentifier(kNameField);
        criteria->setDescending(descending);
        f.session->sortRecordsWithCriteria(criteria);
        QTEST(f.order(), "order");
        QCOMPARE(f.session->indexOfShownRecord(), 0);
        QCOMPARE(f.shown(), f.order().left(1));
        QVERIFY(f.document->isDocumentEdited());
    }

    // Moving the shown record changes the datafile; going to another does not.
    void onlyReorderingMarksTheDatafileChanged_data()
    {
        QTest::addColumn<QString>("commands");
        QTest::addColumn<bool>("changed");
        QTest::newRow("next") << "next" << false;
        QTest::newRow("back") << "next back" << false;
        QTest::newRow("make first") << "makeFirst" << true;
        QTest::newRow("move after") << "moveAfter:0" << true;
    }

    void onlyReorderingMarksTheDatafileChanged()
    {
        QFETCH(QString, commands);
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 2));
        f.document->updateChangeCount(Document::ChangeType::Cleared);
        f.run(commands);
        QTEST(f.document->isDocumentEdited(), "changed");
    }

    // Records taken out by another window (a deletion, a merge) leave the
    // history; a record that then comes twice in a row is one entry, so going
    // back always shows another record.
    void removalNoticeTakesRecordsOutOfTheHistory()
    {
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0));
        f.run(QStringLiteral("goto:1 goto:0 goto:2"));
        QCOMPARE(f.history(), QStringLiteral("a b a [c]"));
        const RecordDataPtr b = f.session->recordAtIndex(1);
        DatafileSession::postWillDeleteRecords(f.document.get(), {b->identifier()});
        f.document->datafileRecords()->removeRecord(b);
        DatafileSession::postDidDeleteRecords(f.document.get(), {b->identifier()});
        QCOMPARE(f.history(), QStringLiteral("a [c]"));
        QCOMPARE(f.order(), QStringLiteral("a c"));
        f.run(QStringLiteral("back"));
        QCOMPARE(f.shown(), QStringLiteral("a"));
    }

    // A record shown is stamped viewed, and the one left loses the line breaks
    // and tabs a field cannot hold.
    void leavingARecordCleansItsFieldValues()
    {
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a"), QStringLiteral("b")}, 0));
        const RecordDataPtr a = f.session->shownRecord();
        auto fields = plist::Value(a->fields()).shallowCopy().toDictionary();
        fields->insert(kNameField, plist::Value(QStringLiteral("x\ty\r\nz\u2028")));
        a->setFields(fields);
        f.document->updateChangeCount(Document::ChangeType::Cleared);
        f.run(QStringLiteral("next"));
        QCOMPARE(a->fields()->value(kNameField).toString(), QStringLiteral("x y  z "));
        QVERIFY(f.document->isDocumentEdited());
    }

    // The window follows the session by its signals: another record shown, and
    // records gone.
    void signalsTellWhatChanged()
    {
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a"), QString(), QStringLiteral("c")}, 0));
        QSignalSpy shown(f.session.get(), &DatafileSession::shownRecordChanged);
        QSignalSpy records(f.session.get(), &DatafileSession::recordsChanged);
        f.run(QStringLiteral("next"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).value<RecordDataPtr>(), f.session->recordAtIndex(1));
        QCOMPARE(records.size(), 0);
        f.run(QStringLiteral("next"));
        QCOMPARE(f.shown(), QStringLiteral("c"));
        QCOMPARE(records.size(), 1);  // the empty record went
        QCOMPARE(shown.last().at(0).value<RecordDataPtr>(), f.session->shownRecord());
    }

    // A clone shows what its main window writes: leaving a record neither deletes
    // nor cleans it.
    void cloneLeavesRecordsAsTheyAre()
    {
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a"), QString(), QStringLiteral("c")}, 1));
        f.session->setIsClone(true);
        f.run(QStringLiteral("next"));
        QCOMPARE(f.shown(), QStringLiteral("c"));
        QCOMPARE(f.order(), QStringLiteral("a _ c"));
    }

    // Duplicates are records with the same field values and text; each is kept once.
    void stripDuplicateRecords_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("left");  // sorted by name, for they are sorted by the whole record
        QTest::newRow("none") << "c,a,b" << 0 << "c a b";
        QTest::newRow("pairs") << "a,b,a,c,b" << 2 << "a b c";
        QTest::newRow("three of one") << "a,a,a" << 2 << "a";
        QTest::newRow("the text tells them apart") << "a/x,a/y,a/x" << 1 << "a a";
        QTest::newRow("the case tells them apart") << "ann,Ann,ann" << 1 << "Ann ann";
    }

    void stripDuplicateRecords()
    {
        QFETCH(QString, records);
        QFETCH(QString, left);
        SessionFixture f;
        QVERIFY(f.open(records.split(QLatin1Char(',')), 0));
        QTEST(int(f.session->stripDuplicateRecords(false)), "removed");
        QCOMPARE(f.document->datafileRecords()->count(), left.split(QLatin1Char(' ')).size());
        if (QTest::currentDataTag() == QByteArrayLiteral("none")) {
            // Nothing went: the order is what it was before the sort.
            QCOMPARE(f.order(), left);
            return;
        }
        QStringList names = f.order().split(QLatin1Char(' '));
        std::sort(names.begin(), names.end());
        QCOMPARE(names.join(QLatin1Char(' ')), left);
        // With more than one left the first is shown; with one there is no record to move to.
        if (names.size() > 1) {
            QVERIFY(f.session->isValidRecord(f.session->shownRecord()));
            QCOMPARE(f.session->indexOfShownRecord(), 0);
        }
    }

    // Values of a field no longer defined go from every record, the others stay.
    void removeDeletedFieldValues()
    {
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a"), QStringLiteral("b")}, 0));
        for (qint64 i = 0; i < 2; ++i) {
            const RecordDataPtr r = f.session->recordAtIndex(i);
            auto fields = plist::Value(r->fields()).shallowCopy().toDictionary();
            fields->insert(kGoneField, plist::Value(QStringLiteral("old")));
            r->setFields(fields);
        }
        f.session->removeDeletedFieldValues();
        for (qint64 i = 0; i < 2; ++i) {
            const RecordDataPtr r = f.session->recordAtIndex(i);
            QVERIFY(!r->fields()->contains(kGoneField));
            QVERIFY(r->fields()->contains(kNameField));
        }
    }
};

NORVANE_TEST_MAIN(TestDatafileSession)
#include "test_datafile_session.moc"
