// An import into an open datafile without a window: the records added in one
// batch, then every record selected, duplicates removed in merge mode, the
// first record shown and the datafile marked changed.

#include "SessionFixture.h"
#include "TestSupport.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "ImportRecordBatch.h"
#include "RecordData.h"
#include "SubsetSortedData.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using sessionfixture::kDateField;
using sessionfixture::kNameField;
using sessionfixture::SessionFixture;

namespace {

// Adds a record per name, "a,b"; or one record "name|date" in a datafile with a date field.
void addRecords(ImportRecordBatch &batch, const QString &names)
{
    if (names.contains(QLatin1Char('|'))) {
        batch.setFieldValues(batch.addRecord(), names.split(QLatin1Char('|')));
        return;
    }
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        batch.setFieldValues(batch.addRecord(), {name});
}

}  // namespace

class TestImportRecordBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row: the datafile's records ("" an empty one) and the one shown, what
    // commands ran before the import, the records imported; then the records
    // left in order and the one shown.
    void finish_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("imported");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("shown");

        QTest::newRow("appended after the records") << "a,b" << 1 << "" << "c,d" << false << "a b c d" << "a";
        QTest::newRow("the empty record a new datafile starts with goes")
            << "" << 0 << "" << "x,y" << false << "x y" << "x";
        QTest::newRow("omitted records are selected again") << "a,b,c" << 1 << "omit" << "d" << false << "a b c d"
                                                            << "a";
        QTest::newRow("duplicates twice over are kept without merging") << "a,b" << 0 << "" << "a" << false
                                                                        << "a b a" << "a";
        QTest::newRow("merging removes duplicates") << "a,b" << 0 << "" << "a,c,c" << true << "a b c" << "a";
    }

    void finish()
    {
        QFETCH(QString, records);
        QFETCH(int, start);
        QFETCH(QString, before);
        QFETCH(QString, imported);
        QFETCH(bool, merge);
        SessionFixture f;
        QVERIFY(f.open(records.split(QLatin1Char(',')), start));
        f.run(before);
        f.document->updateChangeCount(Document::ChangeType::Cleared);
        f.session->setLastHitField(0);
        QSignalSpy listsFollow(f.session.get(), &DatafileSession::recordsChanged);

        ImportRecordBatch batch(*f.session);
        QVERIFY(batch.isValid());
        addRecords(batch, imported);
        QCOMPARE(batch.recordCount(), qint64(imported.count(QLatin1Char(',')) + 1));
        batch.finish(merge, true);

        QTEST(f.order(), "order");
        QTEST(f.shown(), "shown");
        QCOMPARE(f.session->selectedRecordCount(), f.session->catalog()->count());
        QCOMPARE(f.session->indexOfShownRecord(), 0);
        QVERIFY(f.document->isDocumentEdited());
        QCOMPARE(f.session->lastHitField(), DatafileSession::NoHitField);
        QVERIFY(!listsFollow.isEmpty());
    }

    // Values go under the fields in list order; values past the fields are not stored.
    void valuesGoUnderTheFieldsInOrder()
    {
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a|Mon, 01 Jan 2024 10:00:00 +0000")}, 0, true));
        ImportRecordBatch batch(*f.session);
        QCOMPARE(batch.fieldCount(), 2);
        const RecordDataPtr record = batch.addRecord();
        batch.setFieldValues(record, {QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("past")});
        QCOMPARE(record->fields()->value(kNameField).toString(), QStringLiteral("n"));
        QCOMPARE(record->fields()->value(kDateField).toString(), QStringLiteral("d"));
        QCOMPARE(record->fields()->size(), qsizetype(2));
    }

    // A mail import sorts on the Date field as e-mail dates, newest first.
    void finishMailSortsNewestFirst_data()
    {
        QTest::addColumn<bool>("sortNewestFirst");
        QTest::addColumn<QString>("order");
        QTest::newRow("sorted") << true << "new mid old";
        QTest::newRow("as they came") << false << "mid old new";
    }

    void finishMailSortsNewestFirst()
    {
        QFETCH(bool, sortNewestFirst);
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("mid|Wed, 10 Jan 2024 10:00:00 +0000")}, 0, true));
        f.document->updateChangeCount(Document::ChangeType::Cleared);
        ImportRecordBatch batch(*f.session);
        // (One by one: the dates hold commas.)
        addRecords(batch, QStringLiteral("old|Sun, 03 Dec 2023 08:30:00 +0000"));
        addRecords(batch, QStringLiteral("new|Fri, 02 Feb 2024 23:59:00 +0000"));
        batch.finishMail(false, sortNewestFirst);
        QTEST(f.order(), "order");
        QCOMPARE(f.session->indexOfShownRecord(), 0);
        QVERIFY(f.document->isDocumentEdited());
    }

    // A batch outlives the session it adds to (a folder import on a window that closed).
    void batchOfAGoneSessionAddsNothing()
    {
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a")}, 0));
        ImportRecordBatch batch(*f.session);
        f.session.reset();
        QVERIFY(!batch.isValid());
        QVERIFY(!batch.addRecord());
        batch.finish(false, true);
        QCOMPARE(f.document->datafileRecords()->count(), 1);
    }
};

NORVANE_TEST_MAIN(TestImportRecordBatch)
#include "test_import_record_batch.moc"
