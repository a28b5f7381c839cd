// Sort Records by a term of the address block (the name on its last line, a
// word of one of its lines, the postal code) that takes long: the address
// blocks are cut on the job's worker too, so the progress sheet comes up on
// the window; Stop (its button or Escape) leaves the order, the shown record,
// the catalog's criteria and the datafile as they were; a run to the end
// behind the sheet orders the records as the sort here and now does, by the
// datafile's own address settings. The run is made long by the long job's
// start delay for tests.

#include "selection_test_support.h"

#include "LongJobSheets.h"
#include "SortFreeformRecordsSheetController.h"
#include "SubsetSortedData.h"

#include <QPushButton>

using namespace selecttest;
using namespace std::chrono_literals;

namespace {

const QString kSmith = QStringLiteral("Dr. John Smith");
const QString kAdams = QStringLiteral("Ann Adams Jr.");
const QString kBrown = QStringLiteral("Zed Brown");
const QStringList kUnsorted{kSmith, kAdams, kBrown};

// Freeform records whose address block is their first three lines; with
// startingLine, the block starts on that line instead.
Datafile addresses(int startingLine = 1)
{
    Datafile d;
    d.records = {
        {{}, "Dr. John Smith\n12 Main St\nSpringfield IL 62701\n\nnotes"},
        {{}, "Ann Adams Jr.\n3 Elm Rd\nBoston MA 02101\n\nnotes"},
        {{}, "Zed Brown\n9 Oak Ave\nAustin TX 73301\n\nnotes"},
    };
    if (startingLine != 1)
        d.settings->insert(QStringLiteral("AddressBlockStartingLine"), plist::Value(qint64(startingLine)));
    return d;
}

}  // namespace

class TestSortAddressLong : public SelectionTestBase {
    Q_OBJECT

    LongJobSheets m_sheets;

    // Chooses Sort Records... and works its sheet; with progress, the progress
    // sheet is left up until the job ends it.
    void sort(EditorWindowController *wc, const QString &steps, bool progress)
    {
        m_driver->answerSheet([steps](QWidget *dialog) {
            auto *sheet =
                qobject_cast<SortFreeformRecordsSheetController *>(WindowController::controllerForWidget(dialog));
            QVERIFY2(sheet, "the freeform sort sheet is up");
            workFreeformSortSheet(sheet, steps);
        });
        if (progress)
            m_driver->leaveSheetOpen();
        QVERIFY(choose(wc, QStringLiteral("Sort"), QStringLiteral("sortDatafile:")));
    }

private Q_SLOTS:
    void initTestCase() { prepareTestCase(); }
    void init()
    {
        startTest();
        m_sheets.start();
    }
    void cleanup()
    {
        LongJobSheets::reset();
        finishTest();
    }

    void stopLeavesTheOrderAsItWas_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("escape");
        QTest::newRow("the name on the block's last line, the Stop button")
            << "tab:Name,click:nameOnLastLineOfAddressRadio" << false;
        QTest::newRow("the postal code, Escape") << "tab:Other,click:byPostalCodeRadio" << true;
    }
    void stopLeavesTheOrderAsItWas()
    {
        QFETCH(QString, steps);
        QFETCH(bool, escape);
        EditorWindowController *wc = openWritten(QStringLiteral("stop"), addresses());
        QVERIFY(wc);
        wc->session().showRecordAtIndex(1);
        const QKSortCriteriaDataPtr criteriaBefore = wc->session().catalog()->criteria();
        // Long unless stopped: a run that failed to stop would end after a minute, sorted.
        m_sheets.stopEach(escape);
        sort(wc, steps, true);
        QVERIFY(m_driver->waitForIdle());

        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Sorting… [Stop]")});
        QCOMPARE(m_sheets.stoppedOn, wc->window());
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(listColumn(wc), kUnsorted);
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(1));
        QCOMPARE(wc->session().catalog()->criteria(), criteriaBefore);
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }

    // Behind the sheet to the end: the order of the sort here and now.
    void aLongRunOrdersAsEver_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("startingLine");
        QTest::addColumn<QStringList>("firstLines");
        QTest::newRow("the name on the block's last line")
            << "tab:Name,click:nameOnLastLineOfAddressRadio" << 1 << QStringList{kAdams, kSmith, kBrown};
        QTest::newRow("word 1 of the block's bottom line")
            << "tab:Word,click:lineFromBottomOfAddressRadio" << 1 << QStringList{kBrown, kAdams, kSmith};
        QTest::newRow("word 2 of the block's top line") << "tab:Word,click:lineFromTopOfAddressRadio,type:word:2" << 1
                                                        << QStringList{kAdams, kBrown, kSmith};
        QTest::newRow("word 2 of the top line of a block that starts on line 2")
            << "tab:Word,click:lineFromTopOfAddressRadio,type:word:2" << 2 << QStringList{kAdams, kSmith, kBrown};
        QTest::newRow("the postal code, reversed") << "tab:Other,click:byPostalCodeRadio,click:reverseSortCheckbox" << 1
                                                   << QStringList{kBrown, kSmith, kAdams};
    }
    void aLongRunOrdersAsEver()
    {
        QFETCH(QString, steps);
        QFETCH(int, startingLine);
        QFETCH(QStringList, firstLines);
        LongJobSheets::reset();
        EditorWindowController *here = openWritten(QStringLiteral("here"), addresses(startingLine));
        QVERIFY(here);
        sort(here, steps, false);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(listColumn(here), firstLines);
        const QString statusHere = statusLine(here);

        LongJob::setItemsForWorkerForTesting(0);
        m_sheets.note();
        EditorWindowController *wc = openWritten(QStringLiteral("long"), addresses(startingLine));
        QVERIFY(wc);
        // Long enough for the sheet to come up (after half a second).
        LongJob::setStartDelayForTesting(800ms);
        sort(wc, steps, true);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Sorting… [Stop]")});
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(listColumn(wc), firstLines);
        QCOMPARE(statusLine(wc), statusHere);
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(0));
        QVERIFY(wc->document()->isDocumentEdited());
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }
};

NORVANE_TEST_MAIN(TestSortAddressLong)
#include "test_sort_address_long.moc"
