// The end of a WiFi synchronisation as a person runs it (Synchronize from the
// menu, the phone stand-in on loopback): the datafile saved once the phone took
// the upload is the very file the phone got when nothing changed meanwhile,
// and is written again from the datafile when something did; whichever way the
// upload or the save ends, nothing of the copy is left beside the datafile.

#include "wifi_sync_test_support.h"

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wifitest;

namespace {

// Whether path names the file open as fd (held open, its inode cannot go to another file meanwhile).
bool isTheFileOf(const QString &path, int fd)
{
    struct stat named, held;
    return fd >= 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(fd, &held) == 0 &&
           held.st_nlink > 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Edits the datafile between the phone taking the upload and the save, as the
// person might while the upload is under way; or fails the save, as a full disk would.
class ChangingSave : public SyncWriter {
public:
    QString fault;
    void saveLocal(DatafileDocument *document, Done done) override
    {
        if (fault == QLatin1String("the save fails")) {
            done(false, QStringLiteral("The disk is full."));
            return;
        }
        if (fault == QLatin1String("a field typed meanwhile")) {
            const RecordDataPtr record = document->datafileRecords()->recordForIdentifier(letterId(u'B'));
            QVERIFY(record);
            record->fields()->insert(fieldId(1), plist::Value(QStringLiteral("Bea")));
            document->updateChangeCount(Document::ChangeType::Done);
        }
        SyncWriter::saveLocal(document, std::move(done));
    }
};

}  // namespace

class TestWiFiSyncUpload : public WiFiSyncFixture {
    Q_OBJECT

    ChangingSave m_writer;
    QStringList m_copies;
    std::atomic<int> m_copyFd = -1;

    // The datafile's folder beside the datafile itself: a copy left behind shows here.
    QStringList besideTheDatafile() const
    {
        QStringList entries = QFileInfo(m_local).dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
        entries.removeAll(QFileInfo(m_local).fileName());
        return entries;
    }

private Q_SLOTS:
    void initTestCase() { setUpCase(); }
    void init()
    {
        setUp();
        m_writer.fault.clear();
        m_copies.clear();
        SyncWriter::setCurrent(&m_writer);
        // Where the checked copy was written, and the file itself.
        SyncWriter::onCheckedCopyWritten([this](const QString &path) {
            m_copies.append(path);
            m_copyFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        });
    }
    void cleanup()
    {
        SyncWriter::setCurrent(nullptr);
        tearDown();
        if (const int fd = m_copyFd.exchange(-1); fd >= 0)
            ::close(fd);
    }

