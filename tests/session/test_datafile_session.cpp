// The records side of a window without the window: moving among records, the
// viewed-record history, moving the shown record, the empty record left behind
// and duplicate removal, on a datafile read from disk into a session alone.

#include "TestSupport.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "RecordData.h"
#include "SortCriteriaData.h"
#include "SubsetSortedData.h"
#include "plist/PropertyList.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

const QString kNameField = QStringLiteral("5E551000-0000-4000-8000-000000000001");
const QString kGoneField = QStringLiteral("5E551000-0000-4000-8000-000000000002");

QString recordId(int i)
{
    return QStringLiteral("5E551000-0000-4000-9000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

// A record as the rows write it: "name", "name/text", or "" for an empty record.
plist::DictionaryPtr recordFromSpec(int i, const QString &spec)
{
    const qsizetype slash = spec.indexOf(QLatin1Char('/'));
    auto fields = plist::Dictionary::make();
    fields->insert(kNameField, plist::Value(slash < 0 ? spec : spec.left(slash)));
    auto record = plist::Dictionary::make();
    record->insert(QStringLiteral("RecordIdentifier"), plist::Value(recordId(i)));
    record->insert(QStringLiteral("Fields"), plist::Value(fields));
    record->insert(QStringLiteral("TextString"), plist::Value(slash < 0 ? QString() : spec.mid(slash + 1)));
    return record;
}

// One datafile of one field, its records in the order given, all selected.
QString writeDatafile(const QString &path, const QStringList &specs)
{
    auto field = plist::Dictionary::make();
    field->insert(QStringLiteral("Identifier"), plist::Value(kNameField));
    field->insert(QStringLiteral("Name"), plist::Value(QStringLiteral("Name")));
    field->insert(QStringLiteral("Width"), plist::Value(120.0));
    auto fields = plist::Array::make();
    fields->append(plist::Value(field));
    auto settings = plist::Dictionary::make();
    settings->insert(QStringLiteral("Fields"), plist::Value(fields));
    settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("Basic")));
    auto records = plist::Dictionary::make();
    auto catalog = plist::Array::make();
    for (qsizetype i = 0; i < specs.size(); ++i) {
        records->insert(recordId(int(i)), plist::Value(recordFromSpec(int(i), specs.at(i))));
        auto entry = plist::Dictionary::make();
        entry->insert(QStringLiteral("Identifier"), plist::Value(recordId(int(i))));
        entry->insert(QStringLiteral("CurrentlySelected"), plist::Value(true));
        entry->insert(QStringLiteral("PreviouslySelected"), plist::Value(true));
        catalog->append(plist::Value(entry));
    }
    auto root = plist::Dictionary::make();
    root->insert(QStringLiteral("Settings"), plist::Value(settings));
    root->insert(QStringLiteral("Records"), plist::Value(records));
    root->insert(QStringLiteral("Catalog"), plist::Value(catalog));
    QString error;
    if (!plist::writeXmlFile(path, plist::Value(root), &error))
        testsupport::fail(QStringLiteral("cannot write %1: %2").arg(path, error));
    return path;
}

// A datafile read as the document controller reads it, and a session on it
// that shows the record at `start`, as a window does when it opens.
struct SessionFixture {
    QTemporaryDir dir;
    std::unique_ptr<DatafileDocument> document;
    std::unique_ptr<DatafileSession> session;

    bool open(const QStringList &specs, qint64 start)
    {
        const QString path = writeDatafile(dir.filePath(QStringLiteral("session.nv3")), specs);
        document = std::make_unique<DatafileDocument>();
        document->setFileType(DatafileDocument::desktopTypeName);
        QString error;
        if (!document->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, &error)) {
            testsupport::fail(QStringLiteral("%1 did not read: %2").arg(path, error));
            return false;
        }
        document->setFileURL(path);
        session = std::make_unique<DatafileSession>(document.get());
        session->setCatalog(document->datafileCatalog());
        session->showRecordAtIndex(start);
        session->resetViewedRecordList(session->shownRecord());
        return true;
    }

    static QString nameOf(const RecordDataPtr &record)
    {
        if (!record)
            return QStringLiteral("(none)");
        const QString name = record->fields()->value(kNameField).toString();
        return name.isEmpty() ? QStringLiteral("_") : name;
    }

    QString shown() const { return nameOf(session->shownRecord()); }

    // The selected records in catalog order ("_" for an empty one).
    QString order() const
    {
        QStringList names;
        for (qint64 i = 0; i < session->selectedRecordCount(); ++i)
            names.append(nameOf(session->recordAtIndex(i)));
        return names.join(QLatin1Char(' '));
    }

    // The viewed records, the one the history stands at in brackets.
    QString history() const
    {
        QStringList names;
        const QStringList viewed = session->viewedRecordList();
        for (qsizetype i = 0; i < viewed.size(); ++i) {
            const QString name = nameOf(session->recordForIdentifier(viewed.at(i)));
            names.append(i == session->currentRecordInList() ? QLatin1Char('[') + name + QLatin1Char(']') : name);
        }
        return names.join(QLatin1Char(' '));
    }

    // Runs commands as the menu items and sheets give them: "next", "goto:2" (the
    // record number entered minus one), "moveAfter:1" ...
    void run(const QString &commands)
    {
        for (const QString &command : commands.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString verb = command.section(QLatin1Char(':'), 0, 0);
            const qint64 n = command.section(QLatin1Char(':'), 1).toLongLong();
            if (verb == QLatin1String("next"))
                session->goToNextRecord();
            else if (verb == QLatin1String("previous"))
                session->goToPreviousRecord();
            else if (verb == QLatin1String("first"))
                session->goToFirstRecord();
            else if (verb == QLatin1String("last"))
                session->goToLastRecord();
            else if (verb == QLatin1String("back"))
                session->goBackOneRecord();
            else if (verb == QLatin1String("forward"))
                session->goForwardOneRecord();
            else if (verb == QLatin1String("goto"))
                session->goToRecordAtIndex(n);
            else if (verb == QLatin1String("makeFirst"))
                session->makeShownTheFirstRecord();
            else if (verb == QLatin1String("makeLast"))
                session->makeShownTheLastRecord();
            else if (verb == QLatin1String("moveAfter"))
                session->moveShownAfterRecordAtIndex(n);
            else if (verb == QLatin1String("omit"))
                session->omitShownRecord();
            else if (verb == QLatin1String("revert"))
                session->revertToPreviousSelection();
            else if (verb == QLatin1String("switch"))
                session->switchToOmitted();
            else if (verb == QLatin1String("selectAll"))
                session->selectAllRecords();
            else
                testsupport::fail(QStringLiteral("no command ") + command);
        }
    }
};

}  // namespace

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
