// The settings-only write of a datafile copies the records' text from its file
// and writes afresh only what changed: the file it makes is the one a write of
// the whole datafile makes, byte for byte when the file was this writer's, and
// reads back as it; a file it cannot be sure of is written whole as before.

#include "TestDriver.h"
#include "TestSupport.h"

#include "DatafileDocument.h"
#include "DatafileInPlace.h"
#include "DatafileSettingsData.h"
#include "DatafileSplice.h"
#include "SubsetSortedData.h"
#include "WriteQueue.h"
#include "plist/AtomicFile.h"
#include "plist/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kRecords = QStringLiteral("Records");

// count records holding what a datafile rarely does: no entries at all, text
// that looks like the end of a CDATA section or markup, characters outside the
// BMP (in keys too), characters to escape in keys, a field that is no string.
void addOddRecords(DatafileDocument &doc, int count)
{
    for (int i = 0; i < count; ++i) {
        auto record = RecordData::record();
        if (i % 4 == 1)
            record->setIdentifier(QStringLiteral("K%1 & <key> \U0001F600 \u00e9").arg(i));
        if (i % 5 != 0) {
            record->fields()->insert(QStringLiteral("F%1").arg(i % 3),
                                     plist::Value(QStringLiteral("<![CDATA[ %1 ]]> ]]> &amp; \U0001D11E").arg(i)));
            record->setName(QStringLiteral("Record %1 </dict>").arg(i));
        }
        if (i % 7 == 0)
            record->fields()->insert(QStringLiteral("List"), plist::Value(plist::Array::fromStrings({"a", "\t<key>b"})));
        if (i % 3 == 0)
            record->setTextString(QStringLiteral("line\n\t\t<key>%1</key>\n").arg(i));
        doc.datafileRecords()->setRecordForIdentifier(record, record->identifier());
        doc.datafileCatalog()->sortedArray()->append(
            plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(record->identifier())));
    }
}

std::unique_ptr<DatafileDocument> readDatafile(const QString &path)
{
    auto doc = std::make_unique<DatafileDocument>();
    doc->setFileType(DatafileDocument::desktopTypeName);
    if (!doc->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr))
        return nullptr;
    doc->setFileURL(path);
    return doc;
}

// A datafile of odd records written whole by this writer to path, and open.
std::unique_ptr<DatafileDocument> writtenDatafile(const QString &path, int records)
{
    auto doc = std::make_unique<DatafileDocument>();
    doc->setFileType(DatafileDocument::desktopTypeName);
    doc->setFileURL(path);
    addOddRecords(*doc, records);
    QString error;
    if (!doc->writeToURLOfTypeError(path, DatafileDocument::desktopTypeName, &error))
        return nullptr;
    return doc;
}

// The records in the order the file holds them (their keys sorted).
std::vector<RecordDataPtr> recordsInFileOrder(const DatafileDocument &doc)
{
    std::vector<std::pair<QString, RecordDataPtr>> keyed;
    for (const auto &[key, record] : doc.datafileRecords()->entries())
        keyed.emplace_back(key, record);
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<RecordDataPtr> records;
    for (auto &[key, record] : keyed)
        records.push_back(record);
    return records;
}

void view(DatafileDocument &doc, const RecordDataPtr &record)
{
    record->viewed();
    record->setViewedDate(plist::Date{record->viewedDate().secondsSinceReference + 1.5});
    doc.noteRecordViewed(record);
}

// The child of killedWhileSplicingLeavesTheOldFileOrTheNew (this test file run
// with NORVANE_SPLICE_IN_TURNS set to a datafile's path): shows a record, changes
// the settings and writes them, in turn, until it is killed.
const char *const kSpliceInTurns = "NORVANE_SPLICE_IN_TURNS";

[[noreturn]] void spliceInTurnsUntilKilled()
{
    const auto doc = readDatafile(qEnvironmentVariable(kSpliceInTurns));
    if (!doc)
        std::_Exit(2);
    const std::vector<RecordDataPtr> order = recordsInFileOrder(*doc);
    for (size_t round = 0;; ++round) {
        view(*doc, order.at(round * 7919 % order.size()));
        doc->datafileSettings()->setMode(round % 2 ? QStringLiteral("List") : QStringLiteral("Basic"));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        doc->updateSettingsOnly();
        WriteQueue::waitForAll();
        if (round == 1) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}

quint64 inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes.left(200)) + QStringLiteral("... (%1 bytes)").arg(bytes.size());
}

}  // namespace

