// Backups of a datafile in the Backups folder of the Datafiles folder: their
// names, their contents, the document left as it was, and what happens when
// the folder is missing or two backups fall into the same second.

#include "records_test_support.h"

#include "DatafileBackup.h"

#include "WriteQueue.h"

#include <QDirIterator>

#include <memory>
#include <optional>

using namespace recordstest;

namespace {

// A fixed moment makes the backup names predictable. Day 18 cannot be taken for a month, and 17
// o'clock tells the 12-hour form (5 PM) from the 24-hour form.
const QDateTime kMoment(QDate(2024, 12, 18), QTime(17, 43, 21));

QString backupsFolder()
{
    return datafilesFolder() + QStringLiteral("/Backups");
}

// Asks for a backup; what it gave, once it is written (backups are written off the main thread).
struct Backup {
    // Stays empty until the callback has run, which keeps "no answer yet" apart from an answer
    // that reports an error.
    std::optional<DatafileBackup::Result> result;
};
// Returns at once, without waiting for the write. The callback holds its own reference to the
// Backup, so the result has a place to go even if the caller has let go of it. Passing kMoment
// gives all backups of a test the same second.
std::shared_ptr<Backup> startBackup(EditorWindowController *wc)
{
    auto backup = std::make_shared<Backup>();
    DatafileBackup::saveCurrentDatafileToBackups(
        wc->session(), [backup](const DatafileBackup::Result &result) { backup->result = result; }, kMoment);
    return backup;
}
// Waits for the write queue, after which the callback is expected to have run. If it has not, a
// result with an explanatory error stands in for it, so reading the empty optional is avoided.
// Writes must not be on hold when this is called, or the wait can only run into its limit.
DatafileBackup::Result finished(const std::shared_ptr<Backup> &backup)
{
    WriteQueue::waitForAll(10000);
    DatafileBackup::Result none;
    none.error = QStringLiteral("no answer from the backup");
    return backup->result.value_or(none);
}

// A folder that does not exist gives an empty list, which the tests of failed backups rely on. The
// sort compares character codes, so "X 2.nv3" comes before "X.nv3": a space is lower than a full
// stop.
QStringList backupNames()
{
    QStringList files = QDir(backupsFolder()).entryList(QDir::Files);
    files.sort();
    return files;
}

}  // namespace

// The temporary directory is shared by all tests of the run, while the Backups folder is emptied
// before each of them.
class TestDatafileBackup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the datafile before opening it, so a name used again by the next data row starts from
    // fresh contents.
    EditorWindowController *open(const QString &name, const DatafileSpec &spec)
    {
        return openEditor(writeDatafile(m_dir.filePath(name), spec));
    }

