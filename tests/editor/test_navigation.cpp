// Moving among the selected records and moving the shown record, driven
// through the window's commands and the record-number sheets.

#include "test_editorwindow_support.h"

#include "ActionRouter.h"
#include "MenuItem.h"
#include "RecordNumberSheets.h"
#include "WindowController.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

using namespace editortest;

namespace {

// Builds one selected record per letter. The expected strings below rest on the order: A is index
// 0 and recordId(1), E is index 4 and recordId(5).
DatafileSpec fiveRecords()
{
    DatafileSpec spec;
    spec.fieldNames = {QStringLiteral("Name")};
    for (const char *name : {"A", "B", "C", "D", "E"})
        spec.records.append(RecordSpec{{QString::fromLatin1(name)}, QString()});
    return spec;
}

// Joins what the window displays with what the session holds, as in "#3 C 5 of 5 selected": the
// record-number button's text, the value of field 1 in the shown record, and the selection
// button's text. A dash takes the middle place when no record is shown, so one comparison catches
// a button that has fallen out of step with the session.
QString shown(EditorWindowController *wc)
{
    return wc->recordNumberButton()->text() + QLatin1Char(' ') +
           (wc->session().shownRecord() ? wc->session().shownRecord()->fields()->value(fieldId(1)).toString()
                                        : QStringLiteral("-")) +
           QLatin1Char(' ') + wc->selectionButton()->text();
}

// Walks the whole catalog, not just the selected records, so it reveals the stored order. A
// catalog entry with no record behind it yields "?" and fails the comparison instead of crashing.
QStringList catalogNames(EditorWindowController *wc)
{
    QStringList names;
    for (qint64 i = 0; i < wc->session().catalog()->count(); ++i) {
        const RecordDataPtr r = wc->session().recordAtCatalogIndex(i);
        names.append(r ? r->fields()->value(fieldId(1)).toString() : QStringLiteral("?"));
    }
    return names;
}

// A true result means the window took the action, not that anything moved: the tests get true as
// well from commands that leave the shown record alone or open no sheet.
bool send(EditorWindowController *wc, const char *action)
{
    return ActionRouter::sendAction(QString::fromLatin1(action), nullptr, wc->window());
}

// Answers the next record-number sheet by typing the number and clicking OK.
void answerNumberSheet(TestDriver &driver, const QString &number)
{
    // Only sets up the answer, so it has to be called before the command that opens the sheet. The
    // number is captured by value because the lambda runs later, when the sheet is up.
    driver.answerSheet([number](QWidget *dialog) {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("recordNumber"));
        QVERIFY(field);
        // The typed digits must replace whatever number the field already holds, not be added to
        // it.
        field->selectAll();
        QTest::keyClicks(field, number);
        auto *sheet = qobject_cast<QKSheetController *>(WindowController::controllerForWidget(dialog));
        QVERIFY(sheet);
        // Clicking a disabled button does nothing in Qt, so a refused number would leave the sheet
        // waiting; this check makes that a plain failure.
        QVERIFY(sheet->okayButton()->isEnabled());
        sheet->okayButton()->click();
    });
}

}  // namespace

