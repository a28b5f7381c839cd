// Writing a datafile off the main thread: the text taken on the main thread is
// the writer's byte for byte, what follows a write follows its end, and a save
// killed at any moment leaves the old file or the new one.

#include "TestDriver.h"
#include "TestSupport.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "DatafileSnapshot.h"
#include "SubsetSortedData.h"
#include "WriteQueue.h"
#include "plist/AtomicFile.h"
#include "plist/PropertyList.h"
#include "plist/Tuning.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString copyFixture(const QTemporaryDir &dir, const QString &name)
{
    return testsupport::copyFixture(QStringLiteral("model/") + name, dir.filePath(name));
}

std::unique_ptr<DatafileDocument> readDatafile(const QString &path)
{
    auto doc = std::make_unique<DatafileDocument>();
    doc->setFileType(DatafileDocument::desktopTypeName);
    if (path.isEmpty() || !doc->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr))
        return nullptr;
    doc->setFileURL(path);
    return doc;
}

// count records added through the model, in an order their keys do not sort
// into, holding what a written file rarely does: no fields at all, a field that
// is no string, rich text data, characters to escape, a lone surrogate.
// The writer shares containers of at least children children out to threads
// until restore() or the end of the scope, so that a test that fails part
// way leaves the next one the default.
class WriterThreadsFrom {
public:
    explicit WriterThreadsFrom(size_t children) : m_before(plist::tuning::parallelWriteChildren)
    {
        plist::tuning::parallelWriteChildren = children;
    }
    ~WriterThreadsFrom() { restore(); }
    void restore() { plist::tuning::parallelWriteChildren = m_before; }

private:
    size_t m_before;
};

void addOddRecords(DatafileDocument &doc, int count)
{
    for (int i = 0; i < count; ++i) {
        auto record = RecordData::record();
        if (i % 5 != 0)
            record->fields()->insert(QStringLiteral("F%1").arg(count - i), plist::Value(QStringLiteral("<%1> & \u00e9").arg(i)));
        if (i % 7 == 0)
            record->fields()->insert(QStringLiteral("List"), plist::Value(plist::Array::fromStrings({"a", "b"})));
        if (i % 3 == 0)
            record->setTextRTFD(QByteArray(i % 90, char(i)));
        record->setTextString(QStringLiteral("line\n\t%1 \U0001F600 ").arg(i) + QChar(0xD800));
        record->setName(QStringLiteral("Record %1").arg(i));
        doc.datafileRecords()->setRecordForIdentifier(record, record->identifier());
        doc.datafileCatalog()->sortedArray()->append(
            plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(record->identifier())));
    }
}

// The child of killedWhileSavingLeavesTheOldFileOrTheNew (this test file run with
// NORVANE_SAVE_IN_TURNS set to "target\nfirst\nsecond"): saves the two
// datafiles to target in turn, through the writes off the main thread, until it
// is killed.
const char *const kSaveInTurns = "NORVANE_SAVE_IN_TURNS";

[[noreturn]] void saveInTurnsUntilKilled()
{
    const QStringList paths = qEnvironmentVariable(kSaveInTurns).split(QLatin1Char('\n'));
    std::unique_ptr<DatafileDocument> docs[] = {readDatafile(paths.value(1)), readDatafile(paths.value(2))};
    if (paths.size() != 3 || !docs[0] || !docs[1])
        std::_Exit(2);
    for (int round = 0;; ++round) {
        docs[round % 2]->saveToURL(paths.at(0), DatafileDocument::desktopTypeName, Document::SaveOperation::SaveTo);
        WriteQueue::waitForAll();
        if (round == 1) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}

}  // namespace