private Q_SLOTS:
    // Backup names contain the date in the default locale's format, so the locale is pinned
    // instead of being taken from the machine.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        registerEditor();
    }
    // Some tests point the Datafiles folder elsewhere or remove its default, so it is set again
    // each time. Without an existing Backups folder, each test also starts where the backup has to
    // create it.
    void init()
    {
        setDatafilesFolder(datafilesFolder());
        QDir(backupsFolder()).removeRecursively();
    }
    // This runs after a failed test too. Held writes are released before the documents close, so
    // nothing waits on a write that cannot proceed, and the locale changed by fullDateTime() is
    // put back.
    void cleanup()
    {
        WriteQueue::holdWrites(false);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        TestDriver driver;
        closeAllDocuments(driver);
    }

    // No slash, colon or space remains in the expected text: the American date is joined by
    // hyphens, the time by bullets (U+2022), and the parts by underscores. The German date keeps
    // its full stops, and only en_US carries the PM mark.
    void fullDateTime_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("en_US") << "en_US" << QString::fromUtf8("12-18-24_5\u202243\u202221_PM");
        QTest::newRow("de_DE") << "de_DE" << QString::fromUtf8("18.12.24_17\u202243\u202221");
        QTest::newRow("en_GB") << "en_GB" << QString::fromUtf8("18-12-2024_17\u202243\u202221");
    }
    void fullDateTime()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(DatafileBackup::fullDateTime(kMoment), text);
    }

    // Each occurrence of the given extension gives way to a space and the date, and the extension
    // is put back once at the end. So "a.nv3 b.nv3" with the date D becomes "a D b D.nv3". A title
    // without the extension gets the date appended, and a different extension counts as part of
    // the title.
    void fileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::newRow("a title without the extension") << "Contacts" << ".nv3" << "Contacts D.nv3";
        QTest::newRow("a title with the extension") << "Contacts.nv3" << ".nv3" << "Contacts D.nv3";
        QTest::newRow("the extension twice") << "a.nv3 b.nv3" << ".nv3" << "a D b D.nv3";
        QTest::newRow("mobile") << "Phone" << ".nvm" << "Phone D.nvm";
        QTest::newRow("the other extension stays") << "x.nvm" << ".nv3" << "x.nvm D.nv3";
    }
    void fileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, extension);
        QFETCH(QString, name);
        QCOMPARE(DatafileBackup::backupFileName(title, extension, QStringLiteral("D")), name);
    }

    // An empty host and localhost both mean this machine; another host or scheme gives an empty
    // path. Escapes are decoded and a trailing slash is dropped, so that "/Backups" can be
    // appended directly.
    void folderURL_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");
        QTest::newRow("localhost with an escaped space") << "file://localhost/tmp/My%20Datafiles/" << "/tmp/My Datafiles";
        QTest::newRow("no host") << "file:///tmp/Datafiles" << "/tmp/Datafiles";
        QTest::newRow("a plain path") << "/tmp/Datafiles/" << "/tmp/Datafiles";
        QTest::newRow("another host") << "file://example.com/tmp/Datafiles/" << "";
        QTest::newRow("not a file URL") << "https://example.com/" << "";
        QTest::newRow("nothing") << "" << "";
    }
    // Goes through the stored default, the same key that init() restores for the next test.
    void folderURL()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        UserDefaults::standardUserDefaults().setURLForKey(url, QStringLiteral("DatafilesFolderURL"));
        QCOMPARE(DatafileBackup::datafilesFolderPath(), path);
    }

    void aBackupHoldsTheDatafileAndChangesNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("type");
        QTest::newRow("desktop") << "Contacts.nv3" << QString::fromUtf8("Contacts 12-18-24_5\u202243\u202221_PM.nv3")
                                 << "Norvane Pro Datafile";
        QTest::newRow("mobile") << "Phone.nvm" << QString::fromUtf8("Phone 12-18-24_5\u202243\u202221_PM.nvm")
                                << "Norvane Mobile Datafile";
    }
    void aBackupHoldsTheDatafileAndChangesNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, expectedName);
        QFETCH(QString, type);
        TestDriver driver;
        EditorWindowController *wc = open(file, namedRecords({"A", "B"}));
        QVERIFY(wc);
        DatafileDocument *doc = wc->document();
        QCOMPARE(doc->fileType(), type);
        // An unsaved edit of a record and a settings-only change.
        wc->session().shownRecord()->fields()->insert(fieldId(1), plist::Value(QStringLiteral("A changed")));
        // The edit above went straight into the record's fields, so the document is marked as
        // changed by hand.
        wc->session().setDatafileChanged();
        wc->settings()->setDatafileSettingsDidChange(true);
        // Taken before the backup, to show afterwards that the document was not moved over to the
        // new file.
        const QString ownFile = doc->fileURL();
        const QString title = wc->window()->windowTitle();

        QVERIFY(!QFileInfo::exists(backupsFolder()));
        const DatafileBackup::Result result = finished(startBackup(wc));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(backupNames(), QStringList{expectedName});
        QCOMPARE(result.path, backupsFolder() + QLatin1Char('/') + expectedName);

        // The names are sorted in Python because their order is not the point here. "A changed"
        // shows that the backup takes the datafile from memory, unsaved edit included.
        const QJsonDocument json = readWithPython(
            result.path, QStringLiteral("sorted(r['Fields'].get('%1', '') for r in d['Records'].values())").arg(fieldId(1)));
        QCOMPARE(json.array().toVariantList(), (QVariantList{"A changed", "B"}));
        QCOMPARE(doc->fileURL(), ownFile);
        // A backup is not a save: both marks of unsaved changes must survive it.
        QVERIFY(doc->isDocumentEdited());
        QVERIFY(wc->settings()->datafileSettingsDidChange());
        QCOMPARE(wc->window()->windowTitle(), title);
        // The datafile's own file still holds the old name, so the backup did not write the edit
        // there on the way.
        QCOMPARE(readWithPython(ownFile, QStringLiteral("[d['Records']['%1']['Fields']['%2']]").arg(recordId(1), fieldId(1)))
                     .array()
                     .at(0)
                     .toString(),
                 QStringLiteral("A"));
    }

    // The second is asked for while the first is still being written: each holds
    // the datafile as it was when its write began.
    void twoBackupsInTheSameSecondAreBothKept()
    {
        TestDriver driver;
        EditorWindowController *wc = open(QStringLiteral("Twice.nv3"), namedRecords({"A", "B", "C"}));
        QVERIFY(wc);
        // With writes on hold, the first backup stays unfinished for as long as the test needs.
        WriteQueue::holdWrites(true);
        const auto first = startBackup(wc);
        // Backups are written off the main thread, so the test polls until the first write has
        // arrived and is held. Deleting the record earlier could change what the first backup
        // contains.
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        // The record is taken out of both the catalog and the records, so the second backup has
        // two of each and no entry without a record.
        wc->session().catalog()->deleteIdentifier(recordId(1));
        wc->document()->datafileRecords()->removeRecordForIdentifier(recordId(1));
        const auto second = startBackup(wc);
        WriteQueue::holdWrites(false);
        const DatafileBackup::Result firstResult = finished(first), secondResult = finished(second);
        QVERIFY2(firstResult.ok(), qPrintable(firstResult.error));
        QVERIFY2(secondResult.ok(), qPrintable(secondResult.error));
        const QString date = QString::fromUtf8("12-18-24_5\u202243\u202221_PM");
        // The first backup gets the plain name and the second gets " 2" before the extension. The
        // numbered one is listed first only because of the sort order.
        QCOMPARE(backupNames(), (QStringList{"Twice " + date + " 2.nv3", "Twice " + date + ".nv3"}));
        // Three records in the first and two in the second show that neither overwrote the other,
        // and that the later deletion did not reach the first.
        QCOMPARE(readWithPython(backupsFolder() + "/Twice " + date + ".nv3", "[len(d['Records'])]").array().at(0).toInt(),
                 3);
        QCOMPARE(
            readWithPython(backupsFolder() + "/Twice " + date + " 2.nv3", "[len(d['Records'])]").array().at(0).toInt(),
            2);
    }

    void whereNoBackupCanBeWritten_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::newRow("no Datafiles folder") << "missing";
        QTest::newRow("no Datafiles folder default") << "unset";
        QTest::newRow("a file where the Backups folder goes") << "file";
        QTest::newRow("a read-only datafile") << "readonly";
    }
    // Each case breaks one precondition after the datafile is open, then expects an error and no
    // file. The document itself opens normally in all of them.
    void whereNoBackupCanBeWritten()
    {
        QFETCH(QString, case_);
        TestDriver driver;
        EditorWindowController *wc = open(QStringLiteral("None.nv3"), namedRecords({"A"}));
        QVERIFY(wc);
        // Only the "file" case opens it. An ordinary file at this path keeps a folder of the same
        // name from being created.
        QFile blocker(backupsFolder());
        if (case_ == QLatin1String("missing"))
            setDatafilesFolder(m_dir.filePath(QStringLiteral("gone/Datafiles")));
        else if (case_ == QLatin1String("unset"))
            UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("DatafilesFolderURL"));
        else if (case_ == QLatin1String("file"))
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        else if (case_ == QLatin1String("readonly"))
            wc->settings()->setReadOnly(true);
        else
            QFAIL(qPrintable(QStringLiteral("unknown case ") + case_));
        const DatafileBackup::Result result = finished(startBackup(wc));
        QVERIFY(!result.ok());
        QVERIFY(!result.error.isEmpty());
        // A missing Datafiles folder is reported and not created; only the Backups folder inside
        // an existing one may be made.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("gone"))));
        // The emptying in init() works on a folder and would leave a plain file in place, which
        // would then block the next case as well. remove() closes the file first.
        if (case_ == QLatin1String("file"))
            blocker.remove();
        QCOMPARE(backupNames(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestDatafileBackup)
#include "test_datafile_backup.moc"
