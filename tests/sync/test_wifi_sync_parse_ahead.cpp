// A WiFi synchronisation opens the phone's copy from the parse made while its
// file was written, and leaves no such parse behind when the phone fails at
// any step.

#include "wifi_sync_test_support.h"

#include "ParseAhead.h"

using namespace wifitest;

// Both tests run a whole synchronisation through an editor window against a test phone, then
// question ParseAhead's static functions: offersUsed() shows whether a parse was taken up,
// offeredPaths() whether one is still waiting.
class TestWiFiSyncParseAhead : public WiFiSyncFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void theDownloadedCopyOpensFromTheParseMadeAhead()
    {
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B=Bob C=Cy"));
        QVERIFY(startPhone(QStringLiteral("A=Ann B=Robert* C=Cy")));
        EditorWindowController *wc = openWindow(driver, m_local);
        QVERIFY(wc);
        // The count belongs to the process, not to this window, so only its rise across the
        // synchronisation says anything.
        const quint64 before = ParseAhead::offersUsed();
        synchronize(driver, wc);

        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(ParseAhead::offersUsed() - before, quint64(1));
        QCOMPARE(ParseAhead::offeredPaths(), QStringList());
        EditorWindowController *reopened = windowNow(m_local);
        QVERIFY(reopened);
        // Each side's flagged change wins over the other's unflagged value: A=Anne* from here,
        // B=Robert* from the phone, C=Cy alike on both. The stars are gone once both sides agree.
        QCOMPARE(describe(reopened), QStringLiteral("A=Anne B=Robert C=Cy"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aFailureLeavesNoParseBehind_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("alert");
        const QString get = QStringLiteral("GET");
        const QString post = QStringLiteral("POST");
        // Confines a fault to one request method: {"--status", "500"} with post becomes --status
        // 500 --fault-methods POST.
        auto with = [](const QStringList &options, const QString &method) {
            return options + QStringList{QStringLiteral("--fault-methods"), method};
        };
        QTest::newRow("a web page that looks like a datafile")
            << with({"--html", "marker"}, get) << "Cannot synchronize";
        // With the fault kept to POST, the GET before it succeeds, so these two rows fail only
        // after the phone's copy has arrived.
        QTest::newRow("dies during the upload") << with({"--die-after-bytes", "200"}, post) << "Connection Failed";
        QTest::newRow("refuses the upload") << with({"--status", "500"}, post) << "Connection Failed";
    }
    void aFailureLeavesNoParseBehind()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, alert);
        TestDriver driver;
        writeLocal(QStringLiteral("A=Anne* B=Bob C"));
        QVERIFY(startPhone(QStringLiteral("A=Ann B=Robert* C"), options));
        EditorWindowController *wc = openWindow(driver, m_local);
        QVERIFY(wc);
        // Must be set before synchronize(), because the alert comes up while that runs.
        driver.answerAlertButton(QStringLiteral("OK"), alert);
        synchronize(driver, wc);

        QCOMPARE(driver.alertMessages(), QStringList{alert});
        QCOMPARE(ParseAhead::offeredPaths(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestWiFiSyncParseAhead)
#include "test_wifi_sync_parse_ahead.moc"
