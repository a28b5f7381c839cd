// Remove Duplicate Records that takes long, sent as its menu item sends it:
// the progress sheet on the window (the whole-record sort before the removal
// runs on the job's worker too), Stop (its button or Escape) that leaves every
// record in the datafile and in its order and the catalog's criteria as they
// were, a run to the end behind the sheet that removes and orders as the run
// here and now does, and a run that ends soon, done on a worker all the same,
// which shows no sheet. The run is made long by the long job's start delay for
// tests.

#include "records_test_support.h"

#include "LongJobSheets.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace recordstest;

class TestDuplicatesLong : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("duplicates")};
    LongJobSheets m_sheets;

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void init()
    {
        m_sheets.start();
    }
    void cleanup()
    {
        LongJobSheets::reset();
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void stopLeavesEveryRecordInItsPlace_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the Stop button") << false;
        QTest::newRow("Escape") << true;
    }
    void stopLeavesEveryRecordInItsPlace()
    {
        QFETCH(bool, escape);
        TestDriver driver;
        EditorWindowController *wc = m_files.open(namedRecords({"Bob", "Ann", "Bob", "Ann"}));
        QVERIFY(wc);
        // The command selects every record first, which sets the catalog's criteria.
        wc->session().selectAllRecords();
        const plist::Value criteriaBefore(wc->session().catalog()->criteria()->mutableDictionary()->mutableCopy());
        // Long unless stopped: a run that failed to stop would end after a minute, removing two.
        m_sheets.stopEach(escape);
        driver.leaveSheetOpen();  // the progress sheet, until Stop ends the run
        QVERIFY(perform(wc, QStringLiteral("removeDuplicateRecords:")));
        QVERIFY(driver.waitForIdle());

        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Removing Duplicate Records... [Stop]")});
        QCOMPARE(m_sheets.stoppedOn, wc->window());
        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(catalogNames(wc), (QStringList{"Bob", "Ann", "Bob", "Ann"}));
        QCOMPARE(wc->session().selectedRecordCount(), qint64(4));
        QCOMPARE(wc->document()->datafileRecords()->count(), qint64(4));
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(plist::Value(wc->session().catalog()->criteria()->mutableDictionary()), criteriaBefore);
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }

    // Behind the sheet to the end: what the run here and now removes, and the
    // records left in the same order.
    void aLongRunRemovesAsEver_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("two duplicates") << QStringList{"Bob", "Ann", "Bob", "Ann"}
                                        << "2 duplicate record(s) removed." << QStringList{"Ann", "Bob"};
        QTest::newRow("none, in an order the sort would change")
            << QStringList{"Cy", "ann", "Bob", "Ann"} << "No duplicate records were removed."
            << QStringList{"Cy", "ann", "Bob", "Ann"};
    }
    void aLongRunRemovesAsEver()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, told);
        QFETCH(QStringList, left);
        TestDriver driver;
        LongJobSheets::reset();
        EditorWindowController *here = m_files.open(namedRecords(names));
        QVERIFY(here);
        driver.answerAlertButton(QStringLiteral("OK"), told);
        QVERIFY(perform(here, QStringLiteral("removeDuplicateRecords:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(catalogNames(here), left);
        const bool editedHere = here->document()->isDocumentEdited();
        closeAllDocuments(driver);

        LongJob::setItemsForWorkerForTesting(0);
        m_sheets.note();
        EditorWindowController *wc = m_files.open(namedRecords(names));
        QVERIFY(wc);
        // Long enough for the sheet to come up (after half a second).
        LongJob::setStartDelayForTesting(std::chrono::milliseconds(800));
        driver.leaveSheetOpen();
        driver.answerAlertButton(QStringLiteral("OK"), told);
        QVERIFY(perform(wc, QStringLiteral("removeDuplicateRecords:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Removing Duplicate Records... [Stop]")});
        QCOMPARE(driver.alertMessages(), (QStringList{told, told}));
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(catalogNames(wc), left);
        QCOMPARE(wc->document()->isDocumentEdited(), editedHere);
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }

    // On a worker all the same: the same records go as ever, the count told, no sheet.
    void aRunThatEndsSoonShowsNoSheet()
    {
        TestDriver driver;
        EditorWindowController *wc = m_files.open(namedRecords({"Bob", "Ann", "Bob", "Ann"}));
        QVERIFY(wc);
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("2 duplicate record(s) removed."));
        QVERIFY(perform(wc, QStringLiteral("removeDuplicateRecords:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(m_sheets.shown, QStringList());
        QCOMPARE(driver.alertMessages(), QStringList{QStringLiteral("2 duplicate record(s) removed.")});
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(catalogNames(wc), (QStringList{"Ann", "Bob"}));
        QVERIFY(wc->document()->isDocumentEdited());
    }
};

NORVANE_TEST_MAIN(TestDuplicatesLong)
#include "test_duplicates_long.moc"
