// The Select Records sheet as a person works it: chosen from the Select menu
// or by its key, its pop-ups rebuilt for each choice, criterion 2 switched on
// by And or Or once criterion 1 is complete, OK enabled only with the values it
// needs; and the selections it makes, seen in the List view and the status line.

#include "selection_test_support.h"

#include "SelectRecordsSheetController.h"
#include "SubsetSortCriteriaData.h"
#include "SubsetSortedData.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace selecttest;

namespace {

// Five people: fields Name, City, Amount (numbers) and Joined (dates), a text
// for some, created two days apart from 3 January 2007.
Datafile people()
{
    // Values stand in field order, so the first record's Amount is "12.50". The gaps and the
    // letter case are deliberate data: the third record has no Joined, the fourth no Amount, and
    // "Cy smith" and "oslo" differ from "Ann Smith" and "Oslo" only by case in the searched words.
    // Changing a value shifts the expected names in several tests at once.
    Datafile d;
    d.fields = {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Amount"), QStringLiteral("Joined")};
    d.records = {
        {{"Ann Smith", "Oslo", "12.50", "Jan 5, 2007"}, "likes tea", QDate(2007, 1, 3)},
        {{"Bob Stone", "Bern", "8", "Feb 1, 2010"}, "", QDate(2007, 1, 5)},
        {{"Cy smith", "oslo", "100", ""}, "the Smith family", QDate(2007, 1, 7)},
        {{"Dee Lee", "Paris", "", "Mar 3, 2001"}, "tea and cake", QDate(2007, 1, 9)},
        {{"Eve Adams", "Rome", "10", "Jan 5, 2007"}, "", QDate(2007, 1, 11)},
    };
    return d;
}

// Goes from the dialog widget back to its controller. The qobject_cast gives null when another
// kind of controller owns the dialog, so callers check the result before they use it.
SelectRecordsSheetController *sheetOf(QWidget *dialog)
{
    return qobject_cast<SelectRecordsSheetController *>(WindowController::controllerForWidget(dialog));
}

// "Name|Numbers|Is Greater Than|10": a criterion as a person fills it in (the
// value, when given, typed last); "Created Date||Is Later Than|Jan 7, 2007"
// leaves the treat-as pop-up as the based-on choice made it.
void fillCriterion(SelectRecordsSheetController *sheet, int row, const QString &criterion)
{
    // The split keeps empty parts, so "Name||Contains|smith" and "Amount||Is Empty|" both come to
    // four. An omitted treat-as or value still needs its bar.
    const QStringList parts = criterion.split(QLatin1Char('|'));
    // A failed check returns from this helper only. The test is marked as failed, but the caller's
    // sheet work goes on with the next statement.
    QCOMPARE(parts.size(), 4);
    // The order of the choices matters: the based-on choice rebuilds the treat-as pop-up, and both
    // of them decide which relations the where pop-up offers. A relation picked earlier would be
    // replaced by the rebuild.
    QVERIFY(chooseItem(sheet->basedOnPopup(row), parts.at(0)));
    if (!parts.at(1).isEmpty())
        QVERIFY(chooseItem(sheet->treatAsPopup(row), parts.at(1)));
    QVERIFY(chooseItem(sheet->wherePopup(row), parts.at(2)));
    // Relations such as "Is Empty" take no value and disable the field, so an empty last part
    // skips both the check and the typing.
    if (!parts.at(3).isEmpty()) {
        QLineEdit *value = sheet->whereField(row);
        QVERIFY2(value->isEnabled(), qPrintable(criterion + QStringLiteral(": the value can be typed")));
        QTest::keyClicks(value, parts.at(3));
    }
}

// What a person sees of the sheet's enabling: "OK and or value2" with "-" for each disabled one, the boxes' checks in brackets.
QString enabling(SelectRecordsSheetController *sheet)
{
    // Puts the whole state in one string, so a single comparison catches a control that changed
    // without being expected to. With And ticked and value 2 still empty, the result is "- and[x]
    // -[ ] value2 basedOn2": OK waits, Or is disabled, criterion 2 is open.
    const auto on = [](QWidget *w, const char *name) { return w->isEnabled() ? QString::fromLatin1(name) : QStringLiteral("-"); };
    const auto checked = [](QCheckBox *box) { return box->isChecked() ? QStringLiteral("x") : QStringLiteral(" "); };
    return on(sheet->okayButton(), "OK") + QLatin1Char(' ') + on(sheet->andSelect(), "and") + QLatin1Char('[') +
           checked(sheet->andSelect()) + QStringLiteral("] ") + on(sheet->orSelect(), "or") + QLatin1Char('[') +
           checked(sheet->orSelect()) + QStringLiteral("] ") + on(sheet->whereField(1), "value2") + QLatin1Char(' ') +
           on(sheet->basedOnPopup(1), "basedOn2");
}

}  // namespace

class TestSelectRecords : public SelectionTestBase {
    Q_OBJECT

