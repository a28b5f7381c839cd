// Selecting that takes long, by the Select Records sheet and by the find box
// in Select mode: the progress sheet on the window, Stop (its button or Escape)
// that leaves the selection, the stored criteria and the datafile as they
// were, and a run to the end behind the sheet that selects what selecting
// always did. The run is made long by the long job's start delay for tests.

#include "selection_test_support.h"

#include "LongJobSheets.h"
#include "SelectRecordsSheetController.h"
#include "SubsetSortCriteriaData.h"
#include "SubsetSortedData.h"

#include <QLineEdit>
#include <QPushButton>

using namespace selecttest;
using namespace std::chrono_literals;

namespace {

Datafile people()
{
    Datafile d;
    d.fields = {QStringLiteral("Name"), QStringLiteral("City")};
    d.records = {{{"Ann Smith", "Oslo"}, "likes tea"},
                 {{"Bob Stone", "Bern"}, ""},
                 {{"Cy smith", "oslo"}, "the Smith family"},
                 {{"Dee Lee", "Paris"}, "tea and cake"}};
    // The find box opens in Select mode.
    d.settings->insert(QStringLiteral("FindDisplayState"), plist::Value(1));
    return d;
}

const QStringList kEveryone{"Ann Smith", "Bob Stone", "Cy smith", "Dee Lee"};

}  // namespace

class TestSelectLong : public SelectionTestBase {
    Q_OBJECT

    LongJobSheets m_sheets;

    // "sheet": Select Records..., Name contains "smith"; "box": "tea" typed into
    // the find box and Return. With progress, the progress sheet is left up
    // until the job ends it.
    void select(EditorWindowController *wc, const QString &how, bool progress)
    {
        if (how == QLatin1String("sheet")) {
            m_driver->answerSheet([](QWidget *dialog) {
                auto *sheet = qobject_cast<SelectRecordsSheetController *>(WindowController::controllerForWidget(dialog));
                QVERIFY2(sheet, "the Select Records sheet is up");
                QVERIFY(chooseItem(sheet->basedOnPopup(0), QStringLiteral("Name")));
                QVERIFY(chooseItem(sheet->wherePopup(0), QStringLiteral("Contains")));
                QTest::keyClicks(sheet->whereField(0), QStringLiteral("smith"));
                QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
            });
            if (progress)
                m_driver->leaveSheetOpen();
            QVERIFY(choose(wc, QStringLiteral("Select"), QStringLiteral("selectRecords:")));
        } else if (how == QLatin1String("box")) {
            if (progress)
                m_driver->leaveSheetOpen();
            QLineEdit *box = wc->searchField();
            box->setFocus();
            QTest::keyClicks(box, QStringLiteral("tea"));
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QFAIL("unknown way of selecting");
        }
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

    void stopLeavesTheSelectionAsItWas_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("escape");
        QTest::newRow("the sheet, the Stop button") << "sheet" << false;
        QTest::newRow("the sheet, Escape") << "sheet" << true;
        QTest::newRow("the find box, the Stop button") << "box" << false;
        QTest::newRow("the find box, Escape") << "box" << true;
    }
    void stopLeavesTheSelectionAsItWas()
    {
        QFETCH(QString, how);
        QFETCH(bool, escape);
        EditorWindowController *wc = openWritten(QStringLiteral("people"), people());
        QVERIFY(wc);
        wc->session().showRecordAtIndex(1);
        const plist::Value criteriaBefore = wc->settings()->dictionary()->value(QStringLiteral("Criteria"));
        // Long unless stopped: a run that failed to stop would end after a minute, selected.
        m_sheets.stopEach(escape);
        select(wc, how, true);
        QVERIFY(m_driver->waitForIdle());

        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Selecting… [Stop]")});
        QCOMPARE(m_sheets.stoppedOn, wc->window());
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(m_driver->beeps(), 0);
        QCOMPARE(listColumn(wc), kEveryone);
        QCOMPARE(statusLine(wc), QStringLiteral("#2 4 of 4 selected"));
        QCOMPARE(wc->settings()->dictionary()->value(QStringLiteral("Criteria")), criteriaBefore);
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }

    // Behind the sheet to the end: what selecting here and now selects.
    void aLongRunSelectsAsEver_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("the sheet") << "sheet" << QStringList{"Ann Smith", "Cy smith"};
        QTest::newRow("the find box") << "box" << QStringList{"Ann Smith", "Dee Lee"};
    }
    void aLongRunSelectsAsEver()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, names);
        LongJobSheets::reset();
        EditorWindowController *here = openWritten(QStringLiteral("here"), people());
        QVERIFY(here);
        select(here, how, false);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(listColumn(here), names);
        const QString statusHere = statusLine(here);
        const plist::Value criteriaHere = here->settings()->dictionary()->value(QStringLiteral("Criteria"));
        const bool editedHere = here->document()->isDocumentEdited();

        LongJob::setItemsForWorkerForTesting(0);
        m_sheets.note();
        EditorWindowController *wc = openWritten(QStringLiteral("people"), people());
        QVERIFY(wc);
        // Long enough for the sheet to come up (after half a second).
        LongJob::setStartDelayForTesting(800ms);
        select(wc, how, true);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Selecting… [Stop]")});
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(listColumn(wc), names);
        QCOMPARE(statusLine(wc), statusHere);
        QCOMPARE(wc->settings()->dictionary()->value(QStringLiteral("Criteria")), criteriaHere);
        QCOMPARE(wc->document()->isDocumentEdited(), editedHere);
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }
};

NORVANE_TEST_MAIN(TestSelectLong)
#include "test_select_long.moc"
