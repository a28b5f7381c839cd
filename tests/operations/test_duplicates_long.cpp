// Remove Duplicate Records that takes long, sent as its menu item sends it:
// the progress sheet on the window, Stop (its button or Escape) that leaves
// every record in the datafile and in its order, and a run that ends soon, done
// on a worker all the same, which shows no sheet. The run is made long by the
// long job's start delay for tests.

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
