// The two sort sheets as a person works them, from Sort > Sort Records...: a
// datafile with fields gets the field-based sheet, one without the freeform
// sheet; sorts by every kind seen in the List view; a sort kept as a named sort
// task, run from the Sort Tasks menu on another selection and removed again;
// and the list of name titles edited in the freeform sheet and kept in the
// user defaults, where the name sort reads it.

#include "selection_test_support.h"

#include "SelectRecordsSheetController.h"
#include "SortFieldBasedRecordsSheetController.h"
#include "SortFreeformRecordsSheetController.h"
#include "SubsetSortedData.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

using namespace selecttest;

namespace {

// Four records: a name, a city, an amount, a standard date, an e-mail date, a text.
Datafile people()
{
    Datafile d;
    d.fields = {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Amount"), QStringLiteral("Born"),
                QStringLiteral("Mailed")};
    d.records = {
        {{"ann", "Oslo", "10", "5 Mar 2007 10:00:00", "Mon, 5 Mar 2007 10:01:02 -0800"}, "cherry", QDate(2007, 1, 3)},
        {{"Bob", "bern", "9", "1 Jan 2006 09:00:00", "Tue, 6 Feb 2007 08:00:00 +0000"}, "apple", QDate(2007, 1, 9)},
        {{"Cy", "Oslo", "100", "Sat, 6 Jan 2007 00:00:00", "12 Dec 1999 23:59:59"}, "Banana", QDate(2007, 1, 5)},
        {{"dee", "bern", "-2", "2 Feb 2001 08:00:00", "Wed, 1 Jan 2020 00:00:00 +0000"}, "date", QDate(2007, 1, 7)},
    };
    return d;
}

// Records that keep an address block at the top of their text.
Datafile addresses()
{
    Datafile d;
    d.records = {
        {{}, "Dr. John Smith\n12 Main St\nSpringfield IL 62701\n\nnotes", QDate(2007, 1, 5)},
        {{}, "Ann Adams Jr.\n3 Elm Rd\nBoston MA 02101\n\nnotes", QDate(2007, 1, 9)},
        {{}, "Zed Brown\n9 Oak Ave\nAustin TX 73301\n\nnotes", QDate(2007, 1, 1)},
    };
    return d;
}

template <class Sheet>
Sheet *sheetOf(QWidget *dialog)
{
    return qobject_cast<Sheet *>(WindowController::controllerForWidget(dialog));
}

QRadioButton *compareCell(SortFieldBasedRecordsSheetController *sheet, const QString &name)
{
    for (QRadioButton *cell : {sheet->asCaseInsensitiveText(), sheet->asCaseSensitiveText(), sheet->asStandardDates(),
                               sheet->asEmailDates(), sheet->asNumbers()})
        if (cell->objectName() == name)
            return cell;
    return nullptr;
}

// The field-based sheet's controls: "primary | then secondary | cells | reverse | task", "-" for disabled, "x" for on.
QString fieldSheetState(SortFieldBasedRecordsSheetController *sheet)
{
    const auto control = [](QWidget *w, bool on) {
        return !w->isEnabled() ? QStringLiteral("-") : on ? QStringLiteral("x") : QStringLiteral("o");
    };
    QString cells;
    for (QRadioButton *cell : {sheet->asCaseInsensitiveText(), sheet->asCaseSensitiveText(), sheet->asStandardDates(),
                               sheet->asEmailDates(), sheet->asNumbers()})
        cells += control(cell, cell->isChecked());
    return sheet->primaryPopup()->currentText() + QStringLiteral(" | ") + control(sheet->secondarySort(), sheet->secondarySort()->isChecked()) +
           QLatin1Char(' ') + (sheet->secondaryPopup()->isEnabled() ? sheet->secondaryPopup()->currentText() : QStringLiteral("-")) +
           QStringLiteral(" | ") + cells + QStringLiteral(" | ") + control(sheet->reverseSortCheckbox(), sheet->reverseSortCheckbox()->isChecked()) +
           QStringLiteral(" | ") + control(sheet->addToSortTasksCheckbox(), sheet->addToSortTasksCheckbox()->isChecked()) +
           (sheet->sortTaskTitle()->isReadOnly() ? QStringLiteral(" read-only") : QStringLiteral(" editable"));
}

// "Name|City|asNumbers|reverse|task:Title": a field-based sort as a person sets it up.
void setUpFieldSort(SortFieldBasedRecordsSheetController *sheet, const QString &sort)
{
    const QStringList parts = sort.split(QLatin1Char('|'));
    QCOMPARE(parts.size(), 5);
    QVERIFY(chooseItem(sheet->primaryPopup(), parts.at(0)));
    if (!parts.at(1).isEmpty()) {
        clickOn(sheet->secondarySort());
        QVERIFY(chooseItem(sheet->secondaryPopup(), parts.at(1)));
    }
    QRadioButton *cell = compareCell(sheet, parts.at(2));
    QVERIFY2(cell, qPrintable(parts.at(2)));
    if (cell->isEnabled())
        clickOn(cell);
    if (parts.at(3) == QLatin1String("reverse"))
        clickOn(sheet->reverseSortCheckbox());
    if (parts.at(4).startsWith(QLatin1String("task:"))) {
        clickOn(sheet->addToSortTasksCheckbox());
        QTest::keyClicks(sheet->sortTaskTitle(), parts.at(4).mid(5));
    }
}

QStringList titlesIn(QTableView *table)
{
    QStringList titles;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        titles.append(table->model()->index(r, 0).data().toString());
    return titles;
}

QStringList storedTitles()
{
    return UserDefaults::standardUserDefaults().stringArrayForKey(QStringLiteral("SortTitleList"));
}

// The title being typed into the titles table (nothing while no title is being edited).
QLineEdit *titleEditor(QTableView *table)
{
    const auto editors = table->viewport()->findChildren<QLineEdit *>();
    for (QLineEdit *editor : editors)
        if (editor->isVisible())
            return editor;
    return nullptr;
}

}  // namespace