class TestDatafileSplice : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(kSpliceInTurns))
            spliceInTurnsUntilKilled();
    }
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("%1.nv3").arg(QTest::currentTestFunction()));
        QFile::remove(m_path);
    }
    void cleanup()
    {
        AtomicFile::simulateDiskFullAfter(-1);
        DatafileInPlace::simulateCrashAfterRuns(-1);
        DatafileSplice::catalogStretch = 32768;
        QVERIFY(WriteQueue::waitForAll(10000));
    }

    void theSettingsOnlyWriteIsTheFullWriteByteForByte_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("viewed");  // positions in the file's order: f first, l last, m middle
        QTest::addColumn<bool>("reread");     // the file opened again before the write
        QTest::addColumn<int>("stretch");     // catalog entries a thread makes into text (0: as shipped)
        QTest::newRow("no records, none viewed") << 0 << "" << false << 0;
        QTest::newRow("one record viewed") << 1 << "f" << false << 0;
        QTest::newRow("the first record viewed") << 40 << "f" << false << 0;
        QTest::newRow("the last record viewed") << 40 << "l" << false << 0;
        QTest::newRow("three viewed, one twice") << 40 << "lfmf" << false << 0;
        QTest::newRow("none viewed, settings changed") << 40 << "" << false << 0;
        QTest::newRow("many records, one viewed in the middle") << 3000 << "m" << false << 0;
        QTest::newRow("opened again, first and last viewed") << 300 << "fl" << true << 0;
        QTest::newRow("the catalog made in stretches") << 301 << "fm" << false << 7;
        QTest::newRow("the catalog in stretches, one entry over") << 15 << "l" << false << 7;
    }
    void theSettingsOnlyWriteIsTheFullWriteByteForByte()
    {
        QFETCH(int, records);
        QFETCH(QString, viewed);
        QFETCH(bool, reread);
        QFETCH(int, stretch);
        if (stretch)
            DatafileSplice::catalogStretch = stretch;
        auto doc = writtenDatafile(m_path, records);
        QVERIFY(doc);
        if (reread) {
            doc = readDatafile(m_path);
            QVERIFY(doc);
        }
        const std::vector<RecordDataPtr> order = recordsInFileOrder(*doc);
        for (const QChar at : viewed)
            view(*doc, order.at(at == QLatin1Char('f') ? 0 : at == QLatin1Char('l') ? order.size() - 1 : order.size() / 2));
        doc->datafileSettings()->setMode(QStringLiteral("List"));
        doc->datafileSettings()->dictionary()->insert(QStringLiteral("Frame"), plist::Value(QStringLiteral("10 20 \U0001F600")));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        doc->updateSettingsOnly();
        QVERIFY(WriteQueue::waitForAll(10000));
        QVERIFY(!doc->datafileSettings()->datafileSettingsDidChange());

        const QByteArray written = testsupport::fileContents(m_path);
        const QByteArray whole = plist::writeXml(plist::Value(doc->datafileDictionary()));
        QCOMPARE(text(written), text(whole));
        QVERIFY(written == whole);
        // Read back, it is what was written, and a second such write changes nothing.
        const auto again = readDatafile(m_path);
        QVERIFY(again);
        QCOMPARE(plist::writeXml(plist::Value(again->datafileDictionary())), whole);
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        doc->updateSettingsOnly();
        QVERIFY(WriteQueue::waitForAll(10000));
        QVERIFY(testsupport::fileContents(m_path) == whole);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".tmp")), QStringList());
    }

    // The records not viewed are the file's text as it stands: what the document
    // holds of them is not looked at (a change of a record always marks the
    // document edited), so a record changed behind its back shows the splice.
    void theRecordsNotViewedAreCopiedFromTheFile_data()
    {
        QTest::addColumn<bool>("reread");      // the document read the file it wrote
        QTest::addColumn<bool>("identified");  // the file is still the one the document knows
        QTest::addColumn<bool>("copied");
        QTest::newRow("the file the document wrote: copied") << false << true << true;
        QTest::newRow("the file the document read: copied") << true << true << true;
        QTest::newRow("a file touched since: written whole") << false << false << false;
        QTest::newRow("a file read, touched since: written whole") << true << false << false;
    }
    void theRecordsNotViewedAreCopiedFromTheFile()
    {
        QFETCH(bool, reread);
        QFETCH(bool, identified);
        QFETCH(bool, copied);
        auto doc = writtenDatafile(m_path, 30);
        QVERIFY(doc);
        if (reread) {
            doc = readDatafile(m_path);
            QVERIFY(doc);
        }
        if (!identified) {
            // The same bytes, another file.
            const QByteArray bytes = testsupport::fileContents(m_path);
            QVERIFY(QFile::remove(m_path));
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        const std::vector<RecordDataPtr> order = recordsInFileOrder(*doc);
        order.at(3)->setName(QStringLiteral("Behind its back"));
        view(*doc, order.at(5));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        doc->updateSettingsOnly();
        QVERIFY(WriteQueue::waitForAll(10000));
        const QByteArray written = testsupport::fileContents(m_path);
        QCOMPARE(written.contains("Behind its back"), !copied);
        const auto again = readDatafile(m_path);
        QVERIFY(again);
        // The file holds whole seconds.
        QCOMPARE(std::floor(again->datafileRecords()->recordForIdentifier(order.at(5)->identifier())->viewedDate().secondsSinceReference),
                 std::floor(order.at(5)->viewedDate().secondsSinceReference));
    }

    // Files the splice is not sure of: each is written whole, as before.
    void aFileLaidOutOtherwiseIsNotSpliced_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("splice");  // "yes", "no", or "either" (then never wrong)
        QTest::newRow("as written: spliced") << "" << "yes";
        QTest::newRow("indented with spaces") << "spaces" << "no";
        QTest::newRow("no end line") << "end" << "no";
        QTest::newRow("a viewed record missing") << "missing" << "no";
        QTest::newRow("keys out of order: found only by its own key") << "order" << "either";
        QTest::newRow("another identity") << "identity" << "no";
        // A reader takes these for the same records; the text around the key lines says otherwise.
        QTest::newRow("the viewed record's key written twice") << "twice" << "no";
        QTest::newRow("a comment among the records holding a record's lines") << "comment" << "no";
        QTest::newRow("the viewed record's value indented less") << "shallow" << "no";
        QTest::newRow("a record's lines in a root entry after the records") << "between" << "no";
        QTest::newRow("a character data section in the settings") << "cdata" << "no";
    }
    void aFileLaidOutOtherwiseIsNotSpliced()
    {
        QFETCH(QString, change);
        QFETCH(QString, splice);
        auto doc = writtenDatafile(m_path, 200);
        QVERIFY(doc);
        QByteArray bytes = testsupport::fileContents(m_path);
        const std::vector<RecordDataPtr> order = recordsInFileOrder(*doc);
        QString key = doc->datafileRecords()->identifierForRecord(order.at(150));
        const auto keyLine = [](const QString &text) {
            return "\t\t<key>" + text.toUtf8().replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;") + "</key>\n";
        };
        const QByteArray viewedLine = keyLine(key);
        const QByteArray nextLine = keyLine(doc->datafileRecords()->identifierForRecord(order.at(151)));
        QVERIFY(bytes.contains(viewedLine) && bytes.contains(nextLine));
        if (change == QLatin1String("spaces"))
            bytes.replace("\n\t\t<key>", "\n    <key>");
        else if (change == QLatin1String("end"))
            bytes.chop(1);
        else if (change == QLatin1String("missing"))
            key = QStringLiteral("not a record");
        else if (change == QLatin1String("order"))
            bytes.replace("<key>" + doc->datafileRecords()->identifierForRecord(order.at(0)).toUtf8() + "</key>",
                          "<key>~~~~</key>");
        else if (change == QLatin1String("twice"))
            bytes.replace(nextLine, viewedLine);
        else if (change == QLatin1String("comment"))
            bytes.replace(nextLine, "\t\t<!-- an older copy\n" + keyLine(key + QLatin1Char('x')) + "\t\t<dict/>\n\t\t-->\n" + nextLine);
        else if (change == QLatin1String("shallow")) {
            const qsizetype from = bytes.indexOf(viewedLine) + viewedLine.size(), to = bytes.indexOf(nextLine);
            bytes.replace(from, to - from, bytes.mid(from, to - from).replace("\n\t\t\t", "\n\t\t"));
        } else if (change == QLatin1String("between")) {
            // The key sorts after every record's: where the last one would be.
            bytes.replace("\t</dict>\n\t<key>Settings</key>\n",
                          "\t</dict>\n\t<key>Other</key>\n\t<dict>\n\t\t<key>~x</key>\n\t\t<dict/>\n\t</dict>\n\t<key>Settings</key>\n");
            key = QStringLiteral("~x");
        } else if (change == QLatin1String("cdata"))
            bytes.replace("\t<key>Settings</key>\n\t<dict>\n",
                          "\t<key>Settings</key>\n\t<dict>\n\t\t<key>A</key>\n\t\t<string><![CDATA[\n\t<key>Settings</key>\n]]></string>\n");
        else if (!change.isEmpty() && change != QLatin1String("identity"))
            QFAIL("unknown change");
        // Each file still reads: only its layout is another.
        QVERIFY(plist::readXml(bytes).has_value());
        if (change != QLatin1String("missing") && !change.isEmpty()) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        const auto identity = DiskIdentity::ofFile(m_path);
        QVERIFY(identity);
        DiskIdentity expected = *identity;
        if (change == QLatin1String("identity"))
            expected.modified += 1;
        auto record = plist::Dictionary::make();
        record->insert(QStringLiteral("RecordName"), plist::Value(QStringLiteral("Spliced")));
        const auto planned = DatafileSplice::plan(m_path, expected, plist::Array::make(), plist::Dictionary::make(),
                                                  {{key, record}});
        if (splice != QLatin1String("either"))
            QCOMPARE(planned != nullptr, splice == QLatin1String("yes"));
        if (!planned)
            return;
        QString error;
        QVERIFY2(planned->write(m_path, &error), qPrintable(error));
        const auto root = plist::readFile(m_path);
        QVERIFY(root);
        const auto records = root->toDictionary()->dictionary(kRecords);
        QCOMPARE(records->size(), qsizetype(200));
        QCOMPARE(records->dictionary(key)->string(QStringLiteral("RecordName")), QStringLiteral("Spliced"));
    }

    // Atomic as every write: a write that fails at any point leaves the old file whole.
    void aWriteThatFailsLeavesTheOldFile_data()
    {
        QTest::addColumn<double>("share");  // of the file written when the disk fills
        QTest::newRow("in the opening") << 0.0;
        QTest::newRow("in the catalog") << 0.02;
        QTest::newRow("in the records") << 0.5;
        QTest::newRow("at the settings") << 0.999;
    }
    void aWriteThatFailsLeavesTheOldFile()
    {
        QFETCH(double, share);
        auto doc = writtenDatafile(m_path, 500);
        QVERIFY(doc);
        const QByteArray before = testsupport::fileContents(m_path);
        // A record longer than the file holds it: the file is copied, not written where it stands.
        const RecordDataPtr record = recordsInFileOrder(*doc).at(250);
        record->setName(record->name() + QStringLiteral(" and more"));
        view(*doc, record);
        doc->datafileSettings()->setMode(QStringLiteral("List"));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        AtomicFile::simulateDiskFullAfter(qint64(double(before.size()) * share));
        doc->updateSettingsOnly();
        QVERIFY(WriteQueue::waitForAll(10000));
        AtomicFile::simulateDiskFullAfter(-1);
        QVERIFY(testsupport::fileContents(m_path) == before);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".tmp")), QStringList());
        // The next write stores what the failed one could not.
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        doc->updateSettingsOnly();
        QVERIFY(WriteQueue::waitForAll(10000));
        QVERIFY(testsupport::fileContents(m_path) == plist::writeXml(plist::Value(doc->datafileDictionary())));
    }

    // A process killed at any moment of its settings-only writes leaves a whole
    // file: the records all there, the settings of one write or the next.
    void killedWhileSplicingLeavesTheOldFileOrTheNew()
    {
        QVERIFY(writtenDatafile(m_path, 5000));
        const QByteArray original = testsupport::fileContents(m_path);
        const QString childTemp = m_dir.filePath(QStringLiteral("child-temp"));
        QVERIFY(QDir().mkpath(childTemp));
        QRandomGenerator random(20261224);
        for (int round = 0; round < 6; ++round) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(original), original.size());
            file.close();
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kSpliceInTurns), m_path);
            environment.insert(QStringLiteral("TMPDIR"), childTemp);
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("test_datafile_splice")});
            QByteArray said;
            while (!said.contains("saving\n") && child.waitForReadyRead(30000))
                said += child.readAllStandardOutput();
            QVERIFY2(said.contains("saving\n"), said.constData());
            QTest::qWait(int(random.bounded(1, 150)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            // As the next opening does: a write cut off where the file stands is put back.
            DatafileInPlace::recover(m_path);
            QVERIFY(!QFile::exists(DatafileInPlace::rollbackPath(m_path)));
            const auto root = plist::readFile(m_path);
            QVERIFY2(root, qPrintable(QStringLiteral("round %1: a file of %2 bytes").arg(round).arg(QFileInfo(m_path).size())));
            QCOMPARE(root->toDictionary()->dictionary(kRecords)->size(), qsizetype(5000));
            const QString mode = root->toDictionary()->dictionary(kSettings)->string(QStringLiteral("Mode"));
            QVERIFY2(mode == QLatin1String("Basic") || mode == QLatin1String("List"), qPrintable(mode));
        }
    }

    // A write that changes no length but the settings' at the end is made where
    // the file stands (the same file, not a copy), with the bytes a whole write
    // makes; one that changes a record's length is a copy, as before.
    void aWriteOfFewChangesIsMadeWhereTheFileStands_data()
    {
        QTest::addColumn<bool>("settingsLonger");
        QTest::addColumn<bool>("recordLonger");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("stamps and settings of the same length") << false << false << true;
        QTest::newRow("the settings longer") << true << false << true;
        QTest::newRow("a record longer: copied") << false << true << false;
    }
    void aWriteOfFewChangesIsMadeWhereTheFileStands()
    {
        QFETCH(bool, settingsLonger);
        QFETCH(bool, recordLonger);
        QFETCH(bool, inPlace);
        auto doc = writtenDatafile(m_path, 300);
        QVERIFY(doc);
        const quint64 inode = inodeOf(m_path);
        const std::vector<RecordDataPtr> order = recordsInFileOrder(*doc);
        view(*doc, order.at(40));
        view(*doc, order.at(200));
        if (recordLonger)
            order.at(200)->setName(order.at(200)->name() + QStringLiteral(" and more"));
        if (settingsLonger)
            doc->datafileSettings()->dictionary()->insert(QStringLiteral("Frame"), plist::Value(QStringLiteral("0 0 800 600 and more")));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        doc->updateSettingsOnly();
        QVERIFY(WriteQueue::waitForAll(10000));
        QVERIFY(testsupport::fileContents(m_path) == plist::writeXml(plist::Value(doc->datafileDictionary())));
        QCOMPARE(inodeOf(m_path) == inode, inPlace);
        QVERIFY(!QFile::exists(DatafileInPlace::rollbackPath(m_path)));
        // The document knows the file it wrote: the next write goes where it stands too.
        view(*doc, order.at(41));
        doc->datafileSettings()->setMode(QStringLiteral("List"));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        const quint64 written = inodeOf(m_path);
        doc->updateSettingsOnly();
        QVERIFY(WriteQueue::waitForAll(10000));
        QCOMPARE(inodeOf(m_path), written);
        QVERIFY(testsupport::fileContents(m_path) == plist::writeXml(plist::Value(doc->datafileDictionary())));
    }

    // A write cut off after any of its runs (as by a crash) leaves the rollback
    // file; the next reading puts the file back as it was, byte for byte.
    void aWriteCutOffIsPutBackWhenTheFileIsNextRead_data()
    {
        QTest::addColumn<int>("runsWritten");
        QTest::newRow("before the first run") << 0;
        QTest::newRow("after the record's run") << 1;
        QTest::newRow("after the record's and the settings' runs") << 2;
    }
    void aWriteCutOffIsPutBackWhenTheFileIsNextRead()
    {
        QFETCH(int, runsWritten);
        auto doc = writtenDatafile(m_path, 300);
        QVERIFY(doc);
        const QByteArray before = testsupport::fileContents(m_path);
        const RecordDataPtr record = recordsInFileOrder(*doc).at(100);
        view(*doc, record);
        // Another second: the record's run differs from the file's.
        record->setViewedDate(plist::Date{record->viewedDate().secondsSinceReference + 10});
        // Settings of another length: the file's length changes too.
        doc->datafileSettings()->setMode(QStringLiteral("List"));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        DatafileInPlace::simulateCrashAfterRuns(runsWritten);
        doc->updateSettingsOnly();
        QVERIFY(WriteQueue::waitForAll(10000));
        QVERIFY(QFile::exists(DatafileInPlace::rollbackPath(m_path)));
        QCOMPARE(testsupport::fileContents(m_path) == before, runsWritten == 0);
        doc.reset();
        const auto again = readDatafile(m_path);
        QVERIFY(again);
        QVERIFY(testsupport::fileContents(m_path) == before);
        QVERIFY(!QFile::exists(DatafileInPlace::rollbackPath(m_path)));
        QCOMPARE(again->datafileRecords()->count(), qsizetype(300));
    }

    // A rollback file that is not whole (cut off itself, before the datafile was
    // touched) or is another file's (the datafile was replaced since) is removed
    // and the datafile left as it is; while it is there, writes are copies.
    void aRollbackFileNotOfThisWriteIsRemoved_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cut off") << "cut";
        QTest::newRow("of a file replaced since") << "replaced";
        QTest::newRow("not a rollback file") << "other";
    }
    void aRollbackFileNotOfThisWriteIsRemoved()
    {
        QFETCH(QString, kind);
        auto doc = writtenDatafile(m_path, 50);
        QVERIFY(doc);
        const QByteArray before = testsupport::fileContents(m_path);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        DatafileInPlace::Rollback rollback{quint64(st.st_dev), quint64(st.st_ino), before.size(),
                                           {{10, 5, QByteArray("XXXXX")}}};
        if (kind == QLatin1String("replaced"))
            rollback.inode = 0;
        QByteArray contents = DatafileInPlace::rollbackContents(rollback);
        if (kind == QLatin1String("cut"))
            contents.chop(3);
        if (kind == QLatin1String("other"))
            contents = "norvane rollback 2\nsomething else";
        const QString rollbackFile = DatafileInPlace::rollbackPath(m_path);
        writeFile(rollbackFile, contents);
        // A write meanwhile leaves it alone and copies the file.
        const quint64 inode = inodeOf(m_path);
        doc->datafileSettings()->setMode(QStringLiteral("List"));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        doc->updateSettingsOnly();
        QVERIFY(WriteQueue::waitForAll(10000));
        QVERIFY(inodeOf(m_path) != inode);
        QVERIFY(testsupport::fileContents(rollbackFile) == contents);
        const QByteArray written = testsupport::fileContents(m_path);
        QVERIFY(readDatafile(m_path));
        QVERIFY(!QFile::exists(rollbackFile));
        QVERIFY(testsupport::fileContents(m_path) == written);
    }

    // Edits thrown away: the settings go beside the file's records and catalog, copied as they stand.
    void discardedEditsKeepTheFilesRecords()
    {
        auto doc = writtenDatafile(m_path, 300);
        QVERIFY(doc);
        const QByteArray before = testsupport::fileContents(m_path);
        const std::vector<RecordDataPtr> order = recordsInFileOrder(*doc);
        const QString kept = order.at(7)->identifier(), gone = QStringLiteral("gone");
        order.at(7)->setName(QStringLiteral("Discarded"));
        doc->updateChangeCount(Document::ChangeType::Done);
        doc->datafileSettings()->setMode(QStringLiteral("List"));
        doc->datafileSettings()->setDeletedIdentifiers(plist::Array::make({plist::Value(kept), plist::Value(gone)}));
        doc->datafileSettings()->setDatafileSettingsDidChange(true);
        doc->updateSettingsOnly();
        QVERIFY(WriteQueue::waitForAll(10000));
        const QByteArray written = testsupport::fileContents(m_path);
        const qsizetype settings = before.lastIndexOf("\n\t<key>Settings</key>\n");
        QVERIFY(settings > 0);
        QVERIFY(written.left(settings) == before.left(settings));
        const auto root = plist::readFile(m_path);
        QVERIFY(root);
        const auto writtenSettings = root->toDictionary()->dictionary(kSettings);
        QCOMPARE(writtenSettings->string(QStringLiteral("Mode")), QStringLiteral("List"));
        QCOMPARE(writtenSettings->array(QStringLiteral("DeletedRecords"))->strings(), QStringList{gone});
        QVERIFY(!written.contains("Discarded"));
    }
};

NORVANE_TEST_MAIN(TestDatafileSplice)
#include "test_datafile_splice.moc"