    void theSavedDatafileIsTheFileThePhoneGot_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("saved");  // the datafile on disk afterwards
        QTest::addColumn<bool>("sameFile");  // the checked copy put in place
        QTest::newRow("nothing changed meanwhile") << "" << "A=Anne B=Robert C=Cy" << true;
        QTest::newRow("a field typed meanwhile") << "a field typed meanwhile" << "A=Anne B=Bea C=Cy" << false;
    }
    void theSavedDatafileIsTheFileThePhoneGot()
    {
        QFETCH(QString, fault);
        QFETCH(QString, saved);
        QFETCH(bool, sameFile);
        m_writer.fault = fault;
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B=Bob C=Cy"));
        QVERIFY(startPhone(QStringLiteral("A=Ann B=Robert* C=Cy")));
        EditorWindowController *wc = openWindow(driver, m_local);
        QVERIFY(wc);
        synchronize(driver, wc);

        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(phoneCopyText(), QStringLiteral("A=Anne B=Robert C=Cy"));
        QCOMPARE(describeFile(m_local), saved);
        QCOMPARE(m_copies.size(), 1);
        QCOMPARE(QFileInfo(m_copies.first()).absolutePath(), QFileInfo(m_local).absolutePath());
        QVERIFY2(QFileInfo(m_copies.first()).fileName().startsWith(QLatin1Char('.')), qPrintable(m_copies.first()));
        QCOMPARE(isTheFileOf(m_local, m_copyFd), sameFile);
        if (sameFile)
            QCOMPARE(testsupport::fileContents(m_local), phoneCopy());
        QCOMPARE(besideTheDatafile(), QStringList());
        // The datafile opened again holds it all.
        EditorWindowController *reopened = windowNow(m_local);
        QVERIFY(reopened);
        QCOMPARE(describe(reopened), saved);
        QCOMPARE(reopened->document()->isDocumentEdited(), false);
        QCOMPARE(datafilesFolder(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aNewSyncFileSavedIsTheFileThePhoneGot_data()
    {
        QTest::addColumn<QStringList>("options");  // the phone's
        QTest::addColumn<bool>("taken");
        QTest::newRow("the phone takes it") << QStringList() << true;
        QTest::newRow("the phone dies during the upload") << QStringList{"--die-after-bytes", "100"} << false;
    }
    void aNewSyncFileSavedIsTheFileThePhoneGot()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, taken);
        TestDriver driver;
        writeLocal(QStringLiteral("A=Ann* B=Bob"), Side{{"1", "2"}, QString()});
        QVERIFY(startPhoneWith(QByteArray(), options));
        const QByteArray localBefore = testsupport::fileContents(m_local);
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.leaveSheetOpen();
        if (!taken)
            driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Connection Failed"));
        QVERIFY(perform(wc, QStringLiteral("saveAsNewSyncFile:")));
        QVERIFY(settle(driver, wc));
        QVERIFY(QTest::qWaitFor([] { return !WriteQueue::anyBusy(); }, 5000));
        driver.processDeferredDeletes();
        QCOMPARE(driver.alertMessages(), taken ? QStringList() : QStringList{QStringLiteral("Connection Failed")});
        QCOMPARE(m_copies.size(), 1);
        if (taken) {
            QCOMPARE(describeFile(m_local), QStringLiteral("A=Ann B=Bob"));
            QCOMPARE(testsupport::fileContents(m_local), phoneCopy());
            QVERIFY(isTheFileOf(m_local, m_copyFd));
        } else {
            // Nothing is saved when the phone did not take it: the copy goes as well.
            QCOMPARE(testsupport::fileContents(m_local), localBefore);
        }
        QCOMPARE(besideTheDatafile(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void noCopyIsLeftBehind_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("options");  // the phone's
        QTest::addColumn<QString>("alert");
        const QStringList post{QStringLiteral("--fault-methods"), QStringLiteral("POST")};
        QTest::newRow("the phone refuses the upload")
            << "" << post + QStringList{"--status", "500"} << "Connection Failed";
        QTest::newRow("the phone dies during the upload")
            << "" << post + QStringList{"--die-after-bytes", "200"} << "Connection Failed";
        QTest::newRow("the phone refuses before the copy is written")
            << "a slow disk" << post + QStringList{"--status", "500"} << "Connection Failed";
        QTest::newRow("the save fails") << "the save fails" << QStringList() << "The synchronization was not completed.";
    }
    void noCopyIsLeftBehind()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, options);
        QFETCH(QString, alert);
        if (!fault.isEmpty() && fault != QLatin1String("a slow disk") && fault != QLatin1String("the save fails"))
            QFAIL("unknown fault");
        m_writer.fault = fault;
        if (fault == QLatin1String("a slow disk")) {
            SyncWriter::onCheckedCopyWritten([this](const QString &path) {
                m_copies.append(path);
                QThread::msleep(800);
            });
        }
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B=Bob C=Cy"));
        QVERIFY(startPhone(QStringLiteral("A=Ann B=Robert* C=Cy"), options));
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.answerAlertButton(QStringLiteral("OK"), alert);
        synchronize(driver, wc);
        QVERIFY(QTest::qWaitFor([] { return !WriteQueue::anyBusy(); }, 5000));
        driver.processDeferredDeletes();

        QCOMPARE(driver.alertMessages().value(0), alert);
        QCOMPARE(m_copies.size(), 1);
        QCOMPARE(besideTheDatafile(), QStringList());
        QCOMPARE(datafilesFolder(), QStringList());
        QVERIFY(noProgressSheetUp(m_local));
        // The merge is on disk with what is still to send flagged.
        if (fault != QLatin1String("the save fails"))
            QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne* B=Robert C=Cy"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void closingTheDatafileDuringTheUploadLeavesNoCopy()
    {
        TestDriver driver;
        QVERIFY(synchronizeUntilTheUploadIsUnderWay(driver));
        QVERIFY(QTest::qWaitFor([this] { return m_copyFd >= 0; }, 5000));
        closeAllDocuments(driver);
        // Until the upload has ended, whichever way, and nothing is written any more.
        QVERIFY(QTest::qWaitFor([] { return HttpExchange::runningCount() == 0 && !WriteQueue::anyBusy(); }, 20000));
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        QCOMPARE(windowOf(m_local), nullptr);
        QCOMPARE(besideTheDatafile(), QStringList());
        QCOMPARE(driver.alertMessages(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestWiFiSyncUpload)
#include "test_wifi_sync_upload.moc"
