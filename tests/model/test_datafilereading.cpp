// Datafiles that other writers made and that must open and save again without
// losing anything: a record under the empty key, an encoding other than UTF-8,
// bytes that are not UTF-8 at all.

#include "TestDriver.h"
#include "TestSupport.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "SubsetSortedData.h"
#include "DatafileRecordsData.h"
#include "plist/PropertyList.h"
#include "plist/Tuning.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Python's plistlib writes the datafile: `body` sets `records` (and may set
// `catalog`, a list of identifiers, and `encoding`, a pair of the declared name
// and Python's codec).
const QString kWriter = QStringLiteral(R"(
import datetime, plistlib, sys
def record(ident, name, fields=None):
    r = {"RecordName": name, "NeedsSync": False, "IsSum": False, "RecordLocked": False, "RecordWasLocked": False,
         "RecordCreatedDate": datetime.datetime(2020, 1, 1), "RecordModifiedDate": datetime.datetime(2020, 1, 2),
         "RecordViewedDate": datetime.datetime(2020, 1, 3), "RecordCreatedBy": "Ada", "RecordModifiedBy": "Ada",
         "RecordViewedBy": "Ada", "Fields": fields or {}, "TextString": name, "TextRTFD": b""}
    if ident is not None:
        r["RecordIdentifier"] = ident
    return r
catalog = None
encoding = None
%1
root = {"Settings": {"DataFormat": 1, "DataVersion": 1}, "Records": records}
if catalog is not None:
    root["Catalog"] = [{"Identifier": i, "CurrentlySelected": True, "PreviouslySelected": True} for i in catalog]
data = plistlib.dumps(root, fmt=plistlib.FMT_XML)
if encoding:
    data = data.decode("utf-8").replace('encoding="UTF-8"', 'encoding="%s"' % encoding[0]).encode(encoding[1])
open(sys.argv[1], "wb").write(data)
)");


// A small datafile in the XML our writer and the platform's share, from raw bytes
// for the records: how a file with bytes that are no UTF-8 is made.
QByteArray datafileBytes(const QByteArray &records, const QByteArray &catalog)
{
    // The pieces are joined as raw bytes: nothing escapes, checks or re-encodes them, so a lone
    // 0xB1 reaches the file as it is, although the header declares UTF-8. The closing lines matter
    // to recordsMadeWhileReadingAreTheTreesRecords, which searches for the root's end tag to
    // insert more keys before it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>Catalog</key>\n\t<array>\n" + catalog + "\t</array>\n"
           "\t<key>Records</key>\n\t<dict>\n" + records + "\t</dict>\n"
           "\t<key>Settings</key>\n\t<dict>\n\t\t<key>DataFormat</key>\n\t\t<integer>1</integer>\n\t</dict>\n"
           "</dict>\n</plist>\n";
}

// The key is used twice, as the dictionary key and as RecordIdentifier, so the two agree.
// Arguments must already be valid as XML text, and `fields` must be a whole element. No dates are
// written.
QByteArray recordBytes(const QByteArray &key, const QByteArray &name, const QByteArray &fields = "<dict/>")
{
    return "\t\t<key>" + key + "</key>\n\t\t<dict>\n\t\t\t<key>RecordIdentifier</key>\n\t\t\t<string>" + key
        + "</string>\n\t\t\t<key>RecordName</key>\n\t\t\t<string>" + name + "</string>\n\t\t\t<key>Fields</key>\n\t\t\t"
        + fields + "\n\t\t</dict>\n";
}

// An entry holds an Identifier and no selection flags, unlike the entries that the Python writer
// makes.
QByteArray entryBytes(const QByteArray &identifier)
{
    return "\t\t<dict>\n\t\t\t<key>Identifier</key>\n\t\t\t<string>" + identifier + "</string>\n\t\t</dict>\n";
}

}  // namespace