class TestSortRecords : public SelectionTestBase {
    Q_OBJECT

    EditorWindowController *openDatafile(const Datafile &spec) { return openWritten(QStringLiteral("sort"), spec); }

    // Chooses Sort Records... and works the sheet it shows.
    template <class Sheet>
    void sortThroughSheet(EditorWindowController *wc, const std::function<void(Sheet *)> &work)
    {
        m_driver->answerSheet([work](QWidget *dialog) {
            Sheet *sheet = sheetOf<Sheet>(dialog);
            QVERIFY2(sheet, "the expected sort sheet is up");
            work(sheet);
        });
        QVERIFY(choose(wc, QStringLiteral("Sort"), QStringLiteral("sortDatafile:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->pendingAnswers(), 0);
    }

    void sortByFields(EditorWindowController *wc, const QString &sort)
    {
        sortThroughSheet<SortFieldBasedRecordsSheetController>(wc, [&](SortFieldBasedRecordsSheetController *sheet) {
            setUpFieldSort(sheet, sort);
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
    }

private Q_SLOTS:
    void initTestCase() { prepareTestCase(); }
    void init() { startTest(); }
    void cleanup()
    {
        finishTest();
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("SortTitleList"));
        WindowTracker::shared().setCurrentEventModifiers({});
    }

    // ---- the field-based sheet

    void sortsByEveryKind_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("criteria");  // kind, primary, secondary, case, descending

        const QString name = fieldId(1), city = fieldId(2), amount = fieldId(3), born = fieldId(4), mailed = fieldId(5);
        QTest::newRow("text without case") << "Name||asCaseInsensitiveText||" << QStringList{"ann", "Bob", "Cy", "dee"}
                                           << "1 " + name + " - no asc";
        QTest::newRow("text with case") << "Name||asCaseSensitiveText||" << QStringList{"Bob", "Cy", "ann", "dee"}
                                        << "1 " + name + " - yes asc";
        QTest::newRow("text reversed") << "Name||asCaseInsensitiveText|reverse|" << QStringList{"dee", "Cy", "Bob", "ann"}
                                       << "1 " + name + " - no desc";
        QTest::newRow("numbers") << "Amount||asNumbers||" << QStringList{"dee", "Bob", "ann", "Cy"}
                                 << "2 " + amount + " - no asc";
        QTest::newRow("numbers as text") << "Amount||asCaseInsensitiveText||" << QStringList{"dee", "ann", "Cy", "Bob"}
                                         << "1 " + amount + " - no asc";
        QTest::newRow("standard dates") << "Born||asStandardDates||" << QStringList{"dee", "Bob", "Cy", "ann"}
                                        << "3 " + born + " - no asc";
        QTest::newRow("e-mail dates") << "Mailed||asEmailDates||" << QStringList{"Cy", "Bob", "ann", "dee"}
                                      << "4 " + mailed + " - no asc";
        QTest::newRow("a second field breaks ties") << "City|Name|asCaseInsensitiveText||"
                                                    << QStringList{"Bob", "dee", "ann", "Cy"}
                                                    << "1 " + city + " " + name + " no asc";
        QTest::newRow("the freeform text") << "Freeform Text Area||asCaseInsensitiveText||"
                                           << QStringList{"Bob", "Cy", "ann", "dee"} << "1 Text - no asc";
        QTest::newRow("the created date") << "Created Date||asCaseInsensitiveText||"
                                          << QStringList{"ann", "Cy", "dee", "Bob"} << "1 CreatedDate - no asc";
        QTest::newRow("the modified date, reversed") << "Modified Date||asCaseInsensitiveText|reverse|"
                                                     << QStringList{"Bob", "dee", "Cy", "ann"} << "1 ModifiedDate - no desc";
        // The second field is offered for text only: numbers then sort as numbers.
        QTest::newRow("a second field left on for numbers is not used") << "Amount|City|asNumbers||"
                                                                        << QStringList{"dee", "Bob", "ann", "Cy"}
                                                                        << "2 " + amount + " - no asc";
    }
    void sortsByEveryKind()
    {
        QFETCH(QString, sort);
        QFETCH(QStringList, names);
        QFETCH(QString, criteria);
        EditorWindowController *wc = openDatafile(people());
        QVERIFY(wc);
        // Another record is shown first: the sort shows the first record afterwards.
        QVERIFY(choose(wc, QStringLiteral("Records"), QStringLiteral("goToLastRecord:")));
        QCOMPARE(shownName(wc), QStringLiteral("dee"));
        sortByFields(wc, sort);
        QCOMPARE(listColumn(wc), names);
        QCOMPARE(shownName(wc), names.first());
        QCOMPARE(statusLine(wc), QStringLiteral("#1 4 of 4 selected"));
        QVERIFY(wc->document()->isDocumentEdited());
        const SortCriteriaDataPtr used = wc->session().catalog()->sortCriteria();
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(used->compareSelector())
                     .arg(used->primaryFieldIdentifier(),
                          used->secondaryFieldIdentifier().isEmpty() ? QStringLiteral("-") : used->secondaryFieldIdentifier(),
                          used->caseSensitive() ? QStringLiteral("yes") : QStringLiteral("no"),
                          used->descending() ? QStringLiteral("desc") : QStringLiteral("asc")),
                 criteria);
        // No title: no sort task.
        QVERIFY(!wc->settings()->sortTasksList());
        // The stored selection criteria stay as they were.
        const SubsetSortCriteriaDataPtr selection = wc->settings()->criteria();
        QVERIFY(!selection || selection->selectAllRecords());
    }

    void fieldSheetEnablesWhatEachChoiceOffers()
    {
        EditorWindowController *wc = openDatafile(people());
        QVERIFY(wc);
        sortThroughSheet<SortFieldBasedRecordsSheetController>(wc, [](SortFieldBasedRecordsSheetController *sheet) {
            QCOMPARE(popUpItems(sheet->primaryPopup()),
                     QStringLiteral("Name=0 | City=1 | Amount=2 | Born=3 | Mailed=4 | Freeform Text Area=1003 | - | "
                                    "Created Date=1001 | Modified Date=1002"));
            QCOMPARE(popUpItems(sheet->secondaryPopup()),
                     QStringLiteral("Name=0 | City=1 | Amount=2 | Born=3 | Mailed=4 | Freeform Text Area=1003"));
            QCOMPARE(fieldSheetState(sheet), QStringLiteral("Name | o - | xoooo | o | o read-only"));
            clickOn(sheet->secondarySort());
            QCOMPARE(fieldSheetState(sheet), QStringLiteral("Name | x Name | xoooo | o | o read-only"));
            // Numbers: no tie-breaking field, the box keeps its check.
            clickOn(sheet->asNumbers());
            QCOMPARE(fieldSheetState(sheet), QStringLiteral("Name | - - | oooox | o | o read-only"));
            clickOn(sheet->asCaseSensitiveText());
            QCOMPARE(fieldSheetState(sheet), QStringLiteral("Name | x Name | oxooo | o | o read-only"));
            // A record's date sorts by itself.
            QVERIFY(chooseItem(sheet->primaryPopup(), QStringLiteral("Modified Date")));
            QCOMPARE(fieldSheetState(sheet), QStringLiteral("Modified Date | - - | ----- | o | o read-only"));
            QVERIFY(chooseItem(sheet->primaryPopup(), QStringLiteral("City")));
            QCOMPARE(fieldSheetState(sheet), QStringLiteral("City | x Name | oxooo | o | o read-only"));
            clickOn(sheet->addToSortTasksCheckbox());
            QCOMPARE(fieldSheetState(sheet), QStringLiteral("City | x Name | oxooo | o | x editable"));
            QCOMPARE(sheet->window()->focusWidget(), sheet->sortTaskTitle());
            clickOn(sheet->addToSortTasksCheckbox());
            QCOMPARE(fieldSheetState(sheet), QStringLiteral("City | x Name | oxooo | o | o read-only"));
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        // Cancel sorts nothing; the sheet opens at its start again.
        QCOMPARE(listColumn(wc), (QStringList{"ann", "Bob", "Cy", "dee"}));
        QVERIFY(!wc->document()->isDocumentEdited());
        sortThroughSheet<SortFieldBasedRecordsSheetController>(wc, [](SortFieldBasedRecordsSheetController *sheet) {
            QCOMPARE(fieldSheetState(sheet), QStringLiteral("Name | o - | xoooo | o | o read-only"));
            QCOMPARE(sheet->sortTaskTitle()->text(), QString());
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
    }

    // ---- named sort tasks

    void aSortTaskIsKeptRunAndRemoved()
    {
        EditorWindowController *wc = openDatafile(people());
        QVERIFY(wc);
        sortByFields(wc, QStringLiteral("City|Name|asCaseInsensitiveText||task:By city"));
        QCOMPARE(listColumn(wc), (QStringList{"Bob", "dee", "ann", "Cy"}));
        sortByFields(wc, QStringLiteral("Amount||asNumbers|reverse|task:amount, largest first"));
        QCOMPARE(sortTaskTitles(), (QStringList{"amount, largest first", "By city"}));
        const plist::DictionaryPtr tasks = wc->settings()->sortTasksList();
        QVERIFY(tasks);
        const plist::DictionaryPtr byCity = tasks->dictionary(QStringLiteral("By city"));
        QVERIFY(byCity);
        QCOMPARE(byCity->value(QStringLiteral("SortPrimaryFieldIdentifier")).toString(), fieldId(2));
        QCOMPARE(byCity->value(QStringLiteral("SortSecondaryFieldIdentifier")).toString(), fieldId(1));
        QCOMPARE(byCity->value(QStringLiteral("DataFormat")).toInteger(), qint64(1));

        // Another selection, in another order: the task sorts it.
        m_driver->answerSheet([](QWidget *dialog) {
            auto *sheet = sheetOf<SelectRecordsSheetController>(dialog);
            QVERIFY(sheet);
            QVERIFY(chooseItem(sheet->basedOnPopup(0), QStringLiteral("Name")));
            QVERIFY(chooseItem(sheet->wherePopup(0), QStringLiteral("Does Not Contain")));
            QTest::keyClicks(sheet->whereField(0), QStringLiteral("Bob"));
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QVERIFY(choose(wc, QStringLiteral("Select"), QStringLiteral("selectRecords:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(listColumn(wc), (QStringList{"Cy", "ann", "dee"}));
        QVERIFY(chooseSortTask(QStringLiteral("By city")));
        QCOMPARE(listColumn(wc), (QStringList{"dee", "ann", "Cy"}));
        QCOMPARE(statusLine(wc), QStringLiteral("#1 3 of 4 selected"));

        // With Option held, choosing a task removes it and sorts nothing.
        WindowTracker::shared().setCurrentEventModifiers(Qt::AltModifier);
        QVERIFY(chooseSortTask(QStringLiteral("amount, largest first")));
        WindowTracker::shared().setCurrentEventModifiers({});
        QCOMPARE(sortTaskTitles(), QStringList{QStringLiteral("By city")});
        QVERIFY(!wc->settings()->sortTasksList()->contains(QStringLiteral("amount, largest first")));
        QCOMPARE(listColumn(wc), (QStringList{"dee", "ann", "Cy"}));
    }

    void aSortTaskOfTheSameTitleIsReplaced()
    {
        EditorWindowController *wc = openDatafile(people());
        QVERIFY(wc);
        sortByFields(wc, QStringLiteral("Name||asCaseInsensitiveText||task:Mine"));
        sortByFields(wc, QStringLiteral("Amount||asNumbers||task:Mine"));
        QCOMPARE(sortTaskTitles(), QStringList{QStringLiteral("Mine")});
        const plist::DictionaryPtr mine = wc->settings()->sortTasksList()->dictionary(QStringLiteral("Mine"));
        QCOMPARE(mine->value(QStringLiteral("SortPrimaryFieldIdentifier")).toString(), fieldId(3));
        QCOMPARE(mine->value(QStringLiteral("SortCompareSelector")).toInteger(), qint64(2));
        // A title typed with the box off, or the box on with no title: no task.
        sortThroughSheet<SortFieldBasedRecordsSheetController>(wc, [](SortFieldBasedRecordsSheetController *sheet) {
            clickOn(sheet->addToSortTasksCheckbox());
            QTest::keyClicks(sheet->sortTaskTitle(), QStringLiteral("Other"));
            clickOn(sheet->addToSortTasksCheckbox());
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        sortThroughSheet<SortFieldBasedRecordsSheetController>(wc, [](SortFieldBasedRecordsSheetController *sheet) {
            clickOn(sheet->addToSortTasksCheckbox());
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QCOMPARE(sortTaskTitles(), QStringList{QStringLiteral("Mine")});
    }

    void optionHeldInTheOpenMenuRemovesTheTask()
    {
        EditorWindowController *wc = openDatafile(people());
        QVERIFY(wc);
        sortByFields(wc, QStringLiteral("Amount||asNumbers||task:By amount"));
        sortByFields(wc, QStringLiteral("Name||asCaseInsensitiveText||task:By name"));
        QCOMPARE(listColumn(wc), (QStringList{"ann", "Bob", "Cy", "dee"}));
        QMenu *tasks = QKSharedController::mainController()->sortTasksMenu();
        QVERIFY(tasks);
        // The menu opened, the pointer on the task, Option pressed: the menu stays
        // open, and the click with Option held removes the task, sorting nothing.
        MenuItem::validateMenu(tasks);
        tasks->popup(wc->window()->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(tasks));
        MenuItem *byAmount = sortTaskItem(QStringLiteral("By amount"));
        QVERIFY(byAmount);
        const QPoint on = tasks->actionGeometry(byAmount).center();
        QTest::mouseMove(tasks, on);
        QTest::keyPress(tasks, Qt::Key_Alt, Qt::AltModifier);
        QVERIFY2(tasks->isVisible(), "the menu stays open while Option is held");
        QTest::mouseClick(tasks, Qt::LeftButton, Qt::AltModifier, on);
        QTest::keyRelease(tasks, Qt::Key_Alt);
        QTRY_VERIFY(!tasks->isVisible());
        QCOMPARE(sortTaskTitles(), QStringList{QStringLiteral("By name")});
        QCOMPARE(listColumn(wc), (QStringList{"ann", "Bob", "Cy", "dee"}));
        // Without Option the click runs the task.
        sortByFields(wc, QStringLiteral("Amount||asNumbers||"));
        tasks->popup(wc->window()->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(tasks));
        MenuItem *byName = sortTaskItem(QStringLiteral("By name"));
        QVERIFY(byName);
        QTest::mouseClick(tasks, Qt::LeftButton, {}, tasks->actionGeometry(byName).center());
        QTRY_VERIFY(!tasks->isVisible());
        QCOMPARE(listColumn(wc), (QStringList{"ann", "Bob", "Cy", "dee"}));
        QCOMPARE(sortTaskTitles(), QStringList{QStringLiteral("By name")});
    }

    void theSortTasksMenuShowsTheFrontWindowsTasks()
    {
        Datafile first = people();
        auto tasks = plist::Dictionary::make();
        auto byAmount = SortCriteriaData::criteria();
        byAmount->setPrimaryFieldIdentifier(fieldId(3));
        byAmount->setCompareSelector(SortCriteriaData::NumberKind);
        tasks->insert(QStringLiteral("zeta"), plist::Value(byAmount->dictionary()));
        tasks->insert(QStringLiteral("Alpha"), plist::Value(byAmount->dictionary()));
        first.settings->insert(QStringLiteral("SortTaskDict"), plist::Value(tasks));
        EditorWindowController *one = openDatafile(first);
        QVERIFY(one);
        QCOMPARE(sortTaskTitles(), (QStringList{"Alpha", "zeta"}));
        EditorWindowController *two = openDatafile(people());
        QVERIFY(two);
        QCOMPARE(sortTaskTitles(), QStringList());
        one->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(one->window()));
        QCOMPARE(sortTaskTitles(), (QStringList{"Alpha", "zeta"}));
        QVERIFY(chooseSortTask(QStringLiteral("zeta")));
        QCOMPARE(listColumn(one), (QStringList{"dee", "Bob", "ann", "Cy"}));
        // While synchronising a task is not offered.
        one->setNowSyncing(true);
        QCOMPARE(sortTaskTitles(), (QStringList{"Alpha (disabled)", "zeta (disabled)"}));
        one->setNowSyncing(false);
    }

    // ---- the freeform sheet

    void freeformSheetWritesItsCriteria_data()
    {
        QTest::addColumn<QString>("steps");
        // kind name-line word-line offset word, the stored primary field ("-" none), descending
        QTest::addColumn<QString>("criteria");

        QTest::newRow("as it opens: the name on line 1") << "" << "6 1 1 1 1 - asc";
        QTest::newRow("the whole text") << "tab:Other" << "11 1 1 1 1 '' asc";
        QTest::newRow("name on line 2") << "tab:Name,type:nameLine:2" << "6 2 1 1 1 - asc";
        QTest::newRow("name on the last line of the address block")
            << "tab:Name,click:nameOnLastLineOfAddressRadio" << "6 -1 1 1 1 - asc";
        QTest::newRow("name on the last line of the text")
            << "tab:Name,click:nameOnLastLineOfRecordRadio,click:reverseSortCheckbox" << "6 -2 1 1 1 - desc";
        QTest::newRow("a name line that is no number") << "tab:Name,type:nameLine:abc" << "6 0 1 1 1 - asc";
        QTest::newRow("word 1 of line 1 from the top of the text") << "tab:Word" << "7 1 1 -6 1 - asc";
        QTest::newRow("the last word of line 2 from the bottom of the address block")
            << "tab:Word,click:byLastWordRadio,click:lineFromBottomOfAddressRadio,type:line:2" << "7 1 2 -5 -3 - asc";
        QTest::newRow("word 3 from the top of the address block")
            << "tab:Word,click:lineFromTopOfAddressRadio,type:word:3" << "7 1 1 -4 3 - asc";
        QTest::newRow("from the bottom of the text") << "tab:Word,click:lineFromBottomOfRecordRadio,type:word:2x"
                                                     << "7 1 1 -7 2 - asc";
        QTest::newRow("the created date") << "tab:Other,click:byCreatedDateRadio" << "9 1 1 1 1 '' asc";
        QTest::newRow("the modified date") << "tab:Other,click:byModifiedDateRadio" << "10 1 1 1 1 '' asc";
        QTest::newRow("the postal code") << "tab:Other,click:byPostalCodeRadio" << "8 1 1 1 1 '' asc";
    }
    void freeformSheetWritesItsCriteria()
    {
        QFETCH(QString, steps);
        QFETCH(QString, criteria);
        EditorWindowController *wc = openDatafile(addresses());
        QVERIFY(wc);
        sortThroughSheet<SortFreeformRecordsSheetController>(
            wc, [&](SortFreeformRecordsSheetController *sheet) { workFreeformSortSheet(sheet, steps); });
        if (QTest::currentTestFailed())
            return;
        const SortCriteriaDataPtr used = wc->session().catalog()->sortCriteria();
        const plist::Value stored = used->mutableDictionary()->value(QStringLiteral("SortPrimaryFieldIdentifier"));
        const QString primary = stored.isNull() ? QStringLiteral("-") : stored.toString();
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(used->compareSelector())
                     .arg(used->nameLineNumber())
                     .arg(used->wordLineNumber())
                     .arg(used->wordLineOffset())
                     .arg(used->wordNumber())
                     .arg(primary.isEmpty() ? QStringLiteral("''") : primary,
                          used->descending() ? QStringLiteral("desc") : QStringLiteral("asc")),
                 criteria);
        QVERIFY(used->secondaryFieldIdentifier().isEmpty());
    }

    void freeformSortsTheRecordsByTheirText_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("firstLines");

        const QString smith = "Dr. John Smith", adams = "Ann Adams Jr.", brown = "Zed Brown";
        QTest::newRow("the whole text") << "tab:Other" << QStringList{adams, smith, brown};
        QTest::newRow("the person's last name, titles left out") << "tab:Name" << QStringList{adams, brown, smith};
        QTest::newRow("the second word of line 2") << "tab:Word,type:line:2,type:word:2"
                                                   << QStringList{adams, smith, brown};
        QTest::newRow("the postal code") << "tab:Other,click:byPostalCodeRadio" << QStringList{adams, smith, brown};
        QTest::newRow("the created date, reversed") << "tab:Other,click:byCreatedDateRadio,click:reverseSortCheckbox"
                                                    << QStringList{adams, smith, brown};
    }
    void freeformSortsTheRecordsByTheirText()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, firstLines);
        EditorWindowController *wc = openDatafile(addresses());
        QVERIFY(wc);
        QCOMPARE(wc->session().fieldCount(), 0);
        sortThroughSheet<SortFreeformRecordsSheetController>(wc, [&](SortFreeformRecordsSheetController *sheet) {
            for (const QString &step : steps.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QStringList part = step.split(QLatin1Char(':'));
                if (part.at(0) == QLatin1String("tab")) {
                    for (int i = 0; i < sheet->sortTabView()->count(); ++i)
                        if (sheet->sortTabView()->tabText(i) == part.at(1))
                            sheet->sortTabView()->setCurrentIndex(i);
                } else if (part.at(0) == QLatin1String("click")) {
                    clickOn(sheet->window()->findChild<QAbstractButton *>(part.at(1)));
                } else if (part.at(0) == QLatin1String("type")) {
                    QLineEdit *field = part.at(1) == QLatin1String("line") ? sheet->lineNumberField() : sheet->wordNumberField();
                    field->selectAll();
                    QTest::keyClicks(field, part.at(2));
                } else {
                    QFAIL("unknown operation");
                }
            }
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        // The List view's text column shows each record's first line.
        QCOMPARE(listColumn(wc), firstLines);
    }

    void freeformSheetOpensAtItsStart()
    {
        EditorWindowController *wc = openDatafile(addresses());
        QVERIFY(wc);
        const auto startState = [](SortFreeformRecordsSheetController *sheet) {
            QCOMPARE(sheet->sortTabView()->currentIndex(), 0);
            QCOMPARE(sheet->nameLineNumberField()->text(), QStringLiteral("1"));
            QCOMPARE(sheet->lineNumberField()->text(), QStringLiteral("1"));
            QCOMPARE(sheet->wordNumberField()->text(), QStringLiteral("1"));
            QVERIFY(sheet->byWholeRecordRadio()->isChecked());
            QVERIFY(sheet->nameOnLineNumberRadio()->isChecked());
            QVERIFY(sheet->byWordNumberRadio()->isChecked());
            // Lines count from the top of the text.
            QVERIFY(sheet->lineFromTopOfRecordRadio()->isChecked());
            QVERIFY(!sheet->lineFromTopOfAddressRadio()->isChecked());
            QVERIFY(!sheet->reverseSortCheckbox()->isChecked());
            QVERIFY(!sheet->addToSortTasksCheckbox()->isChecked());
            QVERIFY(sheet->sortTaskTitle()->isReadOnly());
            QVERIFY(!sheet->deleteTitleButton()->isEnabled());
        };
        sortThroughSheet<SortFreeformRecordsSheetController>(wc, [&](SortFreeformRecordsSheetController *sheet) {
            startState(sheet);
            sheet->sortTabView()->setCurrentIndex(2);
            clickOn(sheet->byPostalCodeRadio());
            clickOn(sheet->addToSortTasksCheckbox());
            QTest::keyClicks(sheet->sortTaskTitle(), QStringLiteral("By postal code"));
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QCOMPARE(sortTaskTitles(), QStringList{QStringLiteral("By postal code")});
        sortThroughSheet<SortFreeformRecordsSheetController>(wc, [&](SortFreeformRecordsSheetController *sheet) {
            startState(sheet);
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
    }

    // ---- the name titles

    void theNameTitlesAreKeptInTheUserDefaults()
    {
        EditorWindowController *wc = openDatafile(addresses());
        QVERIFY(wc);
        QVERIFY(storedTitles().isEmpty());
        const QStringList defaults = SortFreeformRecordsSheetController::defaultTitles();
        QCOMPARE(defaults.size(), 25);
        sortThroughSheet<SortFreeformRecordsSheetController>(wc, [&](SortFreeformRecordsSheetController *sheet) {
            QTableView *table = sheet->titleTableView();
            // First use: the defaults, written at once.
            QCOMPARE(titlesIn(table), defaults);
            QCOMPARE(storedTitles(), defaults);
            // Insert with no title selected: "New Title" at the top, being typed over.
            QTest::mouseClick(sheet->insertTitleButton(), Qt::LeftButton);
            QCOMPARE(titlesIn(table).first(), QStringLiteral("New Title"));
            QLineEdit *editor = titleEditor(table);
            QVERIFY2(editor, "the new title is being edited");
            QCOMPARE(table->currentIndex().row(), 0);
            QCOMPARE(editor->selectedText(), QStringLiteral("New Title"));
            QTest::keyClicks(editor, QStringLiteral("Prof."));
            QTest::keyClick(editor, Qt::Key_Return);
            // The table takes the typed title on its next turn, as it does for a person.
            QTRY_COMPARE(titlesIn(table).first(), QStringLiteral("Prof."));
            QCOMPARE(storedTitles().first(), QStringLiteral("Prof."));
            QCOMPARE(storedTitles().size(), 26);
            // Selecting "Jr." starts editing it; Delete takes it out.
            const int jr = int(titlesIn(table).indexOf(QStringLiteral("Jr.")));
            QVERIFY(jr > 0);
            table->selectRow(jr);
            QVERIFY(sheet->deleteTitleButton()->isEnabled());
            QVERIFY(titleEditor(table));
            QTest::mouseClick(sheet->deleteTitleButton(), Qt::LeftButton);
            QVERIFY(!titlesIn(table).contains(QStringLiteral("Jr.")));
            QVERIFY(!storedTitles().contains(QStringLiteral("Jr.")));
            QVERIFY(!sheet->deleteTitleButton()->isEnabled());
            // Insert after the last title appends.
            table->selectRow(table->model()->rowCount() - 1);
            QTest::mouseClick(sheet->insertTitleButton(), Qt::LeftButton);
            QCOMPARE(titlesIn(table).last(), QStringLiteral("New Title"));
            QCOMPARE(storedTitles().last(), QStringLiteral("New Title"));
            // Cancel keeps what was written.
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        QStringList expected = defaults;
        expected.removeAll(QStringLiteral("Jr."));
        expected.prepend(QStringLiteral("Prof."));
        expected.append(QStringLiteral("New Title"));
        QCOMPARE(storedTitles(), expected);

        // The name sort reads the list: without "Jr." the last word of Ann's line is "Jr.".
        sortThroughSheet<SortFreeformRecordsSheetController>(wc, [&](SortFreeformRecordsSheetController *sheet) {
            QCOMPARE(titlesIn(sheet->titleTableView()), expected);
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QCOMPARE(listColumn(wc), (QStringList{"Zed Brown", "Ann Adams Jr.", "Dr. John Smith"}));

        // An emptied list gives the defaults back.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(plist::Array::make()),
                                                             QStringLiteral("SortTitleList"));
        sortThroughSheet<SortFreeformRecordsSheetController>(wc, [&](SortFreeformRecordsSheetController *sheet) {
            QCOMPARE(titlesIn(sheet->titleTableView()), defaults);
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(storedTitles(), defaults);
    }

    void sortingIsRefusedWhileSynchronisingOrInAClone()
    {
        EditorWindowController *wc = openDatafile(people());
        QVERIFY(wc);
        QVERIFY(isEnabled(wc, QStringLiteral("Sort"), QStringLiteral("sortDatafile:")));
        wc->setNowSyncing(true);
        QVERIFY(!isEnabled(wc, QStringLiteral("Sort"), QStringLiteral("sortDatafile:")));
        wc->setNowSyncing(false);
        wc->setIsClone(true);
        QVERIFY(!isEnabled(wc, QStringLiteral("Sort"), QStringLiteral("sortDatafile:")));
        wc->setIsClone(false);
    }
};

NORVANE_TEST_MAIN(TestSortRecords)
#include "test_sort_records.moc"
