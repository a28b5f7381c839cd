/*
 * Runs a datafile document through opening, the catalog repair question, writing, saving, closing,
 * settings-only writes and reverting, on fixture copies or small files made in a temporary folder.
 * A TestDriver stands in for the user: its answers to alerts and save panels are queued before the
 * call that asks. The window is a FakeWindow, made by the factory set once at the start when a
 * test calls makeWindowControllers. Its flags steer the document and its counters show what the
 * document asked of it. Saving runs on after the call returns, so tests wait for the driver or the
 * WriteQueue before they look at the file.
 */
#include "TestDriver.h"
#include "TestSupport.h"

#include "DatafileDocument.h"
#include "DatafileRecordSession.h"
#include "DatafileSettingsData.h"
#include "DatafileWindow.h"
#include "DocumentController.h"
#include "NotificationCenter.h"
#include "SubsetSortedData.h"
#include "WindowController.h"
#include "WriteQueue.h"
#include "plist/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Stands in for the editor window: records what the document asks of it.
class FakeWindow : public WindowController, public DatafileWindow, public DatafileRecordSession {
public:
    // The answer canSaveChanges gives. closeWithoutQuestion sets it to false to show that an
    // edited document then closes without asking.
    bool maySave = true;
    bool syncing = false;
    bool editingField = false;
    // The three counters start at zero for each window. saveAndSaveAs relies on that: an unedited
    // Save must leave writeBacks at 0, and the edited Save after it must bring it to exactly 1.
    int writeBacks = 0;
    int nextRecords = 0;
    int endEditings = 0;
    // Starts out true so that a test can see the document clear it: after a save, false can only
    // have come through setShownRecordDirty.
    bool dirty = true;
    bool prepared = false;

    bool canSaveChanges() const override { return maySave; }
    bool nowSyncing() const override { return syncing; }
    void writeBackShownRecordInPlace() override { ++writeBacks; }
    void goToNextRecord() override { ++nextRecords; }
    void setShownRecordDirty(bool d) override { dirty = d; }
    // One object plays both the window and its record session, so calls the document makes through
    // either interface end up in the same counters.
    DatafileRecordSession *recordSession() override { return this; }
    bool isEditingField() const override { return editingField; }
    void endEditing() override { ++endEditings; }
    void activateFindBox() override {}
    void setIsClone(bool) override {}
    void prepare() override { prepared = true; }
    RecordDataPtr recordAtIndex(qint64) const override { return nullptr; }
};

namespace {

// The message holds the file's name, so the fixture's copy must keep that name, as copyFixture
// below does. The 2 is the number of catalog entries, the 3 the number of records.
const QString kRepairMessage = QStringLiteral("foreign-short-catalog.nv3 shows 2 records, but actually contains 3.");
const QString kRepairInfo = QStringLiteral(
    "Norvane can correct this, but the record order will be changed in the process.\n\nDo you want to correct the problem?");

// The document's own copy of a fixture, so writes never touch the originals.
QString copyFixture(const QTemporaryDir &dir, const QString &name,
                    std::source_location where = std::source_location::current())
{
    // The default argument for where is evaluated at the call, so a copy that fails is reported at
    // the line of the test that wanted it, not here.
    return testsupport::copyFixture(QStringLiteral("model/") + name, dir.filePath(name), where);
}

// Parses the file on disk without going through a document, so a check sees what was really
// written and not what the document holds in memory. Gives null when the file does not read.
plist::DictionaryPtr readRoot(const QString &path)
{
    auto v = plist::readFile(path);
    return v ? v->toDictionary() : nullptr;
}

// False also when the file does not read or has no Records. A check that a name is absent
// therefore needs another one showing that the file was read, as settingsOnlyWrite makes with the
// Mode before it.
bool fileHasRecordNamed(const QString &path, const QString &name)
{
    auto root = readRoot(path);
    auto records = root ? root->dictionary(QStringLiteral("Records")) : nullptr;
    if (!records)
        return false;
    // Records are keyed by identifier and the name is a value inside each, so every entry has to
    // be looked at. An entry that is not a dictionary is passed over.
    for (const auto &[key, value] : *records)
        if (value.toDictionary() && value.toDictionary()->string(QStringLiteral("RecordName")) == name)
            return true;
    return false;
}

}  // namespace