class TestNavigation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before use, so the files are nav1.nv3, nav2.nv3 and so on. The directory lasts for
    // the whole run, and the counter keeps one test's datafile from overwriting another's.
    int m_files = 0;

    EditorWindowController *open(const DatafileSpec &spec)
    {
        const QString path = m_dir.filePath(QStringLiteral("nav%1.nv3").arg(++m_files));
        return openEditor(writeDatafile(path, spec));
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    // Qt Test runs this after each test function and each data row, so no window or edited
    // document carries over into the next. The test's own driver is gone by then, hence a new one.
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void moving_data()
    {
        QTest::addColumn<QString>("selection");  // one flag per record
        // Index among the selected records, counted from 0, not a position in the catalog.
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("next") << "11111" << 1 << "goToNextRecord:" << "#3 C 5 of 5 selected";
        QTest::newRow("next after the last shows the first") << "11111" << 4 << "goToNextRecord:"
                                                             << "#1 A 5 of 5 selected";
        QTest::newRow("previous before the first shows the last") << "11111" << 0 << "goToPreviousRecord:"
                                                                  << "#5 E 5 of 5 selected";
        QTest::newRow("first") << "11111" << 3 << "goToFirstRecord:" << "#1 A 5 of 5 selected";
        QTest::newRow("last") << "11111" << 1 << "goToLastRecord:" << "#5 E 5 of 5 selected";
        // The selection is A, C, E, so start 1 is C and the next one is E. The number on the
        // button counts within the selection: E is #3 here, though it is fifth in the catalog.
        QTest::newRow("among a subset") << "10101" << 1 << "goToNextRecord:" << "#3 E 3 of 5 selected";
        // With C alone selected, index 0 is C and its number is #1. The command is still accepted;
        // only the display has to stay the same.
        QTest::newRow("one selected: next does nothing") << "00100" << 0 << "goToNextRecord:"
                                                         << "#1 C 1 of 5 selected";
        QTest::newRow("one selected: last does nothing") << "00100" << 0 << "goToLastRecord:"
                                                         << "#1 C 1 of 5 selected";
        QTest::newRow("one selected: previous does nothing") << "00100" << 0 << "goToPreviousRecord:"
                                                             << "#1 C 1 of 5 selected";
    }
    void moving()
    {
        QFETCH(QString, selection);
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        TestDriver driver;
        DatafileSpec spec = fiveRecords();
        // Flag i belongs to record i, so the string needs at least one character per record.
        for (int i = 0; i < spec.records.size(); ++i)
            spec.records[i].selected = selection.at(i) == QLatin1Char('1');
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        // Has to come before the start record is shown, because the start index counts within this
        // selection.
        applySelection(wc, spec);
        wc->session().showRecordAtIndex(start);
        QVERIFY(ActionRouter::sendAction(action, nullptr, wc->window()));
        QCOMPARE(shown(wc), expected);
        // Moving changes no record: the datafile is not edited.
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    void leavingAnEmptyRecord_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        // From the empty record at index 1, next leads to C. C was #3 of 3, and the deletion
        // behind it makes it #2 of 2.
        QTest::newRow("next") << "goToNextRecord:" << "#2 C 2 of 2 selected";
        QTest::newRow("previous") << "goToPreviousRecord:" << "#1 A 2 of 2 selected";
    }
    void leavingAnEmptyRecord()
    {
        QFETCH(QString, action);
        QFETCH(QString, expected);
        TestDriver driver;
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("Name")};
        spec.records = {RecordSpec{{QStringLiteral("A")}, QString()}, RecordSpec{{QString()}, QString()},
                        RecordSpec{{QStringLiteral("C")}, QString()}};
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        wc->session().showRecordAtIndex(1);
        QVERIFY(ActionRouter::sendAction(action, nullptr, wc->window()));
        QCOMPARE(shown(wc), expected);
        // The record has to be gone from the lookup by identifier as well as from the datafile's
        // count, which drops from 3 to 2. Unlike plain moving, this counts as an edit.
        QVERIFY(!wc->session().recordForIdentifier(recordId(2)));
        QCOMPARE(wc->document()->datafileRecords()->count(), 2);
        QVERIFY(wc->document()->isDocumentEdited());
        QCOMPARE(wc->session().lastHitField(), DatafileSession::NoHitField);
    }

    // Starts on C, at index 2. The command reaches the empty record at index 0 and goes on to B,
    // which becomes #1 of 2 once the empty one is deleted.
    void firstRecordEmptyGoesOn()
    {
        TestDriver driver;
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("Name")};
        spec.records = {RecordSpec{{QString()}, QString()}, RecordSpec{{QStringLiteral("B")}, QString()},
                        RecordSpec{{QStringLiteral("C")}, QString()}};
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        wc->session().showRecordAtIndex(2);
        QVERIFY(send(wc, "goToFirstRecord:"));
        // The empty first record was shown, left for the next one, and deleted.
        QCOMPARE(shown(wc), QStringLiteral("#1 B 2 of 2 selected"));
    }

    void goToRecordNumber_data()
    {
        // Typed as a person reads it, counted from 1: "3" shows the record at index 2, which is C.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("record 3 of 5") << "3" << "#3 C 5 of 5 selected";
        QTest::newRow("its own number") << "1" << "#1 A 5 of 5 selected";
        QTest::newRow("the last") << "5" << "#5 E 5 of 5 selected";
    }
    void goToRecordNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, expected);
        TestDriver driver;
        EditorWindowController *wc = open(fiveRecords());
        QVERIFY(wc);
        answerNumberSheet(driver, number);
        QVERIFY(send(wc, "goToRecordNumber:"));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(shown(wc), expected);
        // One sheet must have come up and ended with OK. Without this, the row that asks for
        // record 1, already shown after opening, would pass even if the command did nothing.
        QCOMPARE(driver.sheets().size(), 1);
        QVERIFY2(driver.logLines().contains(QStringLiteral("NSModalResponseOK")),
                 qPrintable(driver.logLines().join(u'\n')));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aNumberOutsideTheSelectionShowsTheLast()
    {
        TestDriver driver;
        EditorWindowController *wc = open(fiveRecords());
        QVERIFY(wc);
        // Called on the session directly, without the sheet. Valid indexes run from 0 to 4, so 8
        // is brought back to 4, which is E.
        wc->session().goToRecordAtIndex(8);
        QCOMPARE(shown(wc), QStringLiteral("#5 E 5 of 5 selected"));
    }

    void recordNumberSheetRefusesWithOneRecord()
    {
        TestDriver driver;
        DatafileSpec spec = fiveRecords();
        spec.records = spec.records.mid(0, 1);
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        // The command is accepted although no sheet follows. No answer is set up, and the count of
        // sheets must stay at 0.
        QVERIFY(send(wc, "goToRecordNumber:"));
        QVERIFY(send(wc, "moveAfterRecordNumber:"));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.sheets().size(), 0);
    }

    void movingTheShownRecord_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("number");  // for the Move Record sheet
        // The names of the whole catalog after the move.
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("expected");
        QTest::newRow("make this the first") << 2 << "makeThisTheFirstRecord:" << "" << "C A B D E"
                                             << "#1 C 5 of 5 selected";
        QTest::newRow("make this the last") << 1 << "makeThisTheLastRecord:" << "" << "A C D E B"
                                            << "#5 B 5 of 5 selected";
        // The typed number refers to the order before the move. B leaves place 2, so C and D each
        // move up one, and B lands behind D as #4, not #5.
        QTest::newRow("move after record 4") << 1 << "moveAfterRecordNumber:" << "4" << "A C D B E"
                                             << "#4 B 5 of 5 selected";
        // Moving towards the front shifts nothing ahead of the target: A stays #1 and D becomes
        // #2.
        QTest::newRow("move after record 1") << 3 << "moveAfterRecordNumber:" << "1" << "A D B C E"
                                             << "#2 D 5 of 5 selected";
    }
    void movingTheShownRecord()
    {
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(QString, number);
        QFETCH(QString, order);
        QFETCH(QString, expected);
        TestDriver driver;
        EditorWindowController *wc = open(fiveRecords());
        QVERIFY(wc);
        wc->session().showRecordAtIndex(start);
        // Only the rows for moving after a record carry a number; the other two commands run with
        // no sheet answer prepared.
        if (!number.isEmpty())
            answerNumberSheet(driver, number);
        QVERIFY(ActionRouter::sendAction(action, nullptr, wc->window()));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(catalogNames(wc).join(QLatin1Char(' ')), order);
        QCOMPARE(shown(wc), expected);
        // Reordering changes the datafile, whereas going from record to record in moving() must
        // leave it unedited.
        QVERIFY(wc->document()->isDocumentEdited());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void movingIsRefusedWithASubsetSelected()
    {
        TestDriver driver;
        DatafileSpec spec = fiveRecords();
        spec.records[0].selected = false;
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        applySelection(wc, spec);
        MenuItem first(QStringLiteral("Make This the First Record"), QStringLiteral("makeThisTheFirstRecord:"));
        MenuItem next(QStringLiteral("Go to Next Record"), QStringLiteral("goToNextRecord:"));
        // The menu items are given no window or target, only a title and an action, so the window
        // is shown before they are asked to validate.
        wc->showWindow();
        // With A deselected, four of five records are selected. Reordering is then refused, while
        // going to the next record stays available.
        QVERIFY(!first.validate());
        QVERIFY(next.validate());
    }

    void backAndForward()
    {
        TestDriver driver;
        EditorWindowController *wc = open(fiveRecords());
        QVERIFY(wc);
        MenuItem back(QStringLiteral("Back"), QStringLiteral("goBackOneRecord:"));
        MenuItem forward(QStringLiteral("Forward"), QStringLiteral("goForwardOneRecord:"));
        wc->showWindow();
        QVERIFY(!back.validate());
        QVERIFY(!forward.validate());
        // Opening the file shows the first record, and that already counts as an entry. With
        // nothing on either side of it, both commands are disabled.
        QCOMPARE(wc->session().viewedRecordList(), QStringList{recordId(1)});

        QVERIFY(send(wc, "goToNextRecord:"));
        QVERIFY(send(wc, "goToNextRecord:"));
        QVERIFY(back.validate());
        QVERIFY(send(wc, "goBackOneRecord:"));
        QCOMPARE(shown(wc), QStringLiteral("#2 B 5 of 5 selected"));
        QVERIFY(send(wc, "goBackOneRecord:"));
        QCOMPARE(shown(wc), QStringLiteral("#1 A 5 of 5 selected"));
        QVERIFY(!back.validate());
        QVERIFY(forward.validate());
        // Moving through the history adds no entry.
        QCOMPARE(wc->session().viewedRecordList(), (QStringList{recordId(1), recordId(2), recordId(3)}));
        QVERIFY(send(wc, "goForwardOneRecord:"));
        QCOMPARE(shown(wc), QStringLiteral("#2 B 5 of 5 selected"));
        // Returns to A, so that the entries for B and C both lie ahead when the next record is
        // shown.
        QVERIFY(send(wc, "goBackOneRecord:"));

        // Showing another record drops the forward entries.
        QVERIFY(send(wc, "goToLastRecord:"));
        // Going to E from the entry for A cuts off B and C and adds E after A, leaving the current
        // entry at index 1.
        QCOMPARE(wc->session().viewedRecordList(), (QStringList{recordId(1), recordId(5)}));
        QCOMPARE(wc->session().currentRecordInList(), 1);
        QVERIFY(!forward.validate());
    }

    void commandsOfOtherFoldersJoinTheWindow()
    {
        TestDriver driver;
        // Static, so the lambda below can count without a capture, and the counter still exists if
        // the installed action outlives this function.
        static int performed = 0;
        // Installed before the file is opened, so that the new window's controller is passed to it
        // and gains the action.
        EditorWindowController::addActionInstaller([](EditorWindowController *controller) {
            controller->addWindowAction(
                QStringLiteral("someOtherCommand:"), [](QObject *) { ++performed; },
                [controller](ValidatedItem &) { return !controller->session().nowSyncing(); });
        });
        EditorWindowController *wc = open(fiveRecords());
        QVERIFY(wc);
        QVERIFY(send(wc, "someOtherCommand:"));
        QCOMPARE(performed, 1);
        MenuItem item(QStringLiteral("Other"), QStringLiteral("someOtherCommand:"));
        wc->showWindow();
        QVERIFY(item.validate());
        // The same menu item changes its answer, which shows that the validation function is asked
        // again each time and its result is not kept.
        wc->setNowSyncing(true);
        QVERIFY(!item.validate());
    }

    void backAndForwardOverDeletedRecords_data()
    {
        QTest::addColumn<QString>("viewed");   // records shown in turn, by name
        QTest::addColumn<QString>("deleted");  // emptied and deleted when left behind
        QTest::addColumn<QString>("history");  // afterwards, with the current entry in brackets
        QTest::addColumn<QString>("back");     // what going back shows, step by step
        // Only the entry for B goes. D stays current, and its index moves from 3 to 2.
        QTest::newRow("an entry in the middle") << "ABCD" << "B" << "A C [D]" << "C A";
        // A's entry is the first, so the current index drops from 3 to 2. The two entries for B
        // stay apart because C lies between them.
        QTest::newRow("the first entry too") << "ABCB" << "A" << "B C [B]" << "C B";
        // Removing B from A B A C leaves A next to A. These merge into one entry, so the current
        // index falls by two, from 3 to 1, and going back takes a single step.
        QTest::newRow("entries that come together become one") << "ABAC" << "B" << "A [C]" << "A";
    }
    void backAndForwardOverDeletedRecords()
    {
        QFETCH(QString, viewed);
        QFETCH(QString, deleted);
        QFETCH(QString, history);
        QFETCH(QString, back);
        TestDriver driver;
        EditorWindowController *wc = open(fiveRecords());
        const auto indexOf = [](QChar name) { return qint64(name.unicode() - u'A'); };
        // The first letter is skipped because opening the file has already shown A. Nothing is
        // deleted yet, so the letters still map straight to indexes.
        for (QChar name : viewed.mid(1))
            wc->session().showRecordAtIndex(indexOf(name));
        // The record is emptied, and deleted the way an empty record left behind is.
        const RecordDataPtr gone = wc->session().recordAtIndex(indexOf(deleted.at(0)));
        // Emptying the fields is what lets the next call treat the record as empty. The pointer is
        // kept because its identifier is needed after the deletion.
        gone->setFields(plist::Dictionary::make());
        wc->session().deleteIfEmptyRecordAtIndex(indexOf(deleted.at(0)));
        QCOMPARE(wc->session().recordForIdentifier(gone->identifier()), nullptr);
        QStringList entries;
        // Turns the history into names with the current entry in brackets. An entry that still
        // points to a deleted record would appear as "?" and fail the comparison.
        for (qsizetype i = 0; i < wc->session().viewedRecordList().size(); ++i) {
            const RecordDataPtr r = wc->session().recordForIdentifier(wc->session().viewedRecordList().at(i));
            const QString name = r ? r->fields()->value(fieldId(1)).toString() : QStringLiteral("?");
            entries.append(i == wc->session().currentRecordInList() ? QLatin1Char('[') + name + QLatin1Char(']')
                                                                    : name);
        }
        QCOMPARE(entries.join(QLatin1Char(' ')), history);
        QStringList shownBack;
        MenuItem backItem(QStringLiteral("Back"), QStringLiteral("goBackOneRecord:"));
        wc->showWindow();
        // Validation ends the loop, so the test covers both the records shown on the way back and
        // the point at which Back is disabled.
        while (backItem.validate()) {
            QVERIFY(send(wc, "goBackOneRecord:"));
            shownBack.append(wc->session().shownRecord()->fields()->value(fieldId(1)).toString());
        }
        QCOMPARE(shownBack.join(QLatin1Char(' ')), back);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void historyRemovalTakesEveryEntry()
    {
        TestDriver driver;
        EditorWindowController *wc = open(fiveRecords());
        QVERIFY(wc);
        QVERIFY(send(wc, "goToNextRecord:"));
        QVERIFY(send(wc, "goToNextRecord:"));
        QVERIFY(send(wc, "goToFirstRecord:"));
        // Returning to A adds a second entry for it and leaves the first in place.
        QCOMPARE(wc->session().viewedRecordList(), (QStringList{recordId(1), recordId(2), recordId(3), recordId(1)}));
        wc->session().removeFromViewedRecordList({recordId(1)});
        // Both entries for record 1 go, one from each end of the list, and the current index moves
        // from 3 to 1, the last entry left.
        QCOMPARE(wc->session().viewedRecordList(), (QStringList{recordId(2), recordId(3)}));
        QCOMPARE(wc->session().currentRecordInList(), 1);
        // An entry whose record went without the deletion's notice leads to the first selected record.
        wc->session().showRecordAtIndex(3);
        // D has just been shown, so record 3 is the entry directly behind it. Removing record 3
        // from the records and the catalog by hand bypasses the history, so going back meets an
        // entry without a record and falls back to A.
        wc->document()->datafileRecords()->removeRecordForIdentifier(recordId(3));
        wc->session().catalog()->deleteIdentifier(recordId(3));
        QVERIFY(send(wc, "goBackOneRecord:"));
        QCOMPARE(shown(wc), QStringLiteral("#1 A 4 of 4 selected"));
    }
};

NORVANE_TEST_MAIN(TestNavigation)
#include "test_navigation.moc"
