// Closing the datafile's window after the phone may have taken the
// synchronised datafile but this one could not be saved, as a person does it:
// the window's close button, "Don't Save" if asked. The merge is saved first
// whatever the answer, so a second run against a healthy phone loses none of
// the phone's changes.

#include "wifi_sync_test_support.h"

using namespace wifitest;

namespace {

// Fails the datafile's first save, as a full disk would.
class FailingSave : public SyncWriter {
public:
    int failures = 1;
    void saveLocal(DatafileDocument *document, Done done) override
    {
        if (failures > 0) {
            --failures;
            done(false, QStringLiteral("The disk is full."));
            return;
        }
        SyncWriter::saveLocal(document, std::move(done));
    }
};

}  // namespace

class TestWiFiSyncClosing : public WiFiSyncFixture {
    Q_OBJECT

    FailingSave m_writer;

private Q_SLOTS:
    void initTestCase() { setUpCase(); }
    void init()
    {
        setUp();
        m_writer.failures = 1;
        SyncWriter::setCurrent(&m_writer);
    }
    void cleanup()
    {
        SyncWriter::setCurrent(nullptr);
        tearDown();
    }

    void closingAfterAFailedSaveKeepsTheMerge_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("alert");
        QTest::newRow("the phone took it") << QStringList() << "The synchronization was not completed.";
        QTest::newRow("the phone stored it, then answered an error")
            << QStringList{QStringLiteral("--status"), QStringLiteral("500"), QStringLiteral("--fault-methods"),
                           QStringLiteral("POST")}
            << "Connection Failed";
    }
    void closingAfterAFailedSaveKeepsTheMerge()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, alert);
        const QString result = QStringLiteral("A=Anne B=Bob C E=Eve");
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B C -D"));
        QVERIFY(startPhone(QStringLiteral("A B=Bob* C D E=Eve*"), options));
        EditorWindowController *wc = openWindow(driver, m_local);
        QVERIFY(wc);
        driver.answerAlertButton(QStringLiteral("OK"), alert);
        synchronize(driver, wc);
        QCOMPARE(driver.alertMessages(), QStringList{alert});
        QCOMPARE(phoneCopyText(), result);
        QVERIFY(wc->document()->isDocumentEdited());

        // The person closes the window, and would throw the changes away if asked.
        driver.answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Do you want to save"));
        wc->window()->close();
        QVERIFY(QTest::qWaitFor([this] { return !windowOf(m_local); }, 10000));
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        QCOMPARE(driver.alertMessages(), QStringList{alert});
        // The merge, still flagged to go again.
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne* B=Bob C E=Eve -D"));
        QCOMPARE(syncIDOfFile(m_local), kSyncID);
        QCOMPARE(datafilesFolder(), QStringList());

        // Again with a healthy phone: nothing of either side is lost.
        QVERIFY(restartHealthy());
        wc = openWindow(driver, m_local);
        QVERIFY(wc);
        synchronize(driver, wc);
        QCOMPARE(driver.alertMessages(), QStringList{alert});
        QCOMPARE(describeFile(m_local), result);
        QCOMPARE(phoneCopyText(), result);
        QCOMPARE(datafilesFolder(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestWiFiSyncClosing)
#include "test_wifi_sync_closing.moc"
