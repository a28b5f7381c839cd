// An import into an open datafile without a window: the records added in one
// batch, then every record selected, duplicates removed in merge mode, the
// record shown before the import left (deleted when empty), the first record
// shown and the datafile marked changed; and a file read with the formats
// library, added through the session and saved, as it lands on disk.

#include "SessionFixture.h"
#include "TestSupport.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "ImportRecordBatch.h"
#include "RecordData.h"
#include "SubsetSortedData.h"
#include "formats/DelimitedText.h"
#include "plist/PropertyList.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using sessionfixture::kDateField;
using sessionfixture::kNameField;
using sessionfixture::SessionFixture;

namespace {

// Adds a record per name, "a,b" ("_" an empty one); or one record "name|date" in a datafile with a date field.
void addRecords(ImportRecordBatch &batch, const QString &names)
{
    if (names.contains(QLatin1Char('|'))) {
        batch.setFieldValues(batch.addRecord(), names.split(QLatin1Char('|')));
        return;
    }
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        batch.setFieldValues(batch.addRecord(), {name == QLatin1String("_") ? QString() : name});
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
        QTest::newRow("an empty record shown when appending is left, and goes")
            << "a,,b" << 1 << "" << "c" << false << "a b c" << "a";
        QTest::newRow("an empty record not shown stays where it is")
            << "a,,b" << 2 << "" << "c" << false << "a _ b c" << "a";
        QTest::newRow("the record shown last before appending is left for the first")
            << "a,b" << 1 << "" << "c" << false << "a b c" << "a";
        QTest::newRow("an empty record imported first is shown") << "" << 0 << "" << "_,x" << false << "_ x" << "_";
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

    // The history gains the first record once, as a person moving to it would add it.
    void theHistoryEndsAtTheFirstRecord()
    {
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0));
        f.run(QStringLiteral("next next"));
        QCOMPARE(f.history(), QStringLiteral("a b [c]"));
        ImportRecordBatch batch(*f.session);
        addRecords(batch, QStringLiteral("d,e"));
        batch.finish(false, true);
        QCOMPARE(f.history(), QStringLiteral("a b c [a]"));
        f.run(QStringLiteral("back"));
        QCOMPARE(f.shown(), QStringLiteral("c"));
    }

    // A CSV file read with the formats library and added through the session of an
    // open datafile, then saved: the file holds the records in catalog order.
    void delimitedTextReachesTheDisk_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QStringList>("stored");

        QTest::newRow("appended") << "a|1" << QByteArray("b,2\nc,3\n") << false << QStringList{"a|1", "b|2", "c|3"};
        QTest::newRow("quoted commas and doubled quotes")
            << "a|1" << QByteArray("\"x, y\",\"say \"\"hi\"\"\"\n") << false
            << QStringList{"a|1", "x, y|say \"hi\""};
        QTest::newRow("merged: the duplicates of old and new records go")
            << "a|1" << QByteArray("a,1\nb,2\nb,2\n") << true << QStringList{"a|1", "b|2"};
        QTest::newRow("a line with a value missing is repaired")
            << "a|1" << QByteArray("b,2\nc\n") << false << QStringList{"a|1", "b|2", "c|<MISSING FIELD>"};
    }
    void delimitedTextReachesTheDisk()
    {
        QFETCH(QString, records);
        QFETCH(QByteArray, csv);
        QFETCH(bool, merge);
        SessionFixture f;
        QVERIFY(f.open(records.split(QLatin1Char(',')), 0, true));
        const DelimitedText::Records parsed = DelimitedText::arrayOfRecords(QString::fromUtf8(csv), QLatin1Char(','));
        ImportRecordBatch batch(*f.session);
        batch.addRecordsWithValues(parsed.records);
        batch.finish(merge, true);

        const QString path = f.dir.filePath(QStringLiteral("saved.nv3"));
        QString error;
        QVERIFY2(f.document->writeToURLOfTypeError(path, DatafileDocument::desktopTypeName, &error), qPrintable(error));
        const std::optional<plist::Value> root = plist::readFile(path);
        QVERIFY(root);
        const plist::DictionaryPtr top = root->toDictionary();
        const plist::DictionaryPtr stored = top->dictionary(QStringLiteral("Records"));
        QStringList lines;
        for (const plist::Value &entry : *top->array(QStringLiteral("Catalog"))) {
            const QString identifier = entry.toDictionary()->value(QStringLiteral("Identifier")).toString();
            const plist::DictionaryPtr values = stored->dictionary(identifier)->dictionary(QStringLiteral("Fields"));
            lines.append(values->value(kNameField).toString() + QLatin1Char('|') + values->value(kDateField).toString());
        }
        QTEST(lines, "stored");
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