// m_lastWindow is the window the factory made last. It is set only once makeWindowControllers has
// run, it is not deleted here, and each test uses it only before closing its document.
class TestDatafileDocument : public QObject {
    Q_OBJECT

    FakeWindow *m_lastWindow = nullptr;

    // Reads the datafile as the document controller does; fails the running test
    // with the file and the reason when it does not read.
    std::unique_ptr<DatafileDocument> open(const QString &path, const QString &type = DatafileDocument::desktopTypeName,
                                           std::source_location where = std::source_location::current())
    {
        // QVERIFY and fail do not leave the calling test from in here, so every caller checks the
        // result with QVERIFY(doc) before using it.
        if (path.isEmpty())
            return nullptr;  // the fixture was not copied, and the copy said why
        auto doc = std::make_unique<DatafileDocument>();
        doc->setFileType(type);
        QString error;
        if (!doc->readFromURLOfTypeError(path, type, &error)) {
            testsupport::fail(QStringLiteral("%1 did not read: %2").arg(path, error), where);
            return nullptr;
        }
        // The path is set only once the reading has succeeded. saveDocument and updateSettingsOnly
        // take no path, so the tests depend on the document knowing its file from here on.
        doc->setFileURL(path);
        return doc;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The factory and the question asker are static and stay set for all the tests, so Qt
        // Test's once-only initTestCase is the place for them. Each call makes a new FakeWindow,
        // so no counts carry over from one document to the next.
        DatafileDocument::setWindowControllerFactory([this](DatafileDocument *) {
            m_lastWindow = new FakeWindow;
            return m_lastWindow;
        });
        // Reading asks as the editor has it asked: an alert, here answered by the test driver.
        DatafileDocument::setQuestionAsker([](Alert question) { return question.runModal(); });
    }

