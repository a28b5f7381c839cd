// Cancelling a synchronisation with a phone that drips its answers, from the
// progress sheet as a person does (Cancel, Escape): the exchange ends at once,
// the phone sees the connection close, no alert comes, and nothing is left of
// the synchronisation but what a failed one keeps.

#include "DripServer.h"
#include "SyncDownload.h"
#include "wifi_sync_test_support.h"

using namespace wifitest;

class TestWiFiSyncCancel : public WiFiSyncFixture {
    Q_OBJECT

    std::unique_ptr<phonetest::DripServer> m_phone;

    // A phone whose GET answers with its copy of the datafile and whose POST
    // answers too; dripped is the one that drips.
    void startDrippingPhone(const QString &phoneTokens, const QByteArray &dripped)
    {
        m_phone = std::make_unique<phonetest::DripServer>();
        QVERIFY(m_phone->listen());
        const QString scratch = writeSide(m_dir.filePath(QStringLiteral("phone-copy.nv3")), phoneTokens);
        m_phone->answer("GET", testsupport::fileContents(scratch), dripped == "GET");
        m_phone->answer("POST", "OK", dripped == "POST");
        m_servers = QStringLiteral("Dripping Phone=127.0.0.1:") + m_phone->portText();
        // Only the person ends the exchange.
        HttpExchange::setDefaultTimeouts(HttpTimeouts());
    }

    static void press(EditorProgressSheet *sheet, const QString &how)
    {
        QVERIFY(sheet->isUp());
        QVERIFY(sheet->cancelButton()->isVisible());
        if (how == QLatin1String("Cancel"))
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(sheet, Qt::Key_Escape);
        else
            QFAIL("unknown way to cancel");
    }

private Q_SLOTS:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup()
    {
        tearDown();
        m_phone.reset();
    }

    void cancelEndsTheExchange_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("how");
        for (const char *stage : {"download", "upload"}) {
            for (const char *how : {"Cancel", "Escape"})
                QTest::addRow("%s, %s", stage, how) << stage << how;
        }
    }
    void cancelEndsTheExchange()
    {
        QFETCH(QString, stage);
        QFETCH(QString, how);
        const bool download = stage == QLatin1String("download");
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B"));
        const QByteArray before = testsupport::fileContents(m_local);
        startDrippingPhone(QStringLiteral("A B=Bob*"), download ? "GET" : "POST");
        EditorWindowController *wc = openWindow(driver, m_local);
        QVERIFY(wc);
        driver.leaveSheetOpen();
        QVERIFY(perform(wc, QStringLiteral("synchronizeDatafiles:")));
        QVERIFY(QTest::qWaitFor([this] { return m_phone->bytesDripped() >= 3; }, 10000));
        EditorProgressSheet *sheet = wc->progressPanel();
        QCOMPARE(sheet->progressMessage()->text(), download ? QStringLiteral("Downloading...")
                                                            : QStringLiteral("Uploading..."));
        press(sheet, how);
        EditorWindowSyncController *sync = EditorWindowSyncController::forWindow(wc);
        QVERIFY(!sync->isTalkingToPhone());
        QCOMPARE(HttpExchange::runningCount(), 0);
        QVERIFY(QTest::qWaitFor([this] { return m_phone->closedByClient() == 1; }, 10000));
        QVERIFY(driver.waitForIdle());
        QVERIFY(!sheet->isUp());
        QVERIFY(!sheet->isVisible());
        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(m_phone->requests(), download ? QStringList{"GET /Addresses.nv3"}
                                               : (QStringList{"GET /Addresses.nv3", "POST /"}));
        // Nothing left behind: no copy from the phone, no copy made to send.
        QCOMPARE(datafilesFolder(), QStringList());
        QCOMPARE(QDir(SyncDownload::folderPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QFileInfo(m_local).dir().entryList(QDir::Files | QDir::Hidden), QStringList{"Addresses.nv3"});
        QVERIFY(!sync->session());
        QCOMPARE(wc->settings()->syncID(), kSyncID);
        if (download)
            QCOMPARE(testsupport::fileContents(m_local), before);
        else  // as when the upload fails: the merge is kept with what is still to send
            QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne* B=Bob"));
        QCOMPARE(wc->document()->isDocumentEdited(), false);
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestWiFiSyncCancel)
#include "test_wifi_sync_cancel.moc"