// Each test writes a fixture into the shared temporary directory, opens it and compares what the
// document, the disk or plistlib then shows. Rows of one test reuse the same file name, so each
// row has to write its fixture before it opens it.
class TestDatafileReading : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The datafile that the Python body describes, written under `name`.
    QString writeWithPython(const QString &name, const QString &body)
    {
        const QString path = m_dir.filePath(name);
        QByteArray out, err;
        // The body replaces %1 after `catalog` and `encoding` have been set to None, so it
        // overrides them just by assigning, but it has to assign `records`. The script's own %s
        // markers survive because QString::arg replaces only a percent sign followed by a number.
        // The path arrives as sys.argv[1].
        const int code = testsupport::runPython(kWriter.arg(body), {path}, &out, &err);
        // A failed script is only reported here and the path is returned all the same, so callers
        // must check what they open.
        if (code != 0)
            qWarning("the fixture writer failed for %s: %s", qPrintable(name), (out + err).constData());
        return path;
    }

    std::unique_ptr<DatafileDocument> open(const QString &path)
    {
        // Null means that reading failed. The error text is dropped here; openFailure is the
        // helper for tests that need it.
        auto doc = std::make_unique<DatafileDocument>();
        doc->setFileType(DatafileDocument::desktopTypeName);
        if (!doc->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr))
            return nullptr;
        // The document learns its path only once the reading has succeeded. The later
        // updateSettingsOnly and saveDocument calls pass no path, so they depend on this one.
        doc->setFileURL(path);
        return doc;
    }

    // Opens the file as File > Open does (without a window): the message a person
    // would read when it does not open, or nothing when it does.
    QString openFailure(const QString &path)
    {
        QString failure;
        bool opened = false;
        // The callback writes to locals by reference and the result is returned straight after
        // this call, so it has to run before the call returns.
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, false, [&](Document *document, bool, const QString &error) {
                opened = document;
                failure = error;
                // Only the outcome is wanted, so a document that did open is closed at once and
                // does not stay open for the next test.
                if (document)
                    document->close();
            });
        return opened ? QString() : failure;
    }

    // What plistlib reads from a file we wrote: the record names by key and the catalog's identifiers.
    QByteArray plistlibSummary(const QString &path)
    {
        QByteArray out, err;
        // A second parser judges our output, so a mistake shared by our reader and writer cannot
        // hide. Names are sorted, which makes their order in the file irrelevant, while the
        // catalog keeps its order. Records '' and K2 with the catalog ['', 'K2'] give "=Empty
        // key|K2=Second / |K2". Writing to the byte buffer keeps the result independent of
        // Python's console encoding.
        const int code = testsupport::runPython(QStringLiteral(
            "import plistlib, sys\n"
            "root = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "names = sorted('%s=%s' % (k, v['RecordName']) for k, v in root['Records'].items())\n"
            "ids = [e['Identifier'] for e in root.get('Catalog', [])]\n"
            "sys.stdout.buffer.write(('|'.join(names) + ' / ' + '|'.join(ids)).encode('utf-8'))\n"), {path}, &out, &err);
        // The error takes the place of the summary, so the caller's comparison fails and prints
        // it.
        return code == 0 ? out : "plistlib failed: " + err;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // QTemporaryDir does not throw when it cannot create its directory, so this is checked
        // before any fixture is written there.
        QVERIFY(m_dir.isValid());
        DatafileDocument::registerDocumentTypes();
        // Reading asks as the editor has it asked: an alert, here answered by the test driver.
        DatafileDocument::setQuestionAsker([](Alert question) { return question.runModal(); });
    }

    void recordUnderTheEmptyKeyIsKept_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("answer");    // the repair question's button, empty: no question
        QTest::addColumn<QString>("question");
        QTest::addColumn<QByteArray>("written");
        const QString both = QStringLiteral("records = {'': record('', 'Empty key'), 'K2': record('K2', 'Second')}");
        // Two catalog entries match two records, so no question is expected. The empty identifier
        // shows in the summary as nothing before the bar.
        QTest::newRow("in the catalog") << both << QStringLiteral("catalog = ['', 'K2']") << QString() << QString()
                                        << QByteArray("=Empty key|K2=Second / |K2");
        // Passing None leaves RecordIdentifier out of the file, so the empty identifier can come
        // only from the dictionary key. The reversed catalog shows that its order survives: "K2|"
        // ends with the empty entry.
        QTest::newRow("without an identifier of its own")
            << QStringLiteral("records = {'': record(None, 'Empty key'), 'K2': record('K2', 'Second')}")
            << QStringLiteral("catalog = ['K2', '']") << QString() << QString() << QByteArray("=Empty key|K2=Second / K2|");
        // An unset catalog leaves the Catalog key out of the root, hence 0 against 2 records.
        // Correcting adds both, the empty identifier included.
        QTest::newRow("no catalog, corrected") << both << QString() << QStringLiteral("Correct the Problem")
                                               << QStringLiteral("empty-key.nv3 shows 0 records, but actually contains 2.")
                                               << QByteArray("=Empty key|K2=Second / |K2");
        // Declining leaves the catalog at K2 alone, but the record missing from it must still be
        // loaded and written.
        QTest::newRow("short catalog, not corrected") << both << QStringLiteral("catalog = ['K2']") << QStringLiteral("Don't Correct")
                                                      << QStringLiteral("empty-key.nv3 shows 1 records, but actually contains 2.")
                                                      << QByteArray("=Empty key|K2=Second / K2");
    }
    void recordUnderTheEmptyKeyIsKept()
    {
        QFETCH(QString, records);
        QFETCH(QString, catalog);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(QByteArray, written);
        TestDriver driver;
        // The answer has to be queued before the file is opened, because the question is asked
        // during the reading.
        if (!answer.isEmpty())
            driver.answerAlertButton(answer);
        const QString path = writeWithPython(QStringLiteral("empty-key.nv3"), records + QLatin1Char('\n') + catalog);
        auto doc = open(path);
        QVERIFY2(doc, qPrintable(path));
        QStringList asked;
        for (const auto &alert : driver.alerts())
            asked << alert.message;
        // The whole list is compared, so a second question fails the row as surely as a missing
        // one.
        QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(doc->datafileRecords()->count(), 2);
        auto kept = doc->datafileRecords()->recordForIdentifier(QString());
        QVERIFY(kept);
        QCOMPARE(kept->name(), QStringLiteral("Empty key"));
        // Qt compares a null string and an empty one as equal, so this holds whichever of the two
        // the reader produced.
        QCOMPARE(kept->identifier(), QString());

        const QString output = m_dir.filePath(QStringLiteral("empty-key-written.nv3"));
        QString error;
        QVERIFY2(doc->writeToURLOfTypeError(output, DatafileDocument::desktopTypeName, &error), qPrintable(error));
        QCOMPARE(plistlibSummary(output), written);

        // And it can be deleted like any other record.
        doc->datafileRecords()->removeRecord(kept);
        QCOMPARE(doc->datafileRecords()->count(), 1);
        QVERIFY(!doc->datafileRecords()->recordForIdentifier(QString()));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The records are made while the file is parsed, in its pieces on several
    // threads: they must be those made of the whole tree afterwards, in its order,
    // for records dictionaries no writer of ours makes too.
    void recordsMadeWhileReadingAreTheTreesRecords_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QByteArray>("root");  // more of the root, after its Settings
        // Each record takes more than 100 bytes, so 3000 of them come to over 300,000 bytes, far
        // above the 16,384 that the test sets as the threshold.
        QByteArray many;
        for (int i = 0; i < 3000; ++i)
            many += recordBytes("K" + QByteArray::number(i), "Name " + QByteArray::number(i), "<dict/>");
        QTest::newRow("many, in pieces") << many << QByteArray();
        // K7 is first met as the eighth record and again after K2999, far enough away that the two
        // are likely to be parsed in different pieces.
        QTest::newRow("a key repeated far apart: its first place, its last record")
            << many + recordBytes("K7", "Seven again") << QByteArray();
        // The last value under K9 is a string, so the record already made from its first value
        // must not remain.
        QTest::newRow("a key repeated with a string last: no record")
            << many + "\t\t<key>K9</key>\n\t\t<string>not a record</string>\n" << QByteArray();
        QTest::newRow("a string among the records")
            << recordBytes("A", "a") + "\t\t<key>S</key>\n\t\t<string>x</string>\n" + recordBytes("B", "b") << QByteArray();
        QTest::newRow("an empty record dictionary") << recordBytes("A", "a") + "\t\t<key>E</key>\n\t\t<dict/>\n" << QByteArray();
        // The insertion puts this second dictionary after the first, so all 3000 records already
        // made have to give way to the single record Z.
        QTest::newRow("a second records dictionary at the root: the last")
            << many << "\t<key>Records</key>\n\t<dict>\n" + recordBytes("Z", "Last") + "\t</dict>\n";
    }
    void recordsMadeWhileReadingAreTheTreesRecords()
    {
        QFETCH(QByteArray, records);
        QFETCH(QByteArray, root);
        // The catalog is empty while there are records, so opening raises the repair question,
        // which is answered further down.
        QByteArray bytes = datafileBytes(records, QByteArray());
        bytes.insert(bytes.lastIndexOf("</dict>\n</plist>"), root);
        const QString path = m_dir.filePath(QStringLiteral("made-while-read.nv3"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // This is the reference: the file is read as a plain tree, before the threshold is
        // lowered, and the records are made from it afterwards.
        const auto tree = plist::readFile(path);
        QVERIFY(tree);
        const auto plain = DatafileRecordsData::collectionWithDictionaryForClass<RecordData>(
            tree->toDictionary()->dictionary(QStringLiteral("Records")));
        // The exchange lowers the threshold to 16 KiB and hands back the old value, to be restored
        // later.
        const size_t threshold = plist::tuning::parallelReadBytes.exchange(16 * 1024);
        TestDriver driver;
        driver.answerAlertButton(QStringLiteral("Correct the Problem"));
        auto doc = open(path);
        // Restored before the next check, because a failing QVERIFY returns from the function and
        // would leave the low threshold in place for later tests.
        plist::tuning::parallelReadBytes = threshold;
        QVERIFY(doc);
        // The lists are compared in order, so a record in the wrong place fails even when the same
        // records are present.
        QCOMPARE(doc->datafileRecords()->allIdentifiers(), plain->allIdentifiers());
        for (const QString &identifier : plain->allIdentifiers()) {
            const auto record = doc->datafileRecords()->recordForIdentifier(identifier);
            QVERIFY(record);
            // Without dates, which a record without them takes from the moment it is made.
            const auto undated = [](const RecordDataPtr &made) {
                plist::DictionaryPtr stored = made->dictionary();
                // The two sets of records were made at different moments, so these three values
                // could differ while everything else matches.
                for (const char *key : {"RecordCreatedDate", "RecordModifiedDate", "RecordViewedDate"})
                    stored->remove(QString::fromLatin1(key));
                return *stored;
            };
            QCOMPARE(undated(record), undated(plain->recordForIdentifier(identifier)));
        }
        // The catalog the repair made holds them all, in the records' order.
        QCOMPARE(doc->datafileCatalog()->selectedIdentifiers(), plain->allIdentifiers());
    }

    void declaredEncodingIsRead_data()
    {
        // The declared name and Python's codec are separate columns because the two can be spelled
        // differently, such as windows-1252 and cp1252.
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("name");
        QTest::newRow("ISO-8859-1") << QStringLiteral("ISO-8859-1") << QStringLiteral("latin-1") << QStringLiteral("Café Müller, Straße");
        QTest::newRow("lower case") << QStringLiteral("iso-8859-1") << QStringLiteral("latin-1") << QStringLiteral("déjà vu");
        // The euro sign, the dash and the curly quotes lie between 0x80 and 0x9F, where ISO-8859-1
        // has control characters. Reading this file as ISO-8859-1 would therefore give a different
        // name.
        QTest::newRow("windows-1252") << QStringLiteral("windows-1252") << QStringLiteral("cp1252") << QStringLiteral("€ 5 – “quoted”");
        // Here one character takes two bytes, so a decoder that works byte by byte would fail.
        QTest::newRow("Shift_JIS") << QStringLiteral("Shift_JIS") << QStringLiteral("shift_jis") << QStringLiteral("日本語のメモ");
        QTest::newRow("KOI8-R") << QStringLiteral("KOI8-R") << QStringLiteral("koi8_r") << QStringLiteral("Привет");
    }
    void declaredEncodingIsRead()
    {
        QFETCH(QString, declared);
        QFETCH(QString, codec);
        QFETCH(QString, name);
        TestDriver driver;
        // The three values are filled in together, giving for example record('R1', 'déjà vu') and
        // encoding = ('iso-8859-1', 'latin-1'). The name sits in single quotes in the script, so a
        // row's name must not contain one.
        const QString path = writeWithPython(QStringLiteral("encoded.nv3"),
                                             QStringLiteral("records = {'R1': record('R1', %1)}\ncatalog = ['R1']\nencoding = ('%2', '%3')")
                                                 .arg(QStringLiteral("'") + name + QStringLiteral("'"), declared, codec));
        // Each name has characters outside ASCII, whose bytes differ from UTF-8: é is E9 in
        // ISO-8859-1 but C3 A9 in UTF-8. Without this check a fixture left in UTF-8 would prove
        // nothing.
        QVERIFY2(!testsupport::fileContents(path).contains(name.toUtf8()), "the fixture is not in the declared encoding");
        auto doc = open(path);
        QVERIFY(doc);
        QCOMPARE(doc->datafileRecords()->recordForIdentifier(QStringLiteral("R1"))->name(), name);
        QVERIFY(!doc->readReplacedCharacters());

        // The next save writes every character, in UTF-8.
        const QString output = m_dir.filePath(QStringLiteral("encoded-written.nv3"));
        QVERIFY(doc->writeToURLOfTypeError(output, DatafileDocument::desktopTypeName, nullptr));
        QCOMPARE(QString::fromUtf8(plistlibSummary(output)), QStringLiteral("R1=%1 / R1").arg(name));
    }

    void encodingThatCannotBeDecodedIsRefused_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::newRow("unknown") << QStringLiteral("x-no-such-encoding");
        // The header can be read one byte at a time, which contradicts the encoding it declares.
        QTest::newRow("UTF-16 in bytes that are ASCII") << QStringLiteral("UTF-16");
        QTest::newRow("the machine's own") << QStringLiteral("locale");
    }
    void encodingThatCannotBeDecodedIsRefused()
    {
        QFETCH(QString, declared);
        TestDriver driver;
        // The doubled backslash leaves the escape for Python to resolve. The text is stored as
        // Latin-1 in every row, so é is the single byte E9 and only the declared name varies.
        const QString path = writeWithPython(QStringLiteral("undecodable.nv3"),
                                             QStringLiteral("records = {'R1': record('R1', 'caf\\u00e9')}\ncatalog = ['R1']\n"
                                                            "encoding = ('%1', 'latin-1')").arg(declared));
        const QByteArray before = testsupport::fileContents(path);
        // Confirms that the script really replaced the declaration; otherwise the file would still
        // claim UTF-8 and test something else.
        QVERIFY(before.contains(declared.toLatin1()));
        const QString failure = openFailure(path);
        QVERIFY2(failure.contains(QStringLiteral("The file is damaged or is not a datafile.")), qPrintable(failure));
        QCOMPARE(testsupport::fileContents(path), before);
        // The message checked above is a general one, so the log has to name the encoding that was
        // the cause.
        QVERIFY2(driver.logLines().join(QLatin1Char('\n')).contains(declared), qPrintable(driver.logLines().join(QLatin1Char('\n'))));
    }

    void keysThatOnlyUndecodableBytesTellApartAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("record identifiers")
            << datafileBytes(recordBytes("R\xB1", "first") + recordBytes("R\xC2", "second"), entryBytes("R\xB1") + entryBytes("R\xC2"));
        QTest::newRow("field identifiers")
            << datafileBytes(recordBytes("R1", "one", "<dict><key>F\xB1</key><string>a</string><key>F\xC2</key><string>b</string></dict>"),
                             entryBytes("R1"));
    }
    void keysThatOnlyUndecodableBytesTellApartAreRefused()
    {
        QFETCH(QByteArray, file);
        TestDriver driver;
        const QString path = m_dir.filePath(QStringLiteral("colliding.nv3"));
        QVERIFY(testsupport::writeFileContents(path, file));
        const QString failure = openFailure(path);
        QVERIFY2(failure.contains(QStringLiteral("The file is damaged or is not a datafile.")), qPrintable(failure));
        QCOMPARE(testsupport::fileContents(path), file);
        // The refusal comes back as the error text alone, with no alert that the test did not
        // foresee.
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void writeOnCloseLeavesUndecodableBytesAlone_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("record edits discarded") << true;
        QTest::newRow("nothing edited") << false;
    }
    void writeOnCloseLeavesUndecodableBytesAlone()
    {
        QFETCH(bool, edited);
        TestDriver driver;
        const QString path = m_dir.filePath(QStringLiteral("latin1-bytes.nv3"));
        // A name in ISO-8859-1 in a file that says nothing of its encoding.
        const QByteArray file = datafileBytes(recordBytes("R1", "Caf\xE9") + recordBytes("R2", "plain"), entryBytes("R1") + entryBytes("R2"));
        QVERIFY(testsupport::writeFileContents(path, file));
        auto doc = open(path);
        QVERIFY(doc);
        // The flag records that the text in memory no longer matches the bytes on disk: E9 was
        // read as U+FFFD.
        QVERIFY(doc->readReplacedCharacters());
        QCOMPARE(doc->datafileRecords()->recordForIdentifier(QStringLiteral("R1"))->name(), QStringLiteral("Caf\uFFFD"));

        // Opening changes settings (frames, the shown record): the close writes nothing all the same.
        doc->datafileSettings()->setMode(QStringLiteral("List"));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        if (edited)
            doc->updateChangeCount(Document::ChangeType::Done);
        // Writing now would store EF BF BD in place of E9 and lose the original byte for good, so
        // this call must leave the file as it is, with or without pending record edits.
        doc->updateSettingsOnly();
        QCOMPARE(testsupport::fileContents(path), file);
        // The settings were not stored, so they must still count as changed; a cleared flag would
        // lose them for a later write.
        QVERIFY(doc->datafileSettings()->datafileSettingsDidChange());

        // The user saves: then the file is written, and later closes write again.
        doc->updateChangeCount(Document::ChangeType::Done);
        doc->saveDocument(nullptr);
        // The save may finish after the call returns, so the state and the file are examined only
        // once the driver is idle.
        driver.waitForIdle();
        QVERIFY(!doc->isDocumentEdited());
        QVERIFY(!doc->readReplacedCharacters());
        plist::ReadNotes notes;
        auto written = plist::readFile(path, nullptr, &notes);
        QVERIFY(written);
        // The replacement character is now ordinary UTF-8 text in the file, so reading it again
        // replaces nothing.
        QVERIFY(!notes.replacedCharacters);
        // The mode was List when the user saved, so finding Basic in the file proves that this
        // later settings write took place.
        doc->datafileSettings()->setMode(QStringLiteral("Basic"));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        doc->updateSettingsOnly();
        QVERIFY(driver.waitForIdle());
        auto settings = plist::readFile(path)->toDictionary()->dictionary(QStringLiteral("Settings"));
        QCOMPARE(settings->string(QStringLiteral("Mode")), QStringLiteral("Basic"));
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

// The moc output is included after this line because the Q_OBJECT class is declared in a source
// file and not in a header; without it the class's meta-object code would be missing at link time.
NORVANE_TEST_MAIN(TestDatafileReading)
#include "test_datafilereading.moc"
