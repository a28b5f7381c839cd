// The selection commands of the Select menu as a person uses them (Omit This
// Record, Switch to Omitted Records, Revert to Previous Selection, Select All
// Records), when each of the Select and Sort menus' commands is offered, that
// nothing selects or sorts behind an open sheet, and the print commands of the
// File menu, which write the shown record back before printing is asked.

#include "selection_test_support.h"

#include "EditorPrintingHook.h"
#include "SelectRecordsSheetController.h"
#include "Sheets.h"
#include "SortTasksMenu.h"
#include "SubsetSortCriteriaData.h"
#include "SubsetSortedData.h"

#include <QTextCursor>

using namespace selecttest;

namespace {

Datafile fourRecords()
{
    Datafile d;
    d.fields = {QStringLiteral("Name"), QStringLiteral("Town")};
    d.records = {{{"A", "Oslo"}, "first"}, {{"B", "Bern"}, "second"}, {{"C", "Oslo"}, "third"}, {{"D", "Rome"}, "fourth"}};
    return d;
}

// What printing was asked to do, as "what record-or-count".
struct RecordingPrinter : EditorPrintingHook {
    QStringList asked;
    void printRecordForWindow(const RecordDataPtr &record, EditorWindowController *) override
    {
        asked.append(QStringLiteral("record ") + (record ? record->fields()->value(fieldId(1)).toString() : QStringLiteral("-")) +
                     QStringLiteral(" / ") + (record ? record->textString() : QString()));
    }
    void printAllIndividualBasicViewRecords(EditorWindowController *window) override
    {
        asked.append(QStringLiteral("one by one %1").arg(window->session().selectedRecordCount()));
    }
    void printAllContinuousBasicViewRecords(EditorWindowController *window) override
    {
        asked.append(QStringLiteral("continuously %1").arg(window->session().selectedRecordCount()));
    }
    void printAllListViewRecordsListTableView(EditorWindowController *window, QAbstractItemView *table) override
    {
        asked.append(QStringLiteral("list %1 rows %2")
                         .arg(window->session().selectedRecordCount())
                         .arg(table->model()->rowCount()));
    }
};

}  // namespace

class TestSelectionCommands : public SelectionTestBase {
    Q_OBJECT

    EditorWindowController *openFour(Datafile spec = fourRecords()) { return openWritten(QStringLiteral("four"), spec); }

    // Shows the record with that name by clicking its row in the List view.
    void show(EditorWindowController *wc, const QString &name)
    {
        const int row = int(listColumn(wc).indexOf(name));
        QVERIFY2(row >= 0, qPrintable(name + QStringLiteral(" is listed")));
        ZVTableView *list = wc->editorTableController()->listTableView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        QCOMPARE(shownName(wc), name);
    }

    void omit(EditorWindowController *wc)
    {
        QVERIFY2(choose(wc, QStringLiteral("Select"), QStringLiteral("deselectCurrentRecord:")), "Omit This Record is enabled");
    }

private Q_SLOTS:
    void initTestCase() { prepareTestCase(); }
    void init() { startTest(); }
    void cleanup()
    {
        EditorWindowController::setPrintingHook(nullptr);
        finishTest();
    }

    void omittingShowsTheRecordThatMovesUp_data()
    {
        QTest::addColumn<QStringList>("omitted");  // in turn, each shown first
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("status");

        QTest::newRow("one in the middle: the next moves up") << QStringList{"B"} << "C" << QStringList{"A", "C", "D"}
                                                             << "#2 3 of 4 selected";
        QTest::newRow("the first") << QStringList{"A"} << "B" << QStringList{"B", "C", "D"} << "#1 3 of 4 selected";
        QTest::newRow("the last: the first is shown") << QStringList{"D"} << "A" << QStringList{"A", "B", "C"}
                                                      << "#1 3 of 4 selected";
        QTest::newRow("two") << QStringList{"C", "A"} << "B" << QStringList{"B", "D"} << "#1 2 of 4 selected";
        // The last selected record omitted: nothing is left to show, the list is empty.
        QTest::newRow("every record") << QStringList{"A", "B", "C", "D"} << "D" << QStringList{} << "#1 0 of 4 selected";
    }
    void omittingShowsTheRecordThatMovesUp()
    {
        QFETCH(QStringList, omitted);
        QFETCH(QString, shown);
        QFETCH(QStringList, listed);
        QFETCH(QString, status);
        EditorWindowController *wc = openFour();
        QVERIFY(wc);
        for (const QString &name : omitted) {
            if (shownName(wc) != name)
                show(wc, name);
            omit(wc);
        }
        QCOMPARE(shownName(wc), shown);
        QCOMPARE(listColumn(wc), listed);
        QCOMPARE(statusLine(wc), status);
        QVERIFY(isEnabled(wc, QStringLiteral("Select"), QStringLiteral("selectAllRecords:")));
        QCOMPARE(isEnabled(wc, QStringLiteral("Select"), QStringLiteral("deselectCurrentRecord:")), !listed.isEmpty());
    }