    void readsAForeignDatafile()
    {
        TestDriver driver;
        QTemporaryDir dir;
        auto doc = open(copyFixture(dir, QStringLiteral("foreign.nv3")));
        QVERIFY(doc);
        // The fixture has 3 records and 3 catalog entries, as checked below, so the repair
        // question must not come up.
        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(doc->datafileRecords()->count(), 3);
        auto record = doc->datafileRecords()->recordForIdentifier(QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001"));
        QVERIFY(record);
        // The name holds a character outside the BMP, which takes two UTF-16 units in a QString; a
        // reader that dropped or split the pair would fail here.
        QCOMPARE(record->name(), QStringLiteral("Jane \U0001F600 Doe"));
        QCOMPARE(record->createdDate().toDateTime().date(), QDate(1900, 1, 1));
        QCOMPARE(record->modifiedDate().toDateTime().date(), QDate(2100, 6, 1));
        QCOMPARE(doc->datafileSettings()->syncID(), QStringLiteral("5D1C2B3A-1111-4222-8333-444455556666"));
        // Filling in the settings while reading must not count as changing them.
        // updateSettingsOnly goes by this flag, and with it set, merely opening a datafile could
        // lead to a write.
        QVERIFY(!doc->datafileSettings()->datafileSettingsDidChange());
        QCOMPARE(doc->datafileCatalog()->sortedArray()->size(), 3);
    }

    // The fixture's catalog has 2 entries for 3 records. Correcting it gives 3 entries and a
    // changed file; refusing leaves the 2 entries and the file's bytes as they were.
    void repairQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("catalogEntries");
        QTest::addColumn<bool>("corrected");
        QTest::newRow("correct") << QStringLiteral("Correct the Problem") << 3 << true;
        QTest::newRow("don't correct") << QStringLiteral("Don't Correct") << 2 << false;
    }
    void repairQuestion()
    {
        QFETCH(QString, button);
        QFETCH(int, catalogEntries);
        QFETCH(bool, corrected);
        TestDriver driver;
        // Queued before the open, because the question is asked in the middle of the reading and
        // open does not return until it is answered.
        driver.answerAlertButton(button, QStringLiteral("shows 2 records"));
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral("foreign-short-catalog.nv3"));
        // Taken before the document opens the file, so that a write made as early as the reading
        // itself would also show in the comparison at the end.
        const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        auto doc = open(path);
        QVERIFY(doc);
        QCOMPARE(driver.alerts().size(), 1);
        const auto &alert = driver.alerts().first();
        QCOMPARE(alert.message, kRepairMessage);
        QCOMPARE(alert.informative, kRepairInfo);
        QCOMPARE(alert.buttons, (QStringList{QStringLiteral("Correct the Problem"), QStringLiteral("Don't Correct")}));
        QCOMPARE(doc->correctedCatalog(), corrected);
        QCOMPARE(doc->datafileCatalog()->sortedArray()->size(), catalogEntries);
        // The repaired catalog reaches the file as soon as the window exists; a refusal saves nothing.
        doc->makeWindowControllers();
        QVERIFY(m_lastWindow && m_lastWindow->prepared);
        // The catalog is written through the queue. Without the wait the file could still hold its
        // old bytes, which would fail the first row and let a wrongful write slip past the second.
        QVERIFY(WriteQueue::waitForAll(10000));
        const QByteArray after = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QCOMPARE(after != before, corrected);
        if (corrected)
            QCOMPARE(readRoot(path)->array(QStringLiteral("Catalog"))->size(), 3);
        doc->close();
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void correctedCatalogHoldsEveryRecordSelected()
    {
        TestDriver driver;
        driver.answerAlertButton(QStringLiteral("Correct the Problem"));
        auto records = plist::Dictionary::make();
        for (const char *key : {"K1", "K2", "K3"})
            records->insert(QString::fromLatin1(key), plist::Value(plist::Dictionary::make()));
        // K4 is a string and not a dictionary, so it is no record: the question must say 3
        // although the dictionary holds 4 entries, and no catalog entry is made for it.
        records->insert(QStringLiteral("K4"), plist::Value(QStringLiteral("not a record")));
        DatafileDocument doc;
        auto rebuilt = doc.rebuildCatalogFromRecordsCatalogFileName(records, plist::Array::make(), QStringLiteral("x.nv3"));
        QCOMPARE(driver.alerts().first().message, QStringLiteral("x.nv3 shows 0 records, but actually contains 3."));
        QCOMPARE(rebuilt->size(), 3);
        QStringList identifiers;
        for (const auto &entry : *rebuilt) {
            auto d = entry.toDictionary();
            identifiers << d->string(QStringLiteral("Identifier"));
            // Both marks are expected as the string YES, not as a property list boolean.
            QCOMPARE(d->value(QStringLiteral("CurrentlySelected")), plist::Value(QStringLiteral("YES")));
            QCOMPARE(d->value(QStringLiteral("PreviouslySelected")), plist::Value(QStringLiteral("YES")));
        }
        // K1, K2, K3 is both the order the records were inserted in and the sorted order of their
        // keys, so this settles the result but not which of the two the rebuilding follows.
        QCOMPARE(identifiers, (QStringList{QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")}));
        QVERIFY(doc.correctedCatalog());
    }

    void writtenBackEqualsInputForAnotherReader()
    {
        TestDriver driver;
        QTemporaryDir dir;
        const QString input = copyFixture(dir, QStringLiteral("foreign.nv3"));
        auto doc = open(input);
        QVERIFY(doc);
        const QString output = dir.filePath(QStringLiteral("written.nv3"));
        QString error;
        // Written to a second path, so that the input is still there for the script to compare
        // with. There is no wait: this call must have the file complete when it returns.
        QVERIFY2(doc->writeToURLOfTypeError(output, DatafileDocument::desktopTypeName, &error), qPrintable(error));

        // Python's reader takes our output, and it equals the input but for what the
        // writer changes: "DataFormat" stamped, records cut to their fifteen keys.
        const QString script = QStringLiteral(R"(
import plistlib, sys
src = plistlib.load(open(sys.argv[1], 'rb'))
out = plistlib.load(open(sys.argv[2], 'rb'))
keys = {'RecordIdentifier','RecordName','NeedsSync','IsSum','RecordLocked','RecordWasLocked','RecordCreatedDate',
        'RecordModifiedDate','RecordViewedDate','RecordCreatedBy','RecordModifiedBy','RecordViewedBy','Fields',
        'TextString','TextRTFD'}
src['Settings']['DataFormat'] = 1
src['Records'] = {k: {kk: vv for kk, vv in v.items() if kk in keys} for k, v in src['Records'].items()}
for name in ('Settings', 'Records', 'Catalog'):
    if src[name] != out[name]:
        print('differs:', name); print(src[name]); print(out[name]); sys.exit(1)
if set(out) != {'Settings', 'Records', 'Catalog'}:
    sys.exit(2)
)");
        QByteArray out, err;
        // The script first makes the writer's expected changes to the input, then compares. It
        // exits with 1 after printing both sides of the first part that differs, and with 2 when
        // the output's root has other keys than the three. The error output is added to the
        // message so that a Python traceback shows as well.
        const int code = testsupport::runPython(script, {input, output}, &out, &err);
        QVERIFY2(code == 0, (out + err).constData());
    }

    // XML 1.0 does not allow characters such as U+0001, U+0007 and U+001B, so another reader may
    // refuse such a file. That is why only this program's own reader is used here, unlike in the
    // test above.
    void controlCharactersSurviveOurOwnRoundTrip()
    {
        TestDriver driver;
        QTemporaryDir dir;
        const QString input = copyFixture(dir, QStringLiteral("control-characters.nv3"));
        auto doc = open(input);
        QVERIFY(doc);
        auto text = doc->datafileRecords()->recordForIdentifier(QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001"))->textString();
        QVERIFY2(text.contains(QStringLiteral("\x01\x07\x1b")), qPrintable(text));
        const QString output = dir.filePath(QStringLiteral("written.nv3"));
        QVERIFY(doc->writeToURLOfTypeError(output, DatafileDocument::desktopTypeName, nullptr));
        auto again = open(output);
        QVERIFY(again);
        QCOMPARE(again->datafileRecords()->recordForIdentifier(QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001"))->textString(), text);
        // An XML reader turns a bare carriage return in the text into a line feed. The name keeps
        // its \r only if the writer puts it down in another form than the character itself.
        QCOMPARE(again->datafileRecords()->recordForIdentifier(QStringLiteral("A1B2C3D4-0000-4000-8000-000000000002"))->name(),
                 QStringLiteral("Line\rEnds"));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("logContains");
        // The rows share this opening and differ in the root. Settings and Records must both be
        // dictionaries, or the file is refused; a catalog of the wrong type is not enough for
        // that, as wrongTypedPartsAreMissing shows.
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
        QTest::newRow("not a plist") << QByteArray("hello, world") << QString();
        QTest::newRow("truncated") << head + "<dict><key>Settings</key><dict>" << QString();
        QTest::newRow("root array") << head + "<array/></plist>" << QString();
        QTest::newRow("no records") << head + "<dict><key>Settings</key><dict/></dict></plist>" << QString();
        QTest::newRow("settings array") << head + "<dict><key>Settings</key><array/><key>Records</key><dict/></dict></plist>" << QString();
        QTest::newRow("records string") << head + "<dict><key>Settings</key><dict/><key>Records</key><string>x</string></dict></plist>" << QString();
        // Format 1 is the latest that is read, so 2 is the lowest number to be refused. The log
        // text must match to the letter, its double space and spelling included.
        QTest::newRow("newer format")
            << head + "<dict><key>Settings</key><dict><key>DataFormat</key><integer>2</integer></dict><key>Records</key><dict/></dict></plist>"
            << QStringLiteral("The data is too new for this version of the application.  (Data format is 2, latest the app knowns about is format 1.)");
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, logContains);
        TestDriver driver;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.nv3"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closed before the document reads it, since QFile buffers what is written and the end of
        // the content might not be on disk yet.
        f.close();
        DatafileDocument doc;
        QVERIFY(!doc.readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr));
        // The reader refuses through its return value and, for a newer format, the log. It raises
        // no alert of its own.
        QCOMPARE(driver.alertMessages(), QStringList());
        // On a list of strings, contains looks for an equal element, so the expected text has to
        // be a whole log line and not a part of one.
        if (!logContains.isEmpty())
            QVERIFY2(driver.logLines().contains(logContains), qPrintable(driver.logLines().join(QLatin1Char('\n'))));
    }

    void wrongTypedPartsAreMissing()
    {
        // A catalog that is not an array counts as none: the repair question, with 0 entries.
        TestDriver driver;
        // Of the two entries in Records only R1 is a dictionary, hence 1 record; the catalog is a
        // string, hence 0 shown.
        driver.answerAlertButton(QStringLiteral("Don't Correct"), QStringLiteral("shows 0 records, but actually contains 1."));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("odd.nv3"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>Settings</key><dict><key>Fields</key><string>not a list</string></dict>"
                "<key>Records</key><dict><key>R1</key><dict><key>RecordName</key><integer>5</integer></dict>"
                "<key>R2</key><string>not a record</string></dict>"
                "<key>Catalog</key><string>not a catalog</string></dict></plist>");
        f.close();
        DatafileDocument doc;
        QVERIFY(doc.readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr));
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(doc.datafileRecords()->count(), 1);
        // The record without "RecordIdentifier" takes its key in the file.
        QCOMPARE(doc.datafileRecords()->recordForIdentifier(QStringLiteral("R1"))->identifier(), QStringLiteral("R1"));
        // The file gives the name as the integer 5. It is not turned into the text "5" but read as
        // missing, which leaves the name empty.
        QCOMPARE(doc.datafileRecords()->recordForIdentifier(QStringLiteral("R1"))->name(), QString());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void writeRulesAndTheMenuRebuild()
    {
        TestDriver driver;
        QTemporaryDir dir;
        int rebuilds = 0;
        DatafileDocument::setDatafilesMenuRebuilder([&] { ++rebuilds; });
        auto doc = open(copyFixture(dir, QStringLiteral("foreign.nv3")));
        QVERIFY(doc);

        // Refused writes schedule nothing.
        doc->setOpenedReadOnly(true);
        QVERIFY(!doc->writeToURLOfTypeError(dir.filePath(QStringLiteral("a.nv3")), DatafileDocument::desktopTypeName, nullptr));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("a.nv3"))));
        // A document opened read-only refuses a whole write but lets one through while it is
        // updating only its settings, so the same call that failed above now succeeds.
        doc->setUpdatingSettingsOnly(true);
        QVERIFY(doc->writeToURLOfTypeError(dir.filePath(QStringLiteral("a.nv3")), DatafileDocument::desktopTypeName, nullptr));
        doc->setUpdatingSettingsOnly(false);
        doc->setOpenedReadOnly(false);
        QVERIFY(!doc->writeToURLOfTypeError(dir.filePath(QStringLiteral("b.txt")), QStringLiteral("Plain Text"), nullptr));
        // Three writes were tried and one went through, so exactly one menu rebuild is waiting.
        // The read-only refusal and the unknown type must not have added a timer.
        QCOMPARE(driver.pendingTimers().size(), 1);

        // A write that fails on disk reports it, leaves nothing behind and still rebuilds the menu.
        QString error;
        QVERIFY(!doc->writeToURLOfTypeError(dir.filePath(QStringLiteral("missing/folder/c.nv3")), DatafileDocument::desktopTypeName, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(driver.pendingTimers().size(), 2);
        // The rebuild is put off by a timer. Moving the driver's clock on by 0.1 makes both timers
        // due, and they are not merged: two writes tried on disk give two rebuilds.
        driver.advanceClock(0.1);
        QCOMPARE(rebuilds, 2);
        // The rebuilder is static and refers to the local count, so it must be taken away before
        // this function ends; a later write in another test would otherwise count into a variable
        // that is gone.
        DatafileDocument::setDatafilesMenuRebuilder(nullptr);
    }

    void saveAndSaveAs()
    {
        TestDriver driver;
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral("foreign.nv3"));
        auto doc = open(path);
        QVERIFY(doc);
        doc->makeWindowControllers();
        FakeWindow *window = m_lastWindow;

        // Not edited: Save does nothing.
        doc->saveDocument(nullptr);
        QCOMPARE(window->writeBacks, 0);

        // Edited: the shown record is written back, then the whole datafile.
        doc->datafileRecords()->allRecords().first()->setName(QStringLiteral("Renamed"));
        // Changing a record directly does not mark the document edited. Without this line Save
        // would do nothing, as just seen above.
        doc->updateChangeCount(Document::ChangeType::Done);
        // A field still being edited may hold text the record does not have yet, so the save must
        // end the editing; the count below shows that it did so once.
        window->editingField = true;
        doc->saveDocument(nullptr);
        QCOMPARE(window->endEditings, 1);
        QCOMPARE(window->writeBacks, 1);
        // The document counts as saved only when the write is done, so its edited state and the
        // file are looked at after the wait.
        QVERIFY(driver.waitForIdle());
        QVERIFY(!doc->isDocumentEdited());
        QVERIFY(!window->dirty);
        QVERIFY(fileHasRecordNamed(path, QStringLiteral("Renamed")));

        // A cancelled Save As keeps the Sync ID; a chosen file clears it and becomes the document's.
        driver.cancelPanel();
        doc->saveDocumentAs(nullptr);
        driver.waitForIdle();
        QCOMPARE(doc->datafileSettings()->syncID(), QStringLiteral("5D1C2B3A-1111-4222-8333-444455556666"));
        // The panel proposes the file's name without its extension, in the folder the document is
        // in.
        QCOMPARE(driver.panels().last().name, QStringLiteral("foreign"));
        QCOMPARE(driver.panels().last().directory, dir.path());

        const QString copy = dir.filePath(QStringLiteral("copy.nv3"));
        doc->setOpenedReadOnly(true);
        driver.answerSavePanel(copy);
        doc->saveDocument(nullptr);  // read-only: Save becomes Save As
        driver.waitForIdle();
        QCOMPARE(doc->fileURL(), copy);
        QVERIFY(!doc->openedReadOnly());
        // From here the document stands for copy.nv3 and has no Sync ID, in memory and in the new
        // file alike. The file it came from is not touched and keeps its own.
        QCOMPARE(doc->datafileSettings()->syncID(), QString());
        QCOMPARE(readRoot(copy)->dictionary(QStringLiteral("Settings"))->string(QStringLiteral("SyncID")), QString());
        QCOMPARE(readRoot(path)->dictionary(QStringLiteral("Settings"))->string(QStringLiteral("SyncID")),
                 QStringLiteral("5D1C2B3A-1111-4222-8333-444455556666"));
        QCOMPARE(driver.unexpected(), QStringList());
        doc->close();
    }

    void mobileDatafile()
    {
        TestDriver driver;
        QTemporaryDir dir;
        // The contents are those of the desktop fixture; only the file's extension and the type
        // given to open are different.
        const QString mobile =
            testsupport::copyFixture(QStringLiteral("model/foreign.nv3"), dir.filePath(QStringLiteral("phone.nvm")));
        auto doc = open(mobile, DatafileDocument::mobileTypeName);
        QVERIFY(doc);
        QVERIFY(doc->isMobile());
        doc->makeWindowControllers();
        doc->datafileRecords()->allRecords().first()->setName(QStringLiteral("Edited on the desktop"));
        doc->updateChangeCount(Document::ChangeType::Done);
        const QByteArray before = [&] { QFile f(mobile); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        // The document is edited, so on a desktop datafile Save would write and Save As would
        // bring up a panel. Here neither may happen: no panel is counted and the bytes stay the
        // same.
        doc->saveDocument(nullptr);
        doc->saveDocumentAs(nullptr);
        driver.waitForIdle();
        QCOMPARE(driver.panels().size(), 0);
        const QByteArray unchanged = [&] { QFile f(mobile); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QCOMPARE(unchanged, before);

        // Answering Save to the close question writes it all the same.
        driver.answerAlertButton(QStringLiteral("Save"), QStringLiteral("Do you want to save"));
        // The answer comes through a callback, possibly after canClose has returned. The two flags
        // tell a callback that was never made from one that said no, and the wait makes sure it
        // runs while they still exist.
        bool answered = false, closes = false;
        doc->canClose([&](bool c) { answered = true; closes = c; });
        driver.waitForIdle();
        QVERIFY(answered);
        QVERIFY(closes);
        QVERIFY(fileHasRecordNamed(mobile, QStringLiteral("Edited on the desktop")));
        QCOMPARE(driver.unexpected(), QStringList());
        doc->close();
    }

    // Each row sets just one of the three reasons and leaves the other two permitting a save, so
    // each reason is shown to be enough by itself.
    void closeWithoutQuestion_data()
    {
        QTest::addColumn<bool>("openedReadOnly");
        QTest::addColumn<bool>("settingsReadOnly");
        QTest::addColumn<bool>("maySave");
        QTest::newRow("opened read-only") << true << false << true;
        QTest::newRow("settings read-only") << false << true << true;
        QTest::newRow("window may not save") << false << false << false;
    }
    void closeWithoutQuestion()
    {
        QFETCH(bool, openedReadOnly);
        QFETCH(bool, settingsReadOnly);
        QFETCH(bool, maySave);
        TestDriver driver;
        QTemporaryDir dir;
        auto doc = open(copyFixture(dir, QStringLiteral("foreign.nv3")));
        QVERIFY(doc);
        doc->makeWindowControllers();
        // Must come after makeWindowControllers, which is what makes the window for this document.
        m_lastWindow->maySave = maySave;
        doc->setOpenedReadOnly(openedReadOnly);
        doc->datafileSettings()->setReadOnly(settingsReadOnly);
        // Without an edit there would be nothing to ask about, and the test would pass whatever
        // the three reasons did.
        doc->updateChangeCount(Document::ChangeType::Done);
        bool closes = false;
        doc->canClose([&](bool c) { closes = c; });
        driver.waitForIdle();
        QVERIFY(closes);
        QCOMPARE(driver.alertMessages(), QStringList());
        doc->close();
    }

    // The blocks below share one file and run in this order. Each opens it afresh and finds what
    // the one before left: the second leaves Mode at List, which lets the third show its own write
    // by changing it to Basic.
    void settingsOnlyWrite()
    {
        TestDriver driver;
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral("foreign.nv3"));
        // The first is the identifier of a record in the fixture, the second of no record there;
        // the edited case below depends on this difference.
        const QString kept = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000002");
        const QString gone = QStringLiteral("99999999-0000-4000-8000-000000000009");

        // Unchanged settings: nothing is written.
        {
            auto doc = open(path);
            QVERIFY(doc);
            doc->makeWindowControllers();
            const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
            doc->updateSettingsOnly();
            // Waited for although no write is expected, so that one wrongly queued would reach the
            // file before it is compared.
            QVERIFY(WriteQueue::waitForAll(10000));
            const QByteArray after = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
            QCOMPARE(after, before);
            doc->close();
        }
        // Edited records, changed settings: new settings beside the records on disk.
        {
            auto doc = open(path);
            QVERIFY(doc);
            doc->makeWindowControllers();
            doc->datafileRecords()->allRecords().first()->setName(QStringLiteral("Discarded"));
            // Marks the renamed record as an unsaved edit. This decides the way taken: an edited
            // document's records must not be written, so the ones on disk are kept beside the new
            // settings.
            doc->updateChangeCount(Document::ChangeType::Done);
            doc->datafileSettings()->setMode(QStringLiteral("List"));
            auto deleted = plist::Array::make({plist::Value(kept), plist::Value(gone)});
            doc->datafileSettings()->setDeletedIdentifiers(deleted);
            doc->datafileSettings()->setDatafileSettingsDidChange(true);
            doc->updateSettingsOnly();
            QVERIFY(WriteQueue::waitForAll(10000));
            auto root = readRoot(path);
            QCOMPARE(root->dictionary(QStringLiteral("Settings"))->string(QStringLiteral("Mode")), QStringLiteral("List"));
            // A deletion among the discarded edits must not reach the phone.
            auto written = root->dictionary(QStringLiteral("Settings"))->array(QStringLiteral("DeletedRecords"));
            QVERIFY(written);
            // Both identifiers were listed as deleted, but the record of the first is still among
            // those kept on disk, so it is dropped from the written list: two go in and only the
            // second comes out.
            QCOMPARE(written->strings(), QStringList{gone});
            QVERIFY(!fileHasRecordNamed(path, QStringLiteral("Discarded")));
            QVERIFY(!doc->datafileSettings()->datafileSettingsDidChange());
            doc->close();
        }
        // Unedited, changed settings: the whole datafile is written.
        {
            auto doc = open(path);
            QVERIFY(doc);
            doc->makeWindowControllers();
            doc->datafileSettings()->setMode(QStringLiteral("Basic"));
            doc->datafileSettings()->setDatafileSettingsDidChange(true);
            doc->updateSettingsOnly();
            QVERIFY(WriteQueue::waitForAll(10000));
            QCOMPARE(readRoot(path)->dictionary(QStringLiteral("Settings"))->string(QStringLiteral("Mode")), QStringLiteral("Basic"));
            doc->close();
        }
        // A file on disk of a newer format is never overwritten.
        {
            auto doc = open(path);
            QVERIFY(doc);
            doc->makeWindowControllers();
            // Replaces the file underneath the open document. The document itself was read in
            // format 1, so it can only notice the newer format by looking at the disk again before
            // it writes.
            QVERIFY(!testsupport::copyFixture(QStringLiteral("model/newer-format.nv3"), path).isEmpty());
            const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
            doc->updateChangeCount(Document::ChangeType::Done);
            doc->datafileSettings()->setDatafileSettingsDidChange(true);
            doc->updateSettingsOnly();
            QVERIFY(WriteQueue::waitForAll(10000));
            const QByteArray after = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
            QCOMPARE(after, before);
            // The flag stays set because nothing was stored; after a successful write it is
            // cleared, as in the second block.
            QVERIFY(doc->datafileSettings()->datafileSettingsDidChange());
            doc->close();
        }
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void revertAndValidation()
    {
        TestDriver driver;
        QTemporaryDir dir;
        const QString path = copyFixture(dir, QStringLiteral("foreign.nv3"));
        auto doc = open(path);
        QVERIFY(doc);
        doc->makeWindowControllers();
        int reverted = 0;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(&context, QStringLiteral("RevertedDatafileWindow"), doc.get(),
                                                        [&](const Notification &) { ++reverted; });
        doc->datafileRecords()->allRecords().first()->setName(QStringLiteral("Not kept"));
        doc->updateChangeCount(Document::ChangeType::Done);
        // Reads the file again into the same document, so the window stays. The records are
        // fetched anew for the check below, as those held from before may have been replaced.
        QVERIFY(doc->revertToContentsOfURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr));
        QCOMPARE(reverted, 1);
        // The revert asks the window once to move to a record, since the one it was showing
        // belongs to the contents thrown away.
        QCOMPARE(m_lastWindow->nextRecords, 1);
        for (const auto &r : doc->datafileRecords()->allRecords())
            QCOMPARE_NE(r->name(), QStringLiteral("Not kept"));
        doc->close();
    }
};

// The .moc include has to stay below the class: a Q_OBJECT class defined in a .cpp file gets its
// meta-object code from there, and that code needs the full class before it.
NORVANE_TEST_MAIN(TestDatafileDocument)
#include "test_datafiledocument.moc"