class TestDatafileDocumentWriting : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(kSaveInTurns))
            saveInTurnsUntilKilled();
    }
    void cleanup()
    {
        WriteQueue::holdWrites(false);
        AtomicFile::simulateDiskFullAfter(-1);
        DatafileDocument::setDatafilesMenuRebuilder({});
        QVERIFY(WriteQueue::waitForAll(10000));
    }

    void theTextIsTheWritersByteForByte_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("threadsFrom");  // children of a container before it is shared out
        QTest::newRow("a foreign datafile") << "foreign.nv3" << 0 << 4096;
        QTest::newRow("control characters") << "control-characters.nv3" << 0 << 4096;
        QTest::newRow("odd records, on one thread") << "foreign.nv3" << 300 << 1000000;
        QTest::newRow("odd records, shared out") << "foreign.nv3" << 3000 << 64;
    }
    void theTextIsTheWritersByteForByte()
    {
        QFETCH(QString, fixture);
        QFETCH(int, added);
        QFETCH(int, threadsFrom);
        const auto doc = readDatafile(copyFixture(m_dir, fixture));
        QVERIFY(doc);
        addOddRecords(*doc, added);
        WriterThreadsFrom threads{size_t(threadsFrom)};
        const QList<QByteArray> text = doc->datafileXml();
        // The file is written as its text is made, a share of the records at a time.
        const QString written = m_dir.filePath(QStringLiteral("streamed.nv3"));
        QString error;
        QVERIFY2(doc->takeSnapshot()->writeXmlFile(written, &error), qPrintable(error));
        const QByteArray expected = plist::writeXml(plist::Value(doc->datafileDictionary()));
        threads.restore();
        QVERIFY(!expected.isEmpty());
        QCOMPARE(text.join(), expected);
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
    }

    // A write that stops part way, its records being made by several threads
    // ahead of the file (the disk full at some point of it, or a record that
    // nests too deeply to be written), fails with its reason and leaves the old
    // file as it was and nothing beside it; the next write is whole.
    void aWriteThatStopsPartWayLeavesTheOldFile_data()
    {
        QTest::addColumn<double>("fullAt");  // share of the text written before the disk is full (-1: never)
        QTest::addColumn<int>("deepRecord");  // index of a record nested too deeply (-1: none)
        QTest::addColumn<QString>("reason");
        QTest::newRow("full at once") << 0.0 << -1 << "enough space";
        QTest::newRow("full in the catalog") << 0.01 << -1 << "enough space";
        QTest::newRow("full among the records") << 0.5 << -1 << "enough space";
        QTest::newRow("full before the last record") << 0.97 << -1 << "enough space";
        QTest::newRow("the first record too deep") << -1.0 << 0 << "nested too deeply";
        QTest::newRow("a record half way too deep") << -1.0 << 1500 << "nested too deeply";
    }
    void aWriteThatStopsPartWayLeavesTheOldFile()
    {
        QFETCH(double, fullAt);
        QFETCH(int, deepRecord);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const auto doc = readDatafile(copyFixture(dir, QStringLiteral("foreign.nv3")));
        QVERIFY(doc);
        addOddRecords(*doc, 3000);
        WriterThreadsFrom threads{64};
        const QByteArray whole = plist::writeXml(plist::Value(doc->datafileDictionary()));
        const QString path = dir.filePath(QStringLiteral("target.nv3"));
        const QByteArray old("the old file");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        plist::Value deep(QStringLiteral("bottom"));
        for (int level = 0; level < plist::maxNestingDepth + 2; ++level)
            deep = plist::Value(plist::Array::make(QList<plist::Value>{deep}));
        RecordDataPtr held;
        if (deepRecord >= 0) {
            // The records are written in the order of their keys.
            QStringList keys;
            for (const auto &[key, record] : doc->datafileRecords()->entries())
                keys.append(key);
            std::sort(keys.begin(), keys.end());
            held = doc->datafileRecords()->recordForIdentifier(keys.at(deepRecord));
            QVERIFY(held);
            held->fields()->insert(QStringLiteral("Deep"), deep);
            held->modified();
        }
        if (fullAt >= 0)
            AtomicFile::simulateDiskFullAfter(qint64(fullAt * double(whole.size())));
        QString error;
        const bool written = doc->takeSnapshot()->writeXmlFile(path, &error);
        AtomicFile::simulateDiskFullAfter(-1);
        QVERIFY(!written);
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(testsupport::fileContents(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("foreign.nv3"), QStringLiteral("target.nv3")}));
        if (held) {
            held->fields()->remove(QStringLiteral("Deep"));
            held->modified();
        }
        QVERIFY2(doc->takeSnapshot()->writeXmlFile(path, &error), qPrintable(error));
        threads.restore();
        QCOMPARE(testsupport::fileContents(path), plist::writeXml(plist::Value(doc->datafileDictionary())));
    }

    // What a write stores is taken when it starts: changes made to the records'
    // fields, texts and flags, the catalog and the settings afterwards, in place
    // as the editor makes them, are not in it.
    void theSnapshotKeepsWhatTheDatafileHeld()
    {
        const auto doc = readDatafile(copyFixture(m_dir, QStringLiteral("foreign.nv3")));
        QVERIFY(doc);
        addOddRecords(*doc, 40);
        WriterThreadsFrom threads{8};
        const QByteArray expected = plist::writeXml(plist::Value(doc->datafileDictionary()));
        const std::shared_ptr<const DatafileSnapshot> snapshot = doc->takeSnapshot();
        for (const auto &[id, record] : doc->datafileRecords()->entries()) {
            record->fields()->insert(QStringLiteral("F1"), plist::Value(QStringLiteral("changed")));
            if (auto list = record->fields()->value(QStringLiteral("List")).toArray())
                list->append(plist::Value(QStringLiteral("c")));
            record->setTextString(QStringLiteral("changed"));
            record->modified();
        }
        for (const plist::Value &entry : *doc->datafileCatalog()->sortedArray())
            entry.toDictionary()->insert(QStringLiteral("CurrentlySelected"), plist::Value(false));
        doc->datafileSettings()->dictionary()->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        const QByteArray taken = snapshot->xmlPieces().join();
        threads.restore();
        QVERIFY(plist::writeXml(plist::Value(doc->datafileDictionary())) != expected);
        QCOMPARE(taken, expected);
    }

    // Save takes its picture and lets the caller go on: what is changed while
    // the file is written (fields, texts and flags in place, a list nested in
    // the fields, fields made for a record that had none, a record added and
    // one removed, the catalog, the settings) is not in that file, and the
    // document stays edited, so the next Save writes it.
    void changesMadeWhileTheFileIsWrittenGoToTheNextSave()
    {
        TestDriver driver;
        const auto doc = readDatafile(copyFixture(m_dir, QStringLiteral("foreign.nv3")));
        QVERIFY(doc);
        addOddRecords(*doc, 3000);
        WriterThreadsFrom threads{64};
        doc->updateChangeCount(Document::ChangeType::Done);
        const QByteArray saved = plist::writeXml(plist::Value(doc->datafileDictionary()));
        WriteQueue::holdWrites(true);
        doc->saveDocument(nullptr);
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        int n = 0;
        for (const auto &[id, record] : doc->datafileRecords()->entries()) {
            if (!record->existingFields() || n % 2)
                record->fields()->insert(QStringLiteral("F1"), plist::Value(QStringLiteral("changed %1").arg(n)));
            if (auto list = record->fields()->value(QStringLiteral("List")).toArray())
                list->append(plist::Value(QStringLiteral("c")));
            if (n % 3 == 0)
                record->setTextString(QStringLiteral("changed"));
            if (n % 5 == 0)
                record->toggleRecordLocked();
            record->modified();
            ++n;
        }
        doc->datafileRecords()->removeRecordForIdentifier(doc->datafileRecords()->entries().front().first);
        auto added = RecordData::record();
        doc->datafileRecords()->setRecordForIdentifier(added, added->identifier());
        doc->datafileCatalog()->sortedArray()->append(
            plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(added->identifier())));
        doc->datafileCatalog()->sortedArray()->at(0).toDictionary()->insert(QStringLiteral("CurrentlySelected"),
                                                                          plist::Value(false));
        doc->datafileSettings()->dictionary()->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        doc->updateChangeCount(Document::ChangeType::Done);
        const QByteArray changed = plist::writeXml(plist::Value(doc->datafileDictionary()));
        QVERIFY(changed != saved);
        WriteQueue::holdWrites(false);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(testsupport::fileContents(doc->fileURL()), saved);
        QVERIFY(doc->isDocumentEdited());
        doc->saveDocument(nullptr);
        QVERIFY(driver.waitForIdle());
        threads.restore();
        QCOMPARE(testsupport::fileContents(doc->fileURL()), changed);
        QVERIFY(!doc->isDocumentEdited());
    }

    // Two pictures hold the same exactly when they make the same text: a number
    // equal by value but of another kind is written otherwise, keys in another
    // order are not.
    void twoSnapshotsHoldTheSameWhenTheirTextsAreTheSame_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a field set to what it held") << "field again" << true;
        QTest::newRow("a setting put back in another place") << "setting moved" << true;
        QTest::newRow("a field of the last record") << "field" << false;
        QTest::newRow("a whole number become a real one") << "real" << false;
        QTest::newRow("a catalog entry") << "catalog" << false;
        QTest::newRow("a record gone") << "record gone" << false;
    }
    void twoSnapshotsHoldTheSameWhenTheirTextsAreTheSame()
    {
        QFETCH(QString, change);
        QFETCH(bool, same);
        const auto doc = readDatafile(copyFixture(m_dir, QStringLiteral("foreign.nv3")));
        QVERIFY(doc);
        addOddRecords(*doc, 5000);
        const auto settings = doc->datafileSettings()->dictionary();
        settings->insert(QStringLiteral("Scale"), plist::Value(2));
        settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        const std::shared_ptr<const DatafileSnapshot> before = doc->takeSnapshot();
        const auto &records = doc->datafileRecords()->entries();
        const RecordDataPtr last = records.back().second;
        if (change == QLatin1String("field again")) {
            const plist::Value held = last->fields()->value(QStringLiteral("F1"));
            last->fields()->insert(QStringLiteral("F1"), plist::Value(QStringLiteral("changed")));
            last->fields()->insert(QStringLiteral("F1"), held);
        } else if (change == QLatin1String("setting moved")) {
            settings->remove(QStringLiteral("Scale"));
            settings->insert(QStringLiteral("Scale"), plist::Value(2));
        } else if (change == QLatin1String("field")) {
            last->fields()->insert(QStringLiteral("F1"), plist::Value(QStringLiteral("changed")));
        } else if (change == QLatin1String("real")) {
            settings->insert(QStringLiteral("Scale"), plist::Value(2.0));
        } else if (change == QLatin1String("catalog")) {
            doc->datafileCatalog()->sortedArray()->at(0).toDictionary()->insert(QStringLiteral("Label"),
                                                                              plist::Value(QStringLiteral("changed")));
        } else if (change == QLatin1String("record gone")) {
            const QString first = records.front().first;
            doc->datafileRecords()->removeRecordForIdentifier(first);
        } else if (change != QLatin1String("nothing")) {
            QFAIL("unknown change");
        }
        const std::shared_ptr<const DatafileSnapshot> after = doc->takeSnapshot();
        QCOMPARE(before->holdsTheSameAs(*after), same);
        QCOMPARE(after->holdsTheSameAs(*before), same);
        QCOMPARE(before->xmlPieces().join() == after->xmlPieces().join(), same);
    }

    // The Datafiles menu is rebuilt 0.1 s after a write has ended (also a failed
    // one); a refused write rebuilds nothing.
    void theDatafilesMenuFollowsTheEndOfTheWrite()
    {
        TestDriver driver;
        int rebuilds = 0;
        DatafileDocument::setDatafilesMenuRebuilder([&rebuilds] { ++rebuilds; });
        const auto doc = readDatafile(copyFixture(m_dir, QStringLiteral("foreign.nv3")));
        QVERIFY(doc);
        doc->updateChangeCount(Document::ChangeType::Done);
        WriteQueue::holdWrites(true);
        doc->saveDocument(nullptr);
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        driver.advanceClock(1.0);
        QCOMPARE(rebuilds, 0);
        WriteQueue::holdWrites(false);
        QVERIFY(driver.waitForIdle());
        QVERIFY(!doc->isDocumentEdited());
        QCOMPARE(rebuilds, 0);
        driver.advanceClock(0.1);
        QCOMPARE(rebuilds, 1);

        driver.answerAlert(1000, QStringLiteral("could not be saved"));
        AtomicFile::simulateDiskFullAfter(0);
        doc->updateChangeCount(Document::ChangeType::Done);
        doc->saveDocument(nullptr);
        QVERIFY(driver.waitForIdle());
        QVERIFY(doc->isDocumentEdited());
        driver.advanceClock(0.1);
        QCOMPARE(rebuilds, 2);
        AtomicFile::simulateDiskFullAfter(-1);

        driver.answerAlert(1000, QStringLiteral("could not be saved"));
        doc->datafileSettings()->setReadOnly(true);
        doc->saveToURL(doc->fileURL(), doc->fileType(), Document::SaveOperation::Save);
        QVERIFY(driver.waitForIdle());
        driver.advanceClock(0.1);
        QCOMPARE(rebuilds, 2);
        QCOMPARE(driver.alerts().size(), 2);
        QVERIFY(driver.unexpected().isEmpty());
    }

    // A child process saves two datafiles of different sizes to one file in
    // turn and is killed at a random moment: the file is always one of the two.
    void killedWhileSavingLeavesTheOldFileOrTheNew()
    {
        const auto small = readDatafile(copyFixture(m_dir, QStringLiteral("foreign.nv3")));
        QVERIFY(small);
        addOddRecords(*small, 2000);
        const QString smallPath = m_dir.filePath(QStringLiteral("small.nv3"));
        QVERIFY(small->writeToURLOfTypeError(smallPath, DatafileDocument::desktopTypeName, nullptr));
        const auto large = readDatafile(copyFixture(m_dir, QStringLiteral("foreign.nv3")));
        QVERIFY(large);
        addOddRecords(*large, 5000);
        const QString largePath = m_dir.filePath(QStringLiteral("large.nv3"));
        QVERIFY(large->writeToURLOfTypeError(largePath, DatafileDocument::desktopTypeName, nullptr));
        const QByteArray a = testsupport::fileContents(smallPath), b = testsupport::fileContents(largePath);
        QVERIFY(b.size() > 2 * a.size());

        const QString target = m_dir.filePath(QStringLiteral("Target.nv3"));
        const QString childTemp = m_dir.filePath(QStringLiteral("child-temp"));
        QVERIFY(QDir().mkpath(childTemp));
        QRandomGenerator random(20250301);
        int sawA = 0, sawB = 0;
        for (int round = 0; round < 8; ++round) {
            QFile::remove(target);
            QFile::copy(smallPath, target);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kSaveInTurns), QStringList{target, smallPath, largePath}.join(QLatin1Char('\n')));
            // What a killed child leaves in its temporary folder goes with this test's.
            environment.insert(QStringLiteral("TMPDIR"), childTemp);
            child.setProcessEnvironment(environment);
            // This test file's name runs it in the folder's test program.
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("test_datafiledocument_writing")});
            QByteArray said;
            while (!said.contains("saving\n") && child.waitForReadyRead(30000))
                said += child.readAllStandardOutput();
            QVERIFY2(said.contains("saving\n"), said.constData());
            QTest::qWait(int(random.bounded(1, 150)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            const QByteArray now = testsupport::fileContents(target);
            QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("round %1: a file of %2 bytes").arg(round).arg(now.size())));
            (now == a ? sawA : sawB)++;
        }
        qInfo("old or small file seen %d times, large file %d times", sawA, sawB);
    }
};

NORVANE_TEST_MAIN(TestDatafileDocumentWriting)
#include "test_datafiledocument_writing.moc"