    void switchingRevertingAndSelectingAll()
    {
        EditorWindowController *wc = openFour();
        QVERIFY(wc);
        QVERIFY(!isEnabled(wc, QStringLiteral("Select"), QStringLiteral("switchToOmitted:")));
        QVERIFY(!isEnabled(wc, QStringLiteral("Select"), QStringLiteral("selectAllRecords:")));
        show(wc, QStringLiteral("B"));
        omit(wc);
        show(wc, QStringLiteral("D"));
        omit(wc);
        QCOMPARE(listColumn(wc), (QStringList{"A", "C"}));
        QVERIFY(choose(wc, QStringLiteral("Select"), QStringLiteral("switchToOmitted:")));
        QCOMPARE(listColumn(wc), (QStringList{"B", "D"}));
        QCOMPARE(statusLine(wc), QStringLiteral("#1 2 of 4 selected"));
        // Omitting and switching keep the previous selection (every record, as opened).
        QVERIFY(choose(wc, QStringLiteral("Select"), QStringLiteral("revertToPreviousSelection:")));
        QCOMPARE(listColumn(wc), (QStringList{"A", "B", "C", "D"}));
        QVERIFY(choose(wc, QStringLiteral("Select"), QStringLiteral("revertToPreviousSelection:")));
        QCOMPARE(listColumn(wc), (QStringList{"B", "D"}));
        // Select All Records by its key: every record again, the stored criteria reset.
        QVERIFY(QTest::qWaitForWindowActive(wc->window()));
        QTest::keyClick(wc->window(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(listColumn(wc), (QStringList{"A", "B", "C", "D"}));
        QCOMPARE(statusLine(wc), QStringLiteral("#2 4 of 4 selected"));
        QCOMPARE(shownName(wc), QStringLiteral("B"));
        const SubsetSortCriteriaDataPtr stored = wc->settings()->criteria();
        QVERIFY(stored);
        QVERIFY(stored->selectAllRecords());
        QVERIFY(!stored->andSelect());
        // Nothing is omitted now: switching beeps and changes nothing.
        wc->performAction(QStringLiteral("switchToOmitted:"), nullptr);
        QCOMPARE(m_driver->beeps(), 1);
        QCOMPARE(listColumn(wc).size(), 4);
    }

    void theCommandsAreOfferedWhereTheyCanRun_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("offered");  // in the order of kCommands, 1 enabled, 0 disabled

        // Select Records, from omitted, all, omit, switch, revert | Sort Records, the two line sorts.
        QTest::newRow("every record selected") << "all" << "100101 111";
        QTest::newRow("some records selected") << "subset" << "111111 111";
        // A clone may go back to the previous selection only.
        QTest::newRow("a clone window") << "clone subset" << "000001 000";
        QTest::newRow("synchronising") << "syncing subset" << "000000 000";
        QTest::newRow("a locked record: its text stays as it is") << "locked" << "100101 100";
    }
    void theCommandsAreOfferedWhereTheyCanRun()
    {
        QFETCH(QString, state);
        QFETCH(QString, offered);
        Datafile spec = fourRecords();
        EditorWindowController *wc = openFour(spec);
        QVERIFY(wc);
        const QStringList words = state.split(QLatin1Char(' '));
        if (words.contains(QStringLiteral("subset"))) {
            show(wc, QStringLiteral("B"));
            omit(wc);
        }
        if (words.contains(QStringLiteral("locked"))) {
            wc->session().shownRecord()->setRecordLocked(true);
            wc->session().reloadShownRecord();
        }
        if (words.contains(QStringLiteral("clone")))
            wc->setIsClone(true);
        if (words.contains(QStringLiteral("syncing")))
            wc->setNowSyncing(true);
        const QList<std::pair<QString, QString>> select{{"Select", "selectRecords:"},        {"Select", "selectFromOmitted:"},
                                                        {"Select", "selectAllRecords:"},     {"Select", "deselectCurrentRecord:"},
                                                        {"Select", "switchToOmitted:"},      {"Select", "revertToPreviousSelection:"}};
        QString seen;
        for (const auto &[menu, action] : select)
            seen += isEnabled(wc, menu, action) ? QLatin1Char('1') : QLatin1Char('0');
        seen += QLatin1Char(' ');
        seen += isEnabled(wc, QStringLiteral("Sort"), QStringLiteral("sortDatafile:")) ? QLatin1Char('1') : QLatin1Char('0');
        for (int tag : {0, 1})
            seen += isEnabled(wc, QStringLiteral("Sort"), QStringLiteral("sortFreeformTextByLine:"), tag) ? QLatin1Char('1')
                                                                                                             : QLatin1Char('0');
        wc->setNowSyncing(false);
        wc->setIsClone(false);
        QCOMPARE(seen, offered);
    }

    void nothingSelectsOrSortsBehindAnOpenSheet()
    {
        EditorWindowController *wc = openFour();
        QVERIFY(wc);
        show(wc, QStringLiteral("B"));
        omit(wc);
        auto tasks = plist::Dictionary::make();
        auto byTown = SortCriteriaData::criteria();
        byTown->setPrimaryFieldIdentifier(fieldId(2));
        byTown->setDescending(true);
        tasks->insert(QStringLiteral("By town"), plist::Value(byTown->dictionary()));
        wc->settings()->setSortTasksList(tasks);
        SortTasksMenu::setupSortTasksMenu(wc);
        QCOMPARE(sortTaskTitles(), QStringList{QStringLiteral("By town")});

        m_driver->leaveSheetOpen();
        QVERIFY(choose(wc, QStringLiteral("Select"), QStringLiteral("selectRecords:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->sheets().size(), 1);
        QWidget *sheet = m_driver->sheets().first().dialog;
        QVERIFY(sheet && sheet->isVisible());
        // The keys and the menu reach the window behind its sheet: nothing happens.
        QTest::keyClick(wc->window(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!isEnabled(wc, QStringLiteral("Select"), QStringLiteral("selectAllRecords:")));
        QVERIFY(!isEnabled(wc, QStringLiteral("Sort"), QStringLiteral("sortDatafile:")));
        QCOMPARE(sortTaskTitles(), QStringList{QStringLiteral("By town (disabled)")});
        wc->session().selectAllRecords();
        wc->session().sortRecordsWithCriteria(byTown);
        wc->session().sortByColumnCriterionDescending(wc->sortColumn(), SortCriteriaData::TextKind, true);
        QCOMPARE(listColumn(wc), (QStringList{"A", "C", "D"}));
        QVERIFY(!wc->document()->isDocumentEdited());
        QVERIFY(Sheets::endSheet(sheet, QKSheetController::NSModalResponseCancel));
        QVERIFY(m_driver->waitForIdle());
        QVERIFY(chooseSortTask(QStringLiteral("By town")));
        QCOMPARE(listColumn(wc), (QStringList{"D", "C", "A"}));
    }

    void printCommandsWaitForPrinting()
    {
        EditorWindowController *wc = openFour();
        QVERIFY(wc);
        const QStringList printing{"printCurrentRecord:", "printAllIndividualBasicViewRecords:",
                                   "printAllContinuousBasicViewRecords:", "printAllListViewRecords:"};
        for (const QString &action : printing) {
            QVERIFY2(menuItem(wc, QStringLiteral("File"), action), qPrintable(action + QStringLiteral(" is in the File menu")));
            QVERIFY2(!isEnabled(wc, QStringLiteral("File"), action), qPrintable(action + QStringLiteral(" waits for printing")));
        }
        auto printer = std::make_shared<RecordingPrinter>();
        EditorWindowController::setPrintingHook(printer);
        show(wc, QStringLiteral("C"));
        omit(wc);
        // What was just typed is printed with the record.
        QCOMPARE(shownName(wc), QStringLiteral("D"));
        wc->freeformTextView()->setFocus();
        QTest::keyClick(wc->freeformTextView(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(wc->freeformTextView(), QStringLiteral(" page"));
        for (const QString &action : printing)
            QVERIFY2(choose(wc, QStringLiteral("File"), action), qPrintable(action));
        QCOMPARE(printer->asked, (QStringList{"record D / fourth page", "one by one 3", "continuously 3", "list 3 rows 3"}));
        // Printing the List view needs fields to show.
        Datafile noFields;
        noFields.records = {{{}, "only text"}};
        EditorWindowController *plain = openFour(noFields);
        QVERIFY(plain);
        QVERIFY(isEnabled(plain, QStringLiteral("File"), QStringLiteral("printCurrentRecord:")));
        QVERIFY(!isEnabled(plain, QStringLiteral("File"), QStringLiteral("printAllListViewRecords:")));
        plain->setNowSyncing(true);
        QVERIFY(!isEnabled(plain, QStringLiteral("File"), QStringLiteral("printCurrentRecord:")));
        plain->setNowSyncing(false);
    }
};

NORVANE_TEST_MAIN(TestSelectionCommands)
#include "test_selection_commands.moc"