    EditorWindowController *openPeople(Datafile spec = people()) { return openWritten(QStringLiteral("people"), spec); }

    // Chooses Select Records... (or from the omitted records) and works the sheet.
    void selectThroughSheet(EditorWindowController *wc, const std::function<void(SelectRecordsSheetController *)> &work,
                            bool fromOmitted = false)
    {
        // The answer is queued before the menu item is chosen, so it is in place when the sheet
        // comes up. The work is copied into the handler; whatever it captured by reference stays
        // alive because this method waits for idle before it returns.
        m_driver->answerSheet([work](QWidget *dialog) {
            SelectRecordsSheetController *sheet = sheetOf(dialog);
            QVERIFY2(sheet, "the Select Records sheet is up");
            work(sheet);
        });
        QVERIFY(choose(wc, QStringLiteral("Select"),
                       fromOmitted ? QStringLiteral("selectFromOmitted:") : QStringLiteral("selectRecords:")));
        QVERIFY(m_driver->waitForIdle());
        // Shows that the handler really ran. Without this, a sheet that never opened would leave
        // all the checks inside the work unmade, with nothing said about it.
        QCOMPARE(m_driver->pendingAnswers(), 0);
    }

private Q_SLOTS:
    void initTestCase() { prepareTestCase(); }
    // Qt Test calls init and cleanup around each test function and each of its data rows, while
    // initTestCase runs once before the first, so the rows do not share an open window.
    void init() { startTest(); }
    void cleanup() { finishTest(); }

    // Criteria are in the form fillCriterion reads. An empty join means that criterion 2 is left
    // alone. The names are given in datafile order, since the test compares the list as it stands
    // and takes the first name as the record shown.
    void selectsThroughBothCriteria_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("join");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("names");

