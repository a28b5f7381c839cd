// Merging another datafile from the File menu: the Combine Files sheet, the
// file chosen, its fields matched by position, the datafile saved and opened
// again, and what the alert over the new window says; a large merge's long
// jobs, their sheets and what Stop leaves.

#include "records_test_support.h"

#include "EditorWindowDatafileController.h"
#include "EditorProgressSheet.h"
#include "LongJob.h"
#include "LongJobSheets.h"
#include "RecordNumberSheets.h"
#include "sheet_controls_test_support.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <QPushButton>
#include <QButtonGroup>
#include <QRadioButton>

using namespace recordstest;

namespace {

// Another datafile whose field identifiers are its own: records named by the
// letters, in catalog order; the catalog may stop short of the records.
QString writeIncoming(const QString &path, const QString &letters, int fieldCount, int catalogEntries = -1)
{
    // These field identifiers and names differ from those of the open datafile, so a value can
    // reach the right field only by its position.
    QList<plist::DictionaryPtr> fields;
    for (int f = 1; f <= fieldCount; ++f)
        fields.append(datafilefixtures::fieldDictionary(QStringLiteral("incoming-field-%1").arg(f),
                                                        QStringLiteral("Other %1").arg(f), 100.0));
    QList<datafilefixtures::CatalogRecord> records;
    // Records are numbered incoming-1, incoming-2 and on, whatever their letter. A letter found in
    // both datafiles is therefore a duplicate by what the record holds.
    int n = 0;
    for (const QChar c : letters) {
        auto values = plist::Dictionary::make();
        // Only the first two fields get values. With a field count of 3, the third exists without
        // a value in any record.
        values->insert(QStringLiteral("incoming-field-1"), plist::Value(QString(c)));
        values->insert(QStringLiteral("incoming-field-2"), plist::Value(QStringLiteral("city of ") + c));
        records.append({datafilefixtures::recordDictionary(QStringLiteral("incoming-%1").arg(++n), values,
                                                           QStringLiteral("text of ") + c),
                        true});
    }
    datafilefixtures::writeDatafile(path, plist::Dictionary::make(), fields, records);
    // A negative count leaves the catalog whole; 0 would leave it empty. With the letters XYZ and
    // a count of 2 the catalog lists X and Y, while the record of Z is still in the file.
    if (catalogEntries >= 0) {
        // Drop catalog entries past the count, keeping every record.
        std::optional<plist::Value> root = plist::readFile(path);
        const plist::DictionaryPtr d = root ? root->toDictionary() : nullptr;
        const plist::ArrayPtr catalog = d ? d->value(QStringLiteral("Catalog")).toArray() : nullptr;
        // A null path tells the caller that the file just written could not be read back; most
        // tests check for it before going on.
        if (!catalog)
            return QString();
        auto shorter = plist::Array::make();
        for (int i = 0; i < catalogEntries && i < catalog->size(); ++i)
            shorter->append(catalog->value(i));
        d->insert(QStringLiteral("Catalog"), plist::Value(shorter));
        plist::writeXmlFile(path, plist::Value(d));
    }
    return path;
}

// Gives a record the same name, city and text that writeIncoming() gives for the same letter. The
// duplicate tests depend on this: change one and the other has to follow.
DatafileSpec letters(const QString &names)
{
    DatafileSpec spec;
    spec.fieldNames = {QStringLiteral("Name"), QStringLiteral("City")};
    for (const QChar c : names)
        spec.records.append(RecordSpec{{QString(c), QStringLiteral("city of ") + c}, QStringLiteral("text of ") + c});
    return spec;
}

// A merge that goes through saves the datafile and opens it again in a new window, so the
// controller a test began with must not be used after it. This finds the current one by path, or
// null when no open document has that path.
EditorWindowController *editorAt(const QString &path)
{
    for (Document *document : DocumentController::sharedDocumentController().documents()) {
        if (QFileInfo(document->fileURL()) == QFileInfo(path))
            return editorOf(qobject_cast<DatafileDocument *>(document));
    }
    return nullptr;
}

// Sixty letters: 24 capitals, 26 small ones and 10 digits. A and B are missing and C is there, so
// merged with the datafile ABC there is exactly one duplicate.
const QString kManyIncoming = QStringLiteral("CDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

}  // namespace

// The tests share one pattern: open a datafile, write the incoming one, queue the answers to the
// sheet, the file panel and the alert, then perform the merge. Before looking at the result they
// wait for the driver, and where the file matters for the write queue too, since the saving goes
// on behind the window.
class TestMerging : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("merge")};
    // A member and not a local of each test, because cleanup() closes the documents with the same
    // driver and then asks it what came up unexpectedly.
    std::unique_ptr<TestDriver> m_driver;

    EditorWindowController *open(const DatafileSpec &spec, QString *path)
    {
        EditorWindowController *wc = m_files.open(spec, path);
        m_driver->advanceClock(1.1);
        return wc;
    }
    // An incoming file of kManyIncoming's records (C among them); null when it
    // and the datafile, and so the two merged, are not under a long job's item
    // a record (a thousand bytes of a file): the long-job tests read them here.
    QString manyIncoming(const QString &name, const QString &datafile)
    {
        const QString path = writeIncoming(m_files.filePath(name), kManyIncoming, 2);
        // The division drops the remainder: 59,999 bytes together count as 59 items and pass,
        // 60,000 count as 60 and do not. The tests set the limit for a long job to 60, so reading
        // stays below it while making the 60 records reaches it.
        if ((QFileInfo(datafile).size() + QFileInfo(path).size()) / 1000 >= kManyIncoming.size())
            return QString();
        return path;
    }

    // The sheet answered with the mode, the file chosen.
    void answerMerge(qint64 mode, const QString &incoming)
    {
        // Only queues the answers, so it has to be called before the merge is performed. The mode
        // is the identifier of the radio button: 0 appends the incoming records and removes
        // duplicates, 1 puts them first and keeps duplicates. A QVERIFY failing in here leaves the
        // lambda, not the test.
        m_driver->answerSheet([mode](QWidget *dialog) {
            auto *sheet = sheettest::sheetOf<CombineFilesSheetController>(dialog);
            QVERIFY(sheet);
            QVERIFY(sheettest::click(sheet->combineMatrix()->button(int(mode))));
            sheet->okayButton()->click();
        });
        m_driver->answerOpenPanel({incoming});
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void init() { m_driver = std::make_unique<TestDriver>(); }
    void cleanup()
    {
        // Documents are closed before the check, so anything unexpected that comes up during
        // closing fails the test too.
        closeAllDocuments(*m_driver);
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
    }

    // A large incoming file is read as a long job (made long here by its start
    // delay): Stop merges nothing, saves nothing and tells nothing.
    void stopWhileReadingTheIncomingFileMergesNothing()
    {
        using namespace std::chrono_literals;
        QString path;
        EditorWindowController *wc = open(letters(QStringLiteral("ABC")), &path);
        QVERIFY(wc);
        const QString other = writeIncoming(m_files.filePath(QStringLiteral("other.nv3")), QStringLiteral("CDE"), 2, -1);
        QVERIFY(!other.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole file is kept to be compared byte for byte at the end, which would show a save
        // even if it left the records the same.
        const QByteArray before = file.readAll();
        file.close();
        // These settings are static and would carry over into the next test. The guard puts them
        // back even when a failing check returns early.
        const auto restore = qScopeGuard([] {
            LongJob::setItemsForWorkerForTesting(-1);
            LongJob::setStartDelayForTesting(0ms);
            LongJob::setSheetShownForTesting({});
        });
        // With the limit at 0 even this small file is read as a long job, and the delay of a
        // minute keeps the job from starting before Stop is clicked.
        LongJob::setItemsForWorkerForTesting(0);
        LongJob::setStartDelayForTesting(60s);
        QStringList shown;
        LongJob::setSheetShownForTesting([&shown](EditorProgressSheet *sheet) {
            shown.append(sheet->progressMessage()->text());
            // The click waits for the next turn of the event loop, when the sheet has finished
            // coming up. Having the sheet as its context, the timer is dropped if the sheet goes
            // away first.
            QTimer::singleShot(0, sheet, [sheet] { QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton); });
        });
        answerMerge(0, other);
        QVERIFY(perform(wc, QStringLiteral("mergeDatafiles:")));
        QVERIFY(m_driver->waitForIdle());
        // A save still in the queue would not show in the file yet, and the comparison below would
        // pass too early.
        QVERIFY(WriteQueue::waitForAll(10000));
        // Just the sheet for reading, named after the file without its extension. No sheet for
        // merging may follow it.
        QCOMPARE(shown, QStringList{QStringLiteral("Opening “other”…")});
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(catalogNames(wc).join(QString()), QStringLiteral("ABC"));
        QVERIFY(!wc->document()->isDocumentEdited());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // Past the read, the incoming records are made on a long job (Stop: nothing
    // merged, saved or told), and the duplicates are found on another without
    // Stop, the records being stored by then. The jobs are made long by their
    // start delay; the files are read here and now.
    void stopWhileMakingTheRecordsMergesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the Stop button") << false;
        QTest::newRow("Escape") << true;
    }
    void stopWhileMakingTheRecordsMergesNothing()
    {
        QFETCH(bool, escape);
        QString path;
        EditorWindowController *wc = open(letters(QStringLiteral("ABC")), &path);
        QVERIFY(wc);
        const QString other = manyIncoming(QStringLiteral("other.nv3"), path);
        QVERIFY(!other.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const auto restore = qScopeGuard([] { LongJobSheets::reset(); });
        LongJobSheets sheets;
        sheets.start();
        // The limit equals the number of incoming records, so reading the files is done at once
        // and the first long job is the one that makes the records.
        LongJob::setItemsForWorkerForTesting(kManyIncoming.size());
        sheets.stopEach(escape);
        answerMerge(0, other);
        // The driver must not answer the progress sheet itself; the Stop set up above ends it. One
        // call for the one sheet expected.
        m_driver->leaveSheetOpen();
        QVERIFY(perform(wc, QStringLiteral("mergeDatafiles:")));
        QVERIFY(m_driver->waitForIdle());
        QVERIFY(WriteQueue::waitForAll(10000));
        // The second sheet, the one without Stop, must not come up: the first job was stopped
        // before any record was stored.
        QCOMPARE(sheets.shown, QStringList{QStringLiteral("Merging… [Stop]")});
        QCOMPARE(sheets.stoppedOn, wc->window());
        QCOMPARE(m_driver->alertMessages(), QStringList());
        // Still the same controller, so the datafile was not saved and opened again.
        QCOMPARE(editorAt(path), wc);
        QCOMPARE(catalogNames(wc).join(QString()), QStringLiteral("ABC"));
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(0));
        QVERIFY(!wc->document()->isDocumentEdited());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }

    // Behind the sheets to the end: what the merge here and now merges.
    void aLongMergeMergesAsEver_data()
    {
        // The text in brackets is the sheet's button. The first sheet can be stopped; the second
        // has empty brackets, as the records are stored by then. Both modes are expected to show
        // the two.
        QTest::addColumn<qint64>("mode");
        QTest::addColumn<QStringList>("sheetsShown");
        QTest::newRow("appended, the duplicates removed")
            << qint64(0) << QStringList{QStringLiteral("Merging… [Stop]"), QStringLiteral("Merging… []")};
        QTest::newRow("put first, the duplicates kept")
            << qint64(1) << QStringList{QStringLiteral("Merging… [Stop]"), QStringLiteral("Merging… []")};
    }
    void aLongMergeMergesAsEver()
    {
        using namespace std::chrono_literals;
        QFETCH(qint64, mode);
        QFETCH(QStringList, sheetsShown);
        const auto restore = qScopeGuard([] { LongJobSheets::reset(); });
        // Index 0 is the merge done here and now, index 1 the one behind the sheets. The plain run
        // goes first and gives what the long one is measured against.
        QStringList names[2], told[2];
        for (const bool long_ : {false, true}) {
            QString path;
            EditorWindowController *wc = open(letters(QStringLiteral("ABC")), &path);
            QVERIFY(wc);
            const QString other = manyIncoming(QStringLiteral("other%1.nv3").arg(int(long_)), path);
            QVERIFY(!other.isEmpty());
            LongJobSheets sheets;
            if (long_) {
                sheets.start();
                LongJob::setItemsForWorkerForTesting(kManyIncoming.size());
                // Long enough for each sheet to come up (after half a second).
                LongJob::setStartDelayForTesting(800ms);
            }
            answerMerge(mode, other);
            // One call for each progress sheet expected. Here the sheets are left to finish by
            // themselves.
            if (long_)
                for (qsizetype i = 0; i < sheetsShown.size(); ++i)
                    m_driver->leaveSheetOpen();
            // Only the beginning is matched because the number depends on the mode: 59 with the
            // duplicate C removed, 60 with it kept.
            m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("Added "));
            QVERIFY(perform(wc, QStringLiteral("mergeDatafiles:")));
            QVERIFY(m_driver->waitForIdle());
            QVERIFY(WriteQueue::waitForAll(10000));
            // Then the datafile saved is opened again, which may take long too.
            const QStringList merging = sheets.shown.filter(QRegularExpression(QStringLiteral("^Merging")));
            // Sheets from opening the datafile again are filtered out here. The next check makes
            // sure that the merging sheets came before any of those.
            QCOMPARE(merging, long_ ? sheetsShown : QStringList());
            QCOMPARE(sheets.shown.mid(0, merging.size()), merging);
            EditorWindowController *reopened = editorAt(path);
            QVERIFY(reopened);
            names[long_] = catalogNames(reopened);
            // Has to be read before clearRecords() below empties the driver's lists for the second
            // run.
            told[long_] = m_driver->alertMessages();
            closeAllDocuments(*m_driver);
            m_driver->clearRecords();
            // The guard runs only at the end of the test, so the settings are also put back after
            // each run.
            LongJobSheets::reset();
        }
        QCOMPARE(names[1], names[0]);
        QCOMPARE(told[1], told[0]);
        // Two equal runs could both be wrong, so the size is checked on its own: 3 + 60 - 1 = 62
        // records with the duplicate removed, 63 with it kept.
        QCOMPARE(names[0].size(), mode == 0 ? 3 + kManyIncoming.size() - 1 : 3 + kManyIncoming.size());
    }

    // A catalogEntries of -1 keeps the incoming catalog whole. "after" holds the names in catalog
    // order, one letter a record, so it tells the place of the new records as well as their
    // number.
    void mergingInEitherMode_data()
    {
        QTest::addColumn<qint64>("mode");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<int>("catalogEntries");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message");
        // C is in both datafiles and is dropped, so of the three incoming records only D and E are
        // added and counted.
        QTest::newRow("appended, the duplicate removed") << qint64(0) << "CDE" << -1 << "ABCDE"
                                                        << "Added 2 new record(s).";
        // Nothing is removed in this mode: C appears twice in "CDABC", and the message counts both
        // incoming records.
        QTest::newRow("put first, the duplicate kept") << qint64(1) << "CD" << -1 << "CDABC" << "Added 2 new record(s).";
        QTest::newRow("only as far as the incoming catalog goes") << qint64(1) << "XYZ" << 2 << "XYABC"
                                                                 << "Added 2 new record(s).";
        // Both incoming records are duplicates and go again, which changes the message and not
        // just its number.
        QTest::newRow("nothing new") << qint64(0) << "AB" << -1 << "ABC" << "No new records were added.";
    }
    void mergingInEitherMode()
    {
        QFETCH(qint64, mode);
        QFETCH(QString, incoming);
        QFETCH(int, catalogEntries);
        QFETCH(QString, after);
        QFETCH(QString, message);
        QString path;
        EditorWindowController *wc = open(letters(QStringLiteral("ABC")), &path);
        QVERIFY(wc);
        const QString other = writeIncoming(m_files.filePath(QStringLiteral("other.nv3")), incoming, 2, catalogEntries);
        QVERIFY(!other.isEmpty());
        answerMerge(mode, other);
        m_driver->answerAlertButton(QStringLiteral("OK"), message);
        QVERIFY(perform(wc, QStringLiteral("mergeDatafiles:")));
        QVERIFY(m_driver->waitForIdle());
        QVERIFY(WriteQueue::waitForAll(10000));
        QCOMPARE(m_driver->alertMessages(), QStringList{message});
        // The file panel must offer only files of the datafile's own type.
        QCOMPARE(m_driver->panels().at(0).allowedFileTypes, QStringList{QStringLiteral("nv3")});

        // The datafile was saved and opened again in a new window.
        EditorWindowController *reopened = editorAt(path);
        QVERIFY(reopened);
        QCOMPARE(catalogNames(reopened).join(QString()), after);
        // Fields by position: the incoming second field went into City.
        for (qint64 i = 0; i < reopened->session().catalog()->count(); ++i) {
            // Each letter appears in all three places of a record, so a value put into the wrong
            // field, or a text joined to the wrong record, shows up here.
            const RecordDataPtr record = reopened->session().recordAtCatalogIndex(i);
            QCOMPARE(valueOf(record, fieldId(2)), QStringLiteral("city of ") + valueOf(record, fieldId(1)));
            QCOMPARE(record->textString(), QStringLiteral("text of ") + valueOf(record, fieldId(1)));
        }
        // Counted in the saved file by Python and not by the program's own reader. For "ABCDE" the
        // catalog must have 5 entries.
        QCOMPARE(readWithPython(path, QStringLiteral("[len(d['Catalog'])]")).array().at(0).toInt(),
                 int(after.size()));
    }

    // The entry names no record: the empty record it makes is the one shown
    // when the merge ends, and the window lets go of it as of any empty record
    // left behind; the message counts what stays.
    void anEntryNamingNoRecordAddsNothingThatStays_data()
    {
        QTest::addColumn<qint64>("mode");
        QTest::newRow("appended") << qint64(0);
        QTest::newRow("put first") << qint64(1);
    }
    void anEntryNamingNoRecordAddsNothingThatStays()
    {
        QFETCH(qint64, mode);
        QString path;
        EditorWindowController *wc = open(letters(QStringLiteral("ABC")), &path);
        QVERIFY(wc);
        const QString other = writeIncoming(m_files.filePath(QStringLiteral("other.nv3")), QStringLiteral("X"), 2);
        QVERIFY(!other.isEmpty());
        std::optional<plist::Value> root = plist::readFile(other);
        QVERIFY(root && root->isDictionary());
        auto entry = plist::Dictionary::make();
        entry->insert(QStringLiteral("Identifier"), plist::Value(QStringLiteral("no-such-record")));
        // The new catalog has a single entry, pointing at an identifier that no record has. The
        // record of X is still in the file but nothing lists it, so it must not be merged either.
        root->toDictionary()->insert(QStringLiteral("Catalog"), plist::Value(plist::Array::make({plist::Value(entry)})));
        QVERIFY(plist::writeXmlFile(other, *root));
        answerMerge(mode, other);
        const QString message = QStringLiteral("No new records were added.");
        m_driver->answerAlertButton(QStringLiteral("OK"), message);
        QVERIFY(perform(wc, QStringLiteral("mergeDatafiles:")));
        QVERIFY(m_driver->waitForIdle());
        QVERIFY(WriteQueue::waitForAll(10000));
        QCOMPARE(m_driver->alertMessages(), QStringList{message});
        EditorWindowController *reopened = editorAt(path);
        QVERIFY(reopened);
        // Looked up in the window opened after the merge: the empty record is gone from the
        // catalog in both modes, whether it was put first or last.
        QCOMPARE(catalogNames(reopened).join(QString()), QStringLiteral("ABC"));
    }

    void aDifferentNumberOfFieldsIsRefused()
    {
        QString path;
        EditorWindowController *wc = open(letters(QStringLiteral("AB")), &path);
        QVERIFY(wc);
        // Three fields against the two of letters(). The records X and Y are new, so a merge that
        // went ahead would show in the catalog.
        const QString other = writeIncoming(m_files.filePath(QStringLiteral("three.nv3")), QStringLiteral("XY"), 3);
        answerMerge(0, other);
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("Cannot merge \"three.nv3\""));
        QVERIFY(perform(wc, QStringLiteral("mergeDatafiles:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->alerts().size(), 1);
        QCOMPARE(m_driver->alerts().at(0).informative,
                 QStringLiteral("The number of fields (3) does not match\nthe number of fields in this datafile (2)."));
        // Found by path again, so the check holds whether or not the window was replaced.
        EditorWindowController *reopened = editorAt(path);
        QVERIFY(reopened);
        QCOMPARE(catalogNames(reopened).join(QString()), QStringLiteral("AB"));
    }

    void anUnreadableFileChangesNothing()
    {
        QString path;
        EditorWindowController *wc = open(letters(QStringLiteral("AB")), &path);
        QVERIFY(wc);
        const QString other = m_files.filePath(QStringLiteral("garbage.nv3"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Not a property list at all, so reading fails before there are any fields or records to
        // compare.
        file.write("this is no datafile");
        file.close();
        answerMerge(1, other);
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("could not be read"));
        QVERIFY(perform(wc, QStringLiteral("mergeDatafiles:")));
        QVERIFY(m_driver->waitForIdle());
        // The same window, the records as they were.
        QCOMPARE(editorAt(path), wc);
        QCOMPARE(catalogNames(wc).join(QString()), QStringLiteral("AB"));
        QCOMPARE(wc->document()->isDocumentEdited(), false);
    }

    void aWindowThatCannotSaveIsRefused()
    {
        QString path;
        DatafileSpec spec = letters(QStringLiteral("AB"));
        spec.settings->insert(QStringLiteral("Munge"), plist::Value(QStringLiteral("secret")));
        EditorWindowController *wc = m_files.open(spec, &path);
        QVERIFY(wc);
        // The password was not given: the window may not save.
        QVERIFY(wc->validateAction(QStringLiteral("mergeDatafiles:")) == false);
        // The command is called directly below because its menu item is disabled here. It has to
        // refuse by itself, with an alert.
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("cannot be merged"));
        EditorWindowDatafileController::mergeDatafiles(wc);
        QVERIFY(m_driver->waitForIdle());
        // No sheet came up: the refusal comes before the Combine Files sheet, not after the user
        // has chosen a mode and a file.
        QCOMPARE(m_driver->sheets().size(), 0);
        QCOMPARE(catalogNames(wc).join(QString()), QStringLiteral("AB"));
    }
};

NORVANE_TEST_MAIN(TestMerging)
#include "test_merging.moc"
