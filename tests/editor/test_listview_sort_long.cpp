// A quick sort from the List view's right-click menu that takes long: the
// progress sheet on the window, Stop (its button or Escape) that leaves the
// order, the shown record and the datafile as they were, and a run to the end
// behind the sheet that orders the records as the sort always did. The run is
// made long by the long job's start delay for tests.

#include "test_listview_support.h"

#include "LongJobSheets.h"
#include "SubsetSortedData.h"

#include <QPushButton>

using namespace listtest;
using namespace std::chrono_literals;

namespace {

// Fields Name, Count and Sent; List columns Name, Count, Sent, Text.
Datafile sortable()
{
    Datafile d;
    d.fields = {{QStringLiteral("Name")}, {QStringLiteral("Count")}, {QStringLiteral("Sent")}};
    d.records = {
        {{QStringLiteral("Cy Cole"), QStringLiteral("10"), QStringLiteral("Mon, 7 Mar 2022 09:00:00 +0000")},
         QStringLiteral("beta")},
        {{QStringLiteral("ann Archer"), QStringLiteral("9"), QStringLiteral("Sat, 1 Jan 2022 09:00:00 +0000")},
         QStringLiteral("Alpha\nzzz")},
        {{QStringLiteral("Bob Baker"), QStringLiteral("100"), QStringLiteral("Fri, 3 Dec 2021 09:00:00 +0000")},
         QStringLiteral("gamma")},
        {{QStringLiteral("dee Dunn"), QString(), QString()}, QString()},
    };
    return inListView(d);
}

const QStringList kUnsorted{QStringLiteral("Cy Cole"), QStringLiteral("ann Archer"), QStringLiteral("Bob Baker"),
                            QStringLiteral("dee Dunn")};

}  // namespace

class TestListViewSortLong : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    LongJobSheets m_sheets;

    EditorWindowController *openSortable()
    {
        static int n = 0;
        return open(write(m_dir.filePath(QStringLiteral("sort%1.nv3").arg(++n)), sortable()));
    }

    // Chooses the quick sort from the menu of a cell of that column.
    static bool quickSort(EditorWindowController *wc, int column, const QString &action)
    {
        ZVTableView *list = wc->editorTableController()->listTableView();
        return choose(rightClickCell(list, 0, column), action);
    }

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
        closeAll(driver);
    }

    void stopLeavesTheOrderAsItWas_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the Stop button") << false;
        QTest::newRow("Escape") << true;
    }
    void stopLeavesTheOrderAsItWas()
    {
        QFETCH(bool, escape);
        TestDriver driver;
        EditorWindowController *wc = openSortable();
        QVERIFY(wc);
        ZVTableView *list = wc->editorTableController()->listTableView();
        wc->session().showRecordAtIndex(2);
        const QKSortCriteriaDataPtr criteriaBefore = wc->session().catalog()->criteria();
        // Long unless stopped: a run that failed to stop would end after a minute, sorted.
        m_sheets.stopEach(escape);
        driver.leaveSheetOpen();  // the progress sheet, until Stop ends the run
        QVERIFY(quickSort(wc, 0, QStringLiteral("sortAlpha:")));
        QVERIFY(driver.waitForIdle());

        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Sorting… [Stop]")});
        QCOMPARE(m_sheets.stoppedOn, wc->window());
        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(column(list, 0), kUnsorted);
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(2));
        QCOMPARE(wc->session().catalog()->criteria(), criteriaBefore);
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }

    // Behind the sheet to the end: the order the sort gives when it runs here
    // and now (the List view tests' orders), the first record shown, edited.
    void aLongRunOrdersAsEver_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("names");
        const QString ann = QStringLiteral("ann Archer"), bob = QStringLiteral("Bob Baker"),
                      cy = QStringLiteral("Cy Cole"), dee = QStringLiteral("dee Dunn");
        QTest::newRow("names, case ignored") << 0 << "sortAlpha:" << QStringList{ann, bob, cy, dee};
        QTest::newRow("names, descending") << 0 << "sortAlphaReverse:" << QStringList{dee, cy, bob, ann};
        QTest::newRow("counts as text, the empty one first") << 1 << "sortAlpha:" << QStringList{dee, cy, bob, ann};
        QTest::newRow("counts as numbers, the empty one first") << 1 << "sortNumeric:"
                                                                << QStringList{dee, ann, cy, bob};
        QTest::newRow("e-mail dates, descending") << 2 << "sortAsEmailDatesReverse:" << QStringList{cy, ann, bob, dee};
        QTest::newRow("the freeform text") << 3 << "sortAlpha:" << QStringList{dee, ann, cy, bob};
    }
    void aLongRunOrdersAsEver()
    {
        QFETCH(int, column);
        QFETCH(QString, action);
        QFETCH(QStringList, names);
        TestDriver driver;
        // Here and now first, as the sort of a small datafile runs.
        LongJobSheets::reset();
        EditorWindowController *here = openSortable();
        QVERIFY(here);
        QVERIFY(quickSort(here, column, action));
        QCOMPARE(listtest::column(here->editorTableController()->listTableView(), 0), names);
        closeAll(driver);

        LongJob::setItemsForWorkerForTesting(0);
        m_sheets.note();
        EditorWindowController *wc = openSortable();
        QVERIFY(wc);
        // Long enough for the sheet to come up (after half a second).
        LongJob::setStartDelayForTesting(800ms);
        driver.leaveSheetOpen();
        QVERIFY(quickSort(wc, column, action));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Sorting… [Stop]")});
        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(listtest::column(wc->editorTableController()->listTableView(), 0), names);
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(0));
        QVERIFY(wc->document()->isDocumentEdited());
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }
};

NORVANE_TEST_MAIN(TestListViewSortLong)
#include "test_listview_sort_long.moc"