        const QStringList all{"Ann Smith", "Bob Stone", "Cy smith", "Dee Lee", "Eve Adams"};
        QTest::newRow("text contains, without case") << "Name|Case-Insensitive Text|Contains|smith" << "" << ""
                                                     << QStringList{"Ann Smith", "Cy smith"};
        // Only the letter case separates this row from the one above: "Cy smith" drops out when
        // "Smith" is searched for with case.
        QTest::newRow("text contains, with case") << "Name|Case-Sensitive Text|Contains|Smith" << "" << ""
                                                  << QStringList{"Ann Smith"};
        // With the treat-as part left empty, the pop-up stays at Case-Insensitive Text, so "Cy
        // smith" and "Ann Smith" are both ruled out.
        QTest::newRow("does not contain") << "Name||Does Not Contain|smith" << "" << ""
                                          << QStringList{"Bob Stone", "Dee Lee", "Eve Adams"};
        QTest::newRow("equals ignores case") << "City||Equals|OSLO" << "" << "" << QStringList{"Ann Smith", "Cy smith"};
        QTest::newRow("does not equal") << "City||Does Not Equal|oslo" << "" << ""
                                        << QStringList{"Bob Stone", "Dee Lee", "Eve Adams"};
        QTest::newRow("begins with") << "Name||Begins With|b" << "" << "" << QStringList{"Bob Stone"};
        QTest::newRow("does not begin with") << "Name||Does Not Begin With|b" << "" << ""
                                             << QStringList{"Ann Smith", "Cy smith", "Dee Lee", "Eve Adams"};
        QTest::newRow("is empty") << "Amount||Is Empty|" << "" << "" << QStringList{"Dee Lee"};
        // The third record is the one without a Joined value, so it alone is missing here.
        QTest::newRow("is not empty") << "Joined||Is Not Empty|" << "" << ""
                                      << QStringList{"Ann Smith", "Bob Stone", "Dee Lee", "Eve Adams"};
        // The bound itself is not included: 12.50 and 100 pass, and the record with exactly 10
        // does not.
        QTest::newRow("number greater than") << "Amount|Numbers|Is Greater Than|10" << "" << ""
                                             << QStringList{"Ann Smith", "Cy smith"};
        // An empty Amount is not read as zero. If it were, the fourth record would be below 10 and
        // would join the one that holds 8.
        QTest::newRow("number less than: an empty field fails") << "Amount|Numbers|Is Less Than|10" << "" << ""
                                                                << QStringList{"Bob Stone"};
        // The comparison is by value and not by spelling: "10.0" finds the record that holds "10".
        QTest::newRow("number equals") << "Amount|Numbers|Equals|10.0" << "" << "" << QStringList{"Eve Adams"};
        // 12.50, 8 and 100 differ from 10. The empty Amount is no number, so it fails even this
        // negative relation.
        QTest::newRow("number does not equal: an empty field fails") << "Amount|Numbers|Does Not Equal|10" << "" << ""
                                                                     << QStringList{"Ann Smith", "Bob Stone", "Cy smith"};
        QTest::newRow("date equals") << "Joined|Dates|Equals|Jan 5, 2007" << "" << ""
                                     << QStringList{"Ann Smith", "Eve Adams"};
        // Two records hold Jan 5, 2007 and drop out as equal. The third has no date and fails too,
        // so Equals and Does Not Equal together do not cover every record.
        QTest::newRow("date does not equal: no date fails") << "Joined|Dates|Does Not Equal|Jan 5, 2007" << "" << ""
                                                            << QStringList{"Bob Stone", "Dee Lee"};
        QTest::newRow("date later than") << "Joined|Dates|Is Later Than|Jan 1, 2009" << "" << "" << QStringList{"Bob Stone"};
        QTest::newRow("date earlier than") << "Joined|Dates|Is Earlier Than|Jan 1, 2005" << "" << ""
                                           << QStringList{"Dee Lee"};
        // Created dates run Jan 3, 5, 7, 9 and 11. The record of Jan 7 is expected along with the
        // two after it, so the typed day is not left out of "later".
        QTest::newRow("created later than: a record of that day is later")
            << "Created Date||Is Later Than|Jan 7, 2007" << "" << "" << QStringList{"Cy smith", "Dee Lee", "Eve Adams"};
        // The counterpart of the row above: the record of Jan 7 is not earlier than that day,
        // which leaves Jan 3 and Jan 5. The records in people() carry a single date, and this row
        // relies on the modified dates falling on the same sides of Jan 7 as the created ones.
        QTest::newRow("modified earlier than") << "Modified Date||Is Earlier Than|Jan 7, 2007" << "" << ""
                                               << QStringList{"Ann Smith", "Bob Stone"};
        QTest::newRow("freeform text contains") << "Freeform Text Area||Contains|TEA" << "" << ""
                                                << QStringList{"Ann Smith", "Dee Lee"};
        QTest::newRow("freeform text is empty") << "Freeform Text Area||Is Empty|" << "" << ""
                                                << QStringList{"Bob Stone", "Eve Adams"};
        // The first record has the word in its name only, the third in both its name and its text.
        QTest::newRow("whole record contains, in a field or the text") << "Whole Record||Contains|smith" << "" << ""
                                                                       << QStringList{"Ann Smith", "Cy smith"};
        // "tea" occurs only in freeform texts here, so this row fails if the negative search looks
        // at the fields alone.
        QTest::newRow("whole record does not contain") << "Whole Record||Does Not Contain|tea" << "" << ""
                                                       << QStringList{"Bob Stone", "Cy smith", "Eve Adams"};
        // Three names contain an "e": Bob Stone, Dee Lee and Eve Adams. Only Dee Lee also lacks an
        // Amount, so neither criterion gives this result by itself.
        QTest::newRow("and: both hold") << "Name||Contains|e" << "and" << "Amount||Is Empty|" << QStringList{"Dee Lee"};
        QTest::newRow("and after is empty") << "Amount||Is Not Empty|" << "and" << "City||Begins With|o"
                                            << QStringList{"Ann Smith", "Cy smith"};
        // Each criterion brings one record: Bern gives the second, and an Amount above 50 gives
        // the third with its 100.
        QTest::newRow("or: either holds") << "City||Equals|Bern" << "or" << "Amount|Numbers|Is Greater Than|50"
                                          << QStringList{"Bob Stone", "Cy smith"};
        // The created date brings in the record of Jan 3 and the text relation brings in "Eve
        // Adams", so the two criteria may be of different kinds.
        QTest::newRow("or across dates and text") << "Created Date||Is Earlier Than|Jan 4, 2007" << "or"
                                                  << "Name||Contains|adams" << QStringList{"Ann Smith", "Eve Adams"};
        // Criteria that every record meets still count as a selection: the test expects
        // selectAllRecords to be false afterwards for this row as well.
        QTest::newRow("every record") << "Name||Does Not Contain|zzz" << "" << "" << all;
    }
    void selectsThroughBothCriteria()
    {
        QFETCH(QString, first);
        QFETCH(QString, join);
        QFETCH(QString, second);
        QFETCH(QStringList, names);
        EditorWindowController *wc = openPeople();
        QVERIFY(wc);
        // Fixes the starting point. All five records are selected before the sheet is used, so a
        // shorter list afterwards comes from the criteria.
        QCOMPARE(statusLine(wc), QStringLiteral("#1 5 of 5 selected"));

        selectThroughSheet(wc, [&](SelectRecordsSheetController *sheet) {
            fillCriterion(sheet, 0, first);
            // Criterion 1 has to be filled in first, since And and Or are disabled until it is
            // complete. Clicking one of them is what opens criterion 2.
            if (!join.isEmpty()) {
                clickOn(join == QLatin1String("and") ? sheet->andSelect() : sheet->orSelect());
                fillCriterion(sheet, 1, second);
            }
            // Checked before the click because a disabled button ignores it, and the sheet would
            // simply stay up.
            QVERIFY2(sheet->okayButton()->isEnabled(), "OK can be clicked");
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QCOMPARE(listColumn(wc), names);
        QCOMPARE(statusLine(wc), QStringLiteral("#1 %1 of 5 selected").arg(names.size()));
        // After a selection the window shows the first of the selected records, which need not be
        // the record shown before. For "begins with b" that is the second record.
        QCOMPARE(shownName(wc), names.first());
        // The criteria are the datafile's now.
        const SubsetSortCriteriaDataPtr stored = wc->settings()->criteria();
        QVERIFY(stored);
        QCOMPARE(stored->selectAllRecords(), false);
        // For a row without a join both flags must be false, so these two lines also cover the
        // single-criterion rows.
        QCOMPARE(stored->andSelect(), join == QLatin1String("and"));
        QCOMPARE(stored->orSelect(), join == QLatin1String("or"));
        // Section 3 is the value part: "Amount|Numbers|Is Greater Than|10" gives "10", stored as
        // typed. For "Is Empty" rows it is the empty string.
        QCOMPARE(stored->whereField1(), first.section(QLatin1Char('|'), 3));
    }

    // Checks the stored dictionary itself, key by key, rather than the accessors. The numbers are
    // the codes of the pop-up items and not their positions in the menu, so a renumbered item
    // shows up here.
    void writesTheCodesOfTheChosenItems()
    {
        EditorWindowController *wc = openPeople();
        QVERIFY(wc);
        selectThroughSheet(wc, [](SelectRecordsSheetController *sheet) {
            fillCriterion(sheet, 0, QStringLiteral("City|Case-Sensitive Text|Begins With|O"));
            clickOn(sheet->orSelect());
            fillCriterion(sheet, 1, QStringLiteral("Whole Record||Contains|cake"));
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        // "Oslo" begins with a capital O and "oslo" does not, so the third record stays out. The
        // fourth comes in through "cake" in its freeform text.
        QCOMPARE(listColumn(wc), (QStringList{"Ann Smith", "Dee Lee"}));
        const plist::DictionaryPtr stored = wc->settings()->criteria()->dictionary();
        const auto number = [&](const char *key) { return stored->value(QString::fromLatin1(key)).toInteger(); };
        // City is the second field, and the pop-up codes count fields from 0. The identifier
        // compared next is asked for with 2 for the same field.
        QCOMPARE(number("SubsetBasedOnPopup1"), qint64(1));
        // The key has to be spelled exactly as it is stored, with its double "i". Tidying the
        // spelling here would look up a different key.
        QCOMPARE(stored->value(QStringLiteral("SubsetBasedOnIdentifiier1")).toString(), fieldId(2));
        QCOMPARE(number("SubsetTreatAsPopup1"), qint64(1001));
        // 1004 is Begins With and, one line up, 1001 is Case-Sensitive Text. In criterion 2 below,
        // the three codes of 1000 mean Whole Record, Case-Insensitive Text and Contains: the same
        // number has a different meaning in each pop-up.
        QCOMPARE(number("SubsetWherePopup1"), qint64(1004));
        QCOMPARE(number("SubsetBasedOnPopup2"), qint64(1000));
        // The whole record names no field: the key is not stored.
        QVERIFY(!stored->contains(QStringLiteral("SubsetBasedOnIdentifiier2")));
        QCOMPARE(number("SubsetTreatAsPopup2"), qint64(1000));
        QCOMPARE(number("SubsetWherePopup2"), qint64(1000));
        QCOMPARE(stored->value(QStringLiteral("SubsetWhereField2")).toString(), QStringLiteral("cake"));
    }

    void selectsFromTheOmittedRecords()
    {
        EditorWindowController *wc = openPeople();
        QVERIFY(wc);
        QVERIFY2(!isEnabled(wc, QStringLiteral("Select"), QStringLiteral("selectFromOmitted:")),
                 "nothing is omitted yet");
        selectThroughSheet(wc, [](SelectRecordsSheetController *sheet) {
            fillCriterion(sheet, 0, QStringLiteral("Name||Contains|smith"));
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QCOMPARE(listColumn(wc), (QStringList{"Ann Smith", "Cy smith"}));
        // The omitted records that hold the criterion join the selection.
        selectThroughSheet(
            wc,
            [](SelectRecordsSheetController *sheet) {
                // Amounts among the omitted records are 8, empty and 10, so below 9 only the
                // second record qualifies.
                fillCriterion(sheet, 0, QStringLiteral("Amount|Numbers|Is Less Than|9"));
                QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
            },
            true);
        // The added record takes its place in datafile order, between the two already selected,
        // and is not put at the end.
        QCOMPARE(listColumn(wc), (QStringList{"Ann Smith", "Bob Stone", "Cy smith"}));
        QCOMPARE(statusLine(wc), QStringLiteral("#1 3 of 5 selected"));
        // Select Records again selects among the selected ones.
        selectThroughSheet(wc, [](SelectRecordsSheetController *sheet) {
            // Narrows three records to two: Bern drops out, and "oslo" still matches because case
            // is ignored.
            fillCriterion(sheet, 0, QStringLiteral("City||Equals|Oslo"));
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QCOMPARE(listColumn(wc), (QStringList{"Ann Smith", "Cy smith"}));
    }

    void aSelectionOfNoRecordLeavesTheSelection()
    {
        EditorWindowController *wc = openPeople();
        QVERIFY(wc);
        // Queued before the sheet is worked, because the alert follows the click on OK while
        // selectThroughSheet is still waiting for idle.
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("Selection Did Not Change"));
        selectThroughSheet(wc, [](SelectRecordsSheetController *sheet) {
            fillCriterion(sheet, 0, QStringLiteral("Name||Contains|nobody"));
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        // The comparison is with a list of one, so a second alert would fail the test as well as a
        // missing one.
        QCOMPARE(m_driver->alertMessages(), QStringList{QStringLiteral("Selection Did Not Change")});
        QCOMPARE(listColumn(wc).size(), 5);
        QCOMPARE(statusLine(wc), QStringLiteral("#1 5 of 5 selected"));
    }

    void cancelSelectsNothingAndStoresNothing()
    {
        EditorWindowController *wc = openPeople();
        QVERIFY(wc);
        selectThroughSheet(wc, [](SelectRecordsSheetController *sheet) {
            fillCriterion(sheet, 0, QStringLiteral("Name||Contains|smith"));
            // And is switched on before Cancel because the sheet writes that flag into its
            // criteria at once. The checks below show that the datafile's settings are still
            // untouched.
            clickOn(sheet->andSelect());
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(listColumn(wc).size(), 5);
        const SubsetSortCriteriaDataPtr stored = wc->settings()->criteria();
        // Two outcomes are accepted: no stored criteria at all, or criteria that still select all
        // records and hold no value.
        QVERIFY(!stored || stored->selectAllRecords());
        QVERIFY(!stored || stored->whereField1().isEmpty());
        QVERIFY(m_driver->logLines().contains(QStringLiteral("NSModalResponseCancel")));
    }

    void opensAtItsStartStateEveryTime()
    {
        EditorWindowController *wc = openPeople();
        QVERIFY(wc);
        // Leaves a field, a treat-as choice and a relation behind that all differ from the start
        // state, so anything carried over would be seen in the second sheet.
        selectThroughSheet(wc, [](SelectRecordsSheetController *sheet) {
            fillCriterion(sheet, 0, QStringLiteral("Amount|Numbers|Is Greater Than|10"));
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        // The key of Select Records... opens it again, as it was at first.
        wc->window()->activateWindow();
        // The shortcut goes to the window as a key press, so the window has to be active again
        // after the first sheet has closed.
        QVERIFY(QTest::qWaitForWindowActive(wc->window()));
        // Queued by hand here, since selectThroughSheet would open the sheet through the menu and
        // this test opens it by its key.
        m_driver->answerSheet([](QWidget *dialog) {
            SelectRecordsSheetController *sheet = sheetOf(dialog);
            QVERIFY(sheet);
            QCOMPARE(sheet->basedOnPopup(0)->currentText(), QStringLiteral("Whole Record"));
            QCOMPARE(sheet->treatAsPopup(0)->currentText(), QStringLiteral("Case-Insensitive Text"));
            QCOMPARE(popUpItems(sheet->wherePopup(0)), QStringLiteral("Contains=1000 | Does Not Contain=1001"));
            QCOMPARE(sheet->whereField(0)->text(), QString());
            // The value field has the focus, so a person can start typing at once.
            QCOMPARE(sheet->window()->focusWidget(), sheet->whereField(0));
            // Contains needs a value and none is typed yet, so OK, both boxes and criterion 2 are
            // all disabled.
            QCOMPARE(enabling(sheet), QStringLiteral("- -[ ] -[ ] - -"));
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        QTest::keyClick(wc->window(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(m_driver->waitForIdle());
        // One sheet came from the menu and one from the key. The count also shows that the second
        // handler had a sheet to answer.
        QCOMPARE(m_driver->sheets().size(), 2);
    }

    // Pop-ups are written as "title=code" joined by " | ", with "-" for a separator. The choices
    // are steps on criterion 1 carried out from left to right, and the path counts: the same final
    // choice can offer different relations depending on what was chosen before it.
    void popUpsFollowTheFieldsAndEachChoice_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("choices");  // "popUp:title" steps, "," between them
        QTest::addColumn<QString>("basedOn1");
        QTest::addColumn<QString>("treatAs1");
        QTest::addColumn<QString>("where1");

        // Fields take their position from 0 as code, while the fixed items use codes from 1000 up,
        // so "City=1" and "Created Date=1001" are unrelated.
        const QString withFields = "Whole Record=1000 | - | Name=0 | City=1 | Freeform Text Area=1003 | - | "
                                   "Created Date=1001 | Modified Date=1002";
        const QString four = "Case-Insensitive Text=1000 | Case-Sensitive Text=1001 | Dates=1002 | Numbers=1003";
        // Without fields there is no Freeform Text Area item, and Whole Record carries that item's
        // code, 1003, in place of its usual 1000.
        QTest::newRow("no fields: the whole record is the text")
            << QStringList{} << ""
            << "Whole Record=1003 | - | Created Date=1001 | Modified Date=1002" << four
            << "Contains=1000 | Does Not Contain=1001";
        // Ends on the same item the sheet opens with, yet offers eight relations and not two. The
        // short list belongs to the opening state, and choosing Whole Record anew rebuilds it as
        // for the freeform text.
        QTest::newRow("no fields: the based-on choice offers the text relations")
            << QStringList{} << "basedOn:Created Date,basedOn:Whole Record"
            << "Whole Record=1003 | - | Created Date=1001 | Modified Date=1002" << four
            << "Contains=1000 | Does Not Contain=1001 | Equals=1002 | Does Not Equal=1003 | Begins With=1004 | "
               "Does Not Begin With=1005 | Is Empty=1006 | Is Not Empty=1007";
        QTest::newRow("fields: the whole record contains or not")
            << QStringList{"Name", "City"} << "" << withFields << four << "Contains=1000 | Does Not Contain=1001";
        // A newly chosen field has no treat-as choice made for it yet, so Is Less Than and Is
        // Greater Than stand among the eight text relations.
        QTest::newRow("a field offers ten relations")
            << QStringList{"Name", "City"} << "basedOn:City" << withFields << four
            << "Contains=1000 | Does Not Contain=1001 | Equals=1002 | Does Not Equal=1003 | Is Less Than=1012 | "
               "Is Greater Than=1013 | Begins With=1004 | Does Not Begin With=1005 | Is Empty=1006 | Is Not Empty=1007";
        // Equality has its own codes for numbers, 1014 and 1015, against 1002 and 1003 for text.
        // Less and greater keep 1012 and 1013 from the list of ten.
        QTest::newRow("a field treated as numbers")
            << QStringList{"Name", "City"} << "basedOn:Name,treatAs:Numbers" << withFields << four
            << "Equals=1014 | Does Not Equal=1015 | Is Less Than=1012 | Is Greater Than=1013";
        // Going back to text gives eight relations and not the ten from before: once text is
        // chosen explicitly, the two number relations are gone.
        QTest::newRow("a field treated as text again: no number relations")
            << QStringList{"Name", "City"} << "basedOn:Name,treatAs:Numbers,treatAs:Case-Sensitive Text" << withFields
            << four
            << "Contains=1000 | Does Not Contain=1001 | Equals=1002 | Does Not Equal=1003 | Begins With=1004 | "
               "Does Not Begin With=1005 | Is Empty=1006 | Is Not Empty=1007";
        QTest::newRow("a field treated as dates")
            << QStringList{"Name", "City"} << "basedOn:Name,treatAs:Dates" << withFields << four
            << "Equals=1008 | Does Not Equal=1009 | Is Later Than=1010 | Is Earlier Than=1011";
        // The treat-as pop-up shrinks to one item here, where a field treated as dates keeps all
        // four. The relations are the same in both cases.
        QTest::newRow("a record's date is only a date")
            << QStringList{"Name", "City"} << "basedOn:Created Date" << withFields << "Dates=1002"
            << "Equals=1008 | Does Not Equal=1009 | Is Later Than=1010 | Is Earlier Than=1011";
        QTest::newRow("the freeform text")
            << QStringList{"Name", "City"} << "basedOn:Freeform Text Area" << withFields << four
            << "Contains=1000 | Does Not Contain=1001 | Equals=1002 | Does Not Equal=1003 | Begins With=1004 | "
               "Does Not Begin With=1005 | Is Empty=1006 | Is Not Empty=1007";
    }
    void popUpsFollowTheFieldsAndEachChoice()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, choices);
        QFETCH(QString, basedOn1);
        QFETCH(QString, treatAs1);
        QFETCH(QString, where1);
        Datafile spec;
        spec.fields = fields;
        // One record with an "x" for each field. For the rows without fields the list is empty and
        // the record consists of its text alone.
        spec.records = {{QStringList(fields.size(), QStringLiteral("x")), QStringLiteral("text")}};
        EditorWindowController *wc = openPeople(spec);
        QVERIFY(wc);
        selectThroughSheet(wc, [&](SelectRecordsSheetController *sheet) {
            // Empty parts are skipped so that a row without choices runs no step. Otherwise ""
            // would yield one empty step and end in the failure below.
            for (const QString &step : choices.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString popUp = step.section(QLatin1Char(':'), 0, 0);
                const QString title = step.section(QLatin1Char(':'), 1);
                if (popUp == QLatin1String("basedOn"))
                    QVERIFY(chooseItem(sheet->basedOnPopup(0), title));
                else if (popUp == QLatin1String("treatAs"))
                    QVERIFY(chooseItem(sheet->treatAsPopup(0), title));
                else
                    QFAIL("unknown operation");
            }
            QCOMPARE(popUpItems(sheet->basedOnPopup(0)), basedOn1);
            // Criterion 2's pop-up has no separator after "Whole Record".
            QCOMPARE(popUpItems(sheet->basedOnPopup(1)), QString(basedOn1).replace(QStringLiteral(" | - | Name"), QStringLiteral(" | Name")));
            QCOMPARE(popUpItems(sheet->treatAsPopup(0)), treatAs1);
            QCOMPARE(popUpItems(sheet->wherePopup(0)), where1);
            // Each rebuild leaves the first relation chosen, so a relation from an earlier list
            // does not linger under a new one.
            QCOMPARE(sheet->wherePopup(0)->currentIndex(), 0);
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
    }

    // Walks one open sheet through its states in sequence. Each step starts from what the one
    // before left behind, so steps cannot be moved or removed on their own.
    void criterionTwoOnlyOnceCriterionOneIsComplete()
    {
        EditorWindowController *wc = openPeople();
        QVERIFY(wc);
        selectThroughSheet(wc, [](SelectRecordsSheetController *sheet) {
            // The criteria object the sheet works on, held here so that it can be read between
            // clicks and after Cancel.
            const SubsetSortCriteriaDataPtr criteria = sheet->criteria();
            QCOMPARE(enabling(sheet), QStringLiteral("- -[ ] -[ ] - -"));
            // One letter is enough: Contains with any value completes criterion 1, which enables
            // OK and offers both boxes.
            QTest::keyClicks(sheet->whereField(0), QStringLiteral("a"));
            QCOMPARE(enabling(sheet), QStringLiteral("OK and[ ] or[ ] - -"));
            // And on: Or off and disabled, criterion 2 on, OK waits for its value.
            clickOn(sheet->andSelect());
            QCOMPARE(enabling(sheet), QStringLiteral("- and[x] -[ ] value2 basedOn2"));
            QCOMPARE(criteria->andSelect(), true);
            QTest::keyClicks(sheet->whereField(1), QStringLiteral("b"));
            QCOMPARE(enabling(sheet), QStringLiteral("OK and[x] -[ ] value2 basedOn2"));
            // And off: Or back, criterion 2 off and its value emptied.
            clickOn(sheet->andSelect());
            QCOMPARE(enabling(sheet), QStringLiteral("OK and[ ] or[ ] - -"));
            QCOMPARE(sheet->whereField(1)->text(), QString());
            QCOMPARE(criteria->andSelect(), false);
            // Or on, then emptying value 1 switches criterion 2 off again.
            clickOn(sheet->orSelect());
            QCOMPARE(criteria->orSelect(), true);
            QTest::keyClicks(sheet->whereField(1), QStringLiteral("c"));
            // Value 1 is the single letter "a", so one Backspace empties it. That makes criterion
            // 1 incomplete and takes the Or tick, the typed "c" and both flags with it.
            QTest::keyClick(sheet->whereField(0), Qt::Key_Backspace);
            QCOMPARE(enabling(sheet), QStringLiteral("- -[ ] -[ ] - -"));
            QCOMPARE(sheet->whereField(1)->text(), QString());
            QCOMPARE(criteria->orSelect(), false);
            QCOMPARE(criteria->andSelect(), false);
            // "Is Empty" needs no value: its field is emptied and disabled, And and Or are offered.
            QTest::keyClicks(sheet->whereField(0), QStringLiteral("zz"));
            // A field is chosen first because Whole Record, as the sheet opens, offers only
            // Contains and Does Not Contain. The "zz" typed before gives "Is Empty" something to
            // clear.
            QVERIFY(chooseItem(sheet->basedOnPopup(0), QStringLiteral("Amount")));
            QVERIFY(chooseItem(sheet->wherePopup(0), QStringLiteral("Is Empty")));
            QCOMPARE(sheet->whereField(0)->text(), QString());
            QVERIFY(!sheet->whereField(0)->isEnabled());
            QCOMPARE(sheet->whereField1ControlValue(), QString());
            QCOMPARE(enabling(sheet), QStringLiteral("OK and[ ] or[ ] - -"));
            // Cancel: only the flags were written into the criteria.
            clickOn(sheet->orSelect());
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
            // The Or flag was written at the click and Cancel does not take it back, whereas the
            // value and selectAllRecords are as they were at the start.
            QCOMPARE(criteria->orSelect(), true);
            QCOMPARE(criteria->whereField1(), QString());
            QCOMPARE(criteria->selectAllRecords(), true);
        });
        QCOMPARE(listColumn(wc).size(), 5);
    }

    // Guards against a leftover And flag. No city is both Bern and Rome, so a join still taken as
    // And would select nothing, while Or gives one record for each city.
    void theOtherBoxFlagGoesOffWithItsBox()
    {
        EditorWindowController *wc = openPeople();
        QVERIFY(wc);
        // And on, then off, then Or on: the join is Or, as the boxes show.
        selectThroughSheet(wc, [](SelectRecordsSheetController *sheet) {
            fillCriterion(sheet, 0, QStringLiteral("City||Equals|Bern"));
            clickOn(sheet->andSelect());
            // The second click switches And off again. While And is on, Or is disabled and the
            // click that follows could not tick it.
            clickOn(sheet->andSelect());
            clickOn(sheet->orSelect());
            fillCriterion(sheet, 1, QStringLiteral("City||Equals|Rome"));
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QCOMPARE(listColumn(wc), (QStringList{"Bob Stone", "Eve Adams"}));
    }

    void refusedWhileSynchronisingAndInAClone()
    {
        EditorWindowController *wc = openPeople();
        QVERIFY(wc);
        wc->setNowSyncing(true);
        QVERIFY(!isEnabled(wc, QStringLiteral("Select"), QStringLiteral("selectRecords:")));
        // Not even its key begins the sheet.
        QVERIFY(QTest::qWaitForWindowActive(wc->window()));
        QTest::keyClick(wc->window(), Qt::Key_K, Qt::ControlModifier);
        // Gives a sheet the time to appear before the count below, so that zero means none was
        // begun and not that it was merely late.
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->sheets().size(), 0);
        wc->setNowSyncing(false);
        wc->setIsClone(true);
        QVERIFY(!isEnabled(wc, QStringLiteral("Select"), QStringLiteral("selectRecords:")));
        // Both conditions are lifted again at the end, to show that they alone had disabled the
        // menu item.
        wc->setIsClone(false);
        QVERIFY(isEnabled(wc, QStringLiteral("Select"), QStringLiteral("selectRecords:")));
    }

    void theShownRecordIsWrittenBackFirst()
    {
        EditorWindowController *wc = openPeople();
        QVERIFY(wc);
        // A person types into the text of the first record, then selects by it.
        wc->freeformTextView()->setFocus();
        // Control and End put the cursor behind the existing text, so the first record's "likes
        // tea" becomes "likes tea and jam".
        QTest::keyClick(wc->freeformTextView(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(wc->freeformTextView(), QStringLiteral(" and jam"));
        selectThroughSheet(wc, [](SelectRecordsSheetController *sheet) {
            fillCriterion(sheet, 0, QStringLiteral("Freeform Text Area||Contains|jam"));
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        // "jam" occurs in no record of people(). The search can find it only if the text typed in
        // the window has reached the record before the criteria are applied.
        QCOMPARE(listColumn(wc), QStringList{QStringLiteral("Ann Smith")});
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so the output of moc has to be included
// below, after the class it describes.
NORVANE_TEST_MAIN(TestSelectRecords)
#include "test_select_records.moc"
