// The Modify Fields sheet driven as a person works it: renaming, hiding,
// inserting, deleting and reordering fields, Highlight Empty Fields, the
// refusals of a datafile with a Sync ID, Cancel, and what OK does to the
// datafile. Also the field commands that work without the sheet.

#include "records_test_support.h"

#include "ModifyFieldsSheetController.h"
#include "ModifyFieldsTableModel.h"
#include "NotificationCenter.h"
#include "Sheets.h"
#include "sheet_controls_test_support.h"
#include "WriteQueue.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>

using namespace recordstest;

namespace {

// Gives null when the dialog's controller is of another class or there is none, because
// qobject_cast passes a null pointer through. The dialog is the one the driver hands to the
// answerSheet callback.
ModifyFieldsSheetController *sheetOf(QWidget *dialog)
{
    return qobject_cast<ModifyFieldsSheetController *>(WindowController::controllerForWidget(dialog));
}

// Reads the names from the table's model in row order, so it shows the sheet's working list. That
// list differs from what namesOf reads from the datafile until OK is clicked.
QStringList namesIn(ModifyFieldsSheetController *sheet)
{
    QStringList names;
    QAbstractItemModel *model = sheet->fieldTableView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, ModifyFieldsTableModel::FieldsColumn).data().toString());
    return names;
}

// Reads the names from the datafile's own field array. The order of the array is the order of the
// fields, so one comparison checks both the set of fields and a reorder.
QStringList namesOf(const plist::ArrayPtr &fields)
{
    QStringList names;
    for (const plist::Value &v : fields->items())
        names.append(v.toDictionary()->value(QStringLiteral("Name")).toString());
    return names;
}

// Gives the row numbers as text, so that they compare directly with a QStringList. A row counts
// only when it is selected across all its columns.
QStringList selectedRowsOf(QTableView *view)
{
    QStringList rows;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        rows.append(QString::number(index.row()));
    // The selection model promises no order. The sort is by text, which agrees with number order
    // for rows 0 to 9; the largest table in these tests has five rows.
    rows.sort();
    return rows;
}

// Sends a real mouse click to the middle of the name cell. The rectangle is in viewport
// coordinates, so the click must go to the viewport and not to the view. The click both selects
// the row and opens its name for editing, which is why typeName can follow at once. Control adds a
// row to the selection and Shift extends it.
void clickRow(QTableView *view, int row, Qt::KeyboardModifiers modifiers = {})
{
    const QRect rect = view->visualRect(view->model()->index(row, ModifyFieldsTableModel::FieldsColumn));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
}

void clickShowCheckBox(QTableView *view, int row)
{
    sheettest::clickCheckBox(view, row, ModifyFieldsTableModel::ShowColumn);
}

// The name being edited: the whole text selected, ready to be typed over.
QLineEdit *nameEditor(QTableView *view)
{
    // The view keeps an open editor under its index, so indexWidget finds it at the current index.
    // With no editing under way, or an editor of another kind, the result is null.
    return qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
}

// Needs a name already in editing, after clickRow or the insert button. A failed check here
// returns from this function only: the failure is recorded, but the calling test goes on.
void typeName(QTableView *view, const QString &name)
{
    QLineEdit *editor = nameEditor(view);
    QVERIFY2(editor, "a name is in editing");
    // Without the full selection the keys would be added to the old name instead of replacing it:
    // "Alpha" typed into "A" could end as "AAlpha".
    QCOMPARE(editor->selectedText(), editor->text());
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegates commit an edit ended with Return through a queued call. Handling the
    // queue here makes the new name readable in the model when the caller looks.
    QCoreApplication::processEvents();
}

// Drops the rows as a drag from the table ends: above the target row, or past the rows.
bool dropRows(QTableView *view, const QList<int> &rows, int target)
{
    QModelIndexList indexes;
    for (int row : rows)
        indexes.append(view->model()->index(row, ModifyFieldsTableModel::FieldsColumn));
    // The caller owns what mimeData returns, and the drop event only borrows the pointer, so the
    // data must live until the event is delivered. Asking the model for it gives the drop the same
    // content as a real drag of these rows.
    std::unique_ptr<QMimeData> data(view->model()->mimeData(indexes));
    QPoint at;
    if (target < view->model()->rowCount()) {
        const QRect rect = view->visualRect(view->model()->index(target, ModifyFieldsTableModel::FieldsColumn));
        // One pixel below the top edge lies in the narrow strip that Qt's item views read as above
        // the row. The middle of the row would mean a drop onto it.
        at = QPoint(rect.center().x(), rect.top() + 1);
    } else {
        at = QPoint(view->viewport()->width() / 2, view->viewport()->height() - 2);
    }
    QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The application delivers drops only during a drag of the window system,
    // which a headless test has none of: the table gets the drop as it would.
    struct Access : QAbstractItemView {
        using QAbstractItemView::dropEvent;
    };
    // dropEvent is protected, and the using declaration in Access makes its name reachable. The
    // pointer still has the type of a QAbstractItemView member, so it can be applied to the table
    // although that is no Access object. The call stays virtual, so an override in the table's own
    // class is the one that runs.
    const auto deliver = &Access::dropEvent;
    (view->*deliver)(&drop);
    // A new QDropEvent starts out ignored, so true means that the table really took the drop. The
    // Sync ID test relies on getting false here.
    return drop.isAccepted();
}

// Record 1 fills A, B and D; record 2 fills only A. C is therefore empty everywhere, while B and D
// are empty only when record 1 is left out. fieldId(1) to fieldId(4) stand for A to D in this
// order.
DatafileSpec fourFields()
{
    DatafileSpec spec;
    spec.fieldNames = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    spec.records.append(RecordSpec{{"a1", "b1", "", "d1"}, QStringLiteral("one")});
    spec.records.append(RecordSpec{{"a2", "", "", ""}, QStringLiteral("two")});
    return spec;
}

}  // namespace

// The sheet tests share one order. Answers for the sheet and its alerts are given to the driver
// first, then perform sends the command, the callback works the open sheet, and waitForIdle lets
// everything finish before the datafile is compared. A QVERIFY that fails inside a callback leaves
// only the callback, not the test.
class TestModifyFields : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("fields")};

    EditorWindowController *open(const DatafileSpec &spec, QString *path = nullptr) { return m_files.open(spec, path); }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    // Qt Test runs this after each test and after each data row. The test's own driver is gone by
    // then, so closing the documents gets a new one, and no window is left for the next row.
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void renameHideInsertDeleteAndReorder()
    {
        TestDriver driver;
        QString path;
        EditorWindowController *wc = open(fourFields(), &path);
        QVERIFY(wc);
        // Moves the clock past the time after opening in which the window does not save yet. The
        // saveDocument call near the end depends on it.
        driver.advanceClock(1.1);
        // Counts the notifications of this document alone. The count is expected to be 1 at the
        // end: renaming, hiding, inserting, deleting and reordering reach the datafile as a single
        // change on OK.
        int formatChanges = 0;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(
            &context, QStringLiteral("DatafileFieldFormatChangedNotification"), wc->document(),
            [&formatChanges](const Notification &) { ++formatChanges; });

        // Has to be set before the sheet opens, because the question comes up while the callback
        // is still running, inside the click on the delete button.
        driver.answerAlertButton(QStringLiteral("Delete"), QStringLiteral("Are you sure you want to delete the field(s)?"));
        // The lambda captures the test's locals by reference and runs later, while the command is
        // handled. Those locals must stay in scope until waitForIdle has returned.
        driver.answerSheet([&](QWidget *dialog) {
            ModifyFieldsSheetController *sheet = sheetOf(dialog);
            QVERIFY(sheet);
            QTableView *table = sheet->fieldTableView();
            QCOMPARE(namesIn(sheet), (QStringList{"A", "B", "C", "D"}));
            // A fresh sheet has no selection, so there is nothing to delete. Inserting needs none,
            // and its button is enabled from the start.
            QCOMPARE(selectedRowsOf(table), QStringList());
            QVERIFY(!sheet->deleteFieldButton()->isEnabled());
            QVERIFY(sheet->insertFieldButton()->isEnabled());
            QVERIFY(sheet->highlightEmptyFIeldsButton()->isEnabled());
            QCOMPARE(sheet->syncIDwarning()->text(), QString());

            // Rename.
            clickRow(table, 0);
            QVERIFY(sheet->deleteFieldButton()->isEnabled());
            typeName(table, QStringLiteral("Alpha"));
            // Hide.
            clickShowCheckBox(table, 1);
            QCOMPARE(table->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            // Insert after the selected row.
            clickRow(table, 1);
            // Row 1 is selected, so the new field becomes row 2. It is selected and already in
            // editing, which lets typeName follow without another click.
            sheet->insertFieldButton()->click();
            QCOMPARE(namesIn(sheet), (QStringList{"Alpha", "B", "New Field", "C", "D"}));
            QCOMPARE(selectedRowsOf(table), QStringList{"2"});
            typeName(table, QStringLiteral("Inserted"));
            // Delete.
            clickRow(table, 4);
            // D was row 3 and has moved to row 4 through the insertion. After the deletion nothing
            // is selected, so the button goes off again.
            sheet->deleteFieldButton()->click();
            QCOMPARE(namesIn(sheet), (QStringList{"Alpha", "B", "Inserted", "C"}));
            QCOMPARE(selectedRowsOf(table), QStringList());
            QVERIFY(!sheet->deleteFieldButton()->isEnabled());
            // Reorder: the last field dragged above the first.
            QVERIFY(dropRows(table, {3}, 0));
            // Row 3 held C after D was deleted. C moves to the front and the other three keep
            // their order among themselves.
            QCOMPARE(namesIn(sheet), (QStringList{"C", "Alpha", "B", "Inserted"}));
            // Nothing reached the datafile yet.
            QCOMPARE(namesOf(wc->settings()->fields()), (QStringList{"A", "B", "C", "D"}));
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("modifyFields:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.unexpected(), QStringList());
        // One alert in all: the question was asked at the deletion, and OK does not ask again.
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(driver.alerts().first().informative,
                 QStringLiteral("Warning: Deleting a field will result in the loss of any data contained in that field."));
        QCOMPARE(driver.alerts().first().buttons, (QStringList{"Delete", "Cancel"}));
        QVERIFY(!driver.alerts().first().sheet);

        const plist::ArrayPtr fields = wc->settings()->fields();
        QCOMPARE(namesOf(fields), (QStringList{"C", "Alpha", "B", "Inserted"}));
        // Identifiers follow a field through a move and a rename. C sits first but keeps
        // fieldId(3), and Alpha keeps the fieldId(1) it had as A. Record values are stored under
        // these identifiers, so they stay with their field.
        QCOMPARE(fields->at(0).toDictionary()->value("Identifier").toString(), fieldId(3));
        QCOMPARE(fields->at(1).toDictionary()->value("Identifier").toString(), fieldId(1));
        QCOMPARE(fields->at(2).toDictionary()->value("Show").boolReading(), std::optional<bool>(false));
        const plist::DictionaryPtr inserted = fields->at(3).toDictionary();
        // The inserted field got an identifier of its own, 36 characters long, and a width of 150.
        // Its Show box was not touched, so no Show entry is written, whereas the hidden B has an
        // explicit false.
        QCOMPARE(inserted->value("Identifier").toString().size(), 36);
        QCOMPARE(inserted->value("Width").toReal(), 150.0);
        QVERIFY(!inserted->contains("Show"));
        QCOMPARE(formatChanges, 1);
        // The flag is set while a deletion in the sheet is pending. OK has carried the deletion
        // out, so it is down again.
        QVERIFY(!wc->session().fieldsDeleted());
        QVERIFY(wc->document()->isDocumentEdited());
        // The deleted field's values are gone from every record.
        QVERIFY(!wc->session().recordForIdentifier(recordId(1))->fields()->contains(fieldId(4)));
        QCOMPARE(valueOf(wc->session().recordForIdentifier(recordId(1)), fieldId(1)), QStringLiteral("a1"));

        wc->document()->saveDocument(nullptr);
        // Save gives the window back at once; the file is read once it is written.
        QVERIFY(WriteQueue::waitForAll(10000));
        // The expression runs in Python on the saved datafile d. It returns the field names in
        // stored order and the sorted keys of the first record's values, so the check does not
        // lean on the program's own reader.
        const QJsonDocument json = readWithPython(
            path, QStringLiteral("[[f['Name'] for f in d['Settings']['Fields']], sorted(d['Records']['%1']['Fields'])]")
                      .arg(recordId(1)));
        QCOMPARE(json.array().at(0).toArray().toVariantList(), (QVariantList{"C", "Alpha", "B", "Inserted"}));
        // Two keys are left in record 1: A and B. C was empty there and has no entry, D went with
        // its field, and the inserted field has no value yet.
        QCOMPARE(json.array().at(1).toArray().toVariantList(), (QVariantList{fieldId(1), fieldId(2)}));
    }

    // The new field goes to the row after the selected one. With -1 for no selection the same sum
    // holds: -1 + 1 gives row 0, 2 + 1 gives row 3, and 3 + 1 gives row 4, the end.
    void insertPosition_data()
    {
        QTest::addColumn<int>("selected");  // -1: none
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("row");
        QTest::newRow("nothing selected: first") << -1 << QStringList{"New Field", "A", "B", "C", "D"} << 0;
        QTest::newRow("row 2 selected: row 3") << 2 << QStringList{"A", "B", "C", "New Field", "D"} << 3;
        QTest::newRow("the last selected: at the end") << 3 << QStringList{"A", "B", "C", "D", "New Field"} << 4;
    }
    void insertPosition()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, names);
        QFETCH(int, row);
        TestDriver driver;
        EditorWindowController *wc = open(fourFields());
        QVERIFY(wc);
        driver.answerSheet([&](QWidget *dialog) {
            ModifyFieldsSheetController *sheet = sheetOf(dialog);
            QTableView *table = sheet->fieldTableView();
            if (selected >= 0)
                clickRow(table, selected);
            sheet->insertFieldButton()->click();
            QCOMPARE(namesIn(sheet), names);
            QCOMPARE(selectedRowsOf(table), QStringList{QString::number(row)});
            QCOMPARE(table->currentIndex().row(), row);
            // Typing replaces the proposed name.
            typeName(table, QStringLiteral("Typed"));
            // QFETCH made a local copy, and the callback changes it by reference. The comparison
            // after the sheet has closed therefore expects "Typed" and not "New Field".
            names[row] = QStringLiteral("Typed");
            QCOMPARE(namesIn(sheet), names);
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("modifyFields:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(namesOf(wc->settings()->fields()), names);
    }

    // With a Sync ID the set of fields stays: only names and Show change.
    void aSyncIDKeepsTheSetOfFields()
    {
        TestDriver driver;
        DatafileSpec spec = fourFields();
        // The entry goes into the specification before the datafile is opened, so the sheet finds
        // the Sync ID from its first moment.
        spec.settings->insert(QStringLiteral("SyncID"), plist::Value(QStringLiteral("5C1D0000-0000-4000-A000-1")));
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        driver.answerSheet([&](QWidget *dialog) {
            ModifyFieldsSheetController *sheet = sheetOf(dialog);
            QTableView *table = sheet->fieldTableView();
            QVERIFY(!sheet->insertFieldButton()->isEnabled());
            QCOMPARE(sheet->syncIDwarning()->text(),
                     QStringLiteral("This datafile has a Sync ID, so fields cannot be inserted or deleted."));
            clickRow(table, 1);
            // A selected row alone would switch the button on, as in a datafile without a Sync ID.
            // Here it must stay off, while the click still opens the name for renaming.
            QVERIFY(!sheet->deleteFieldButton()->isEnabled());
            typeName(table, QStringLiteral("Bee"));
            clickShowCheckBox(table, 2);
            // The refused actions change nothing, and no drop is taken.
            sheet->insertField();
            // Called directly, like insertField before it, because click() on a disabled button
            // does nothing and would never reach the method's own refusal.
            sheet->deleteField();
            QVERIFY(!dropRows(table, {3}, 0));
            sheet->highlightEmptyFIeldsButton()->click();
            // C, at row 2, has no value in either record, so it is the one field picked.
            // Highlighting only selects rows, so it still works under a Sync ID, but it does not
            // bring the delete button back.
            QCOMPARE(selectedRowsOf(table), QStringList{"2"});
            QVERIFY(!sheet->deleteFieldButton()->isEnabled());
            QVERIFY(!sheet->syncIDwarning()->text().isEmpty());
            QCOMPARE(namesIn(sheet), (QStringList{"A", "Bee", "C", "D"}));
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("modifyFields:")));
        QVERIFY(driver.waitForIdle());
        // The refused deletion does not even ask its question.
        QCOMPARE(driver.alertMessages(), QStringList());
        const plist::ArrayPtr fields = wc->settings()->fields();
        QCOMPARE(namesOf(fields), (QStringList{"A", "Bee", "C", "D"}));
        QCOMPARE(fields->at(2).toDictionary()->value("Show").boolReading(), std::optional<bool>(false));
    }

    // Emptiness is judged on the selected records alone. With "01" record 1 is left out, so B and
    // D count as empty although it holds b1 and d1. The button works once and goes off; opening
    // the sheet again switches it on.
    void highlightEmptyFieldsWorksOncePerOpening()
    {
        TestDriver driver;
        DatafileSpec spec = fourFields();
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        // Only the first record is selected: B and D are filled there, C nowhere.
        selectOnly(wc, QStringLiteral("01"));  // the second record: only A is filled
        driver.answerAlertButton(QStringLiteral("Delete"));
        driver.answerSheet([&](QWidget *dialog) {
            ModifyFieldsSheetController *sheet = sheetOf(dialog);
            QTableView *table = sheet->fieldTableView();
            // A field inserted first moves every row down: the rows are found by field.
            sheet->insertFieldButton()->click();
            typeName(table, QStringLiteral("Fresh"));
            sheet->highlightEmptyFIeldsButton()->click();
            // With Fresh at row 0, A is row 1 and B, C and D are rows 2 to 4. Fresh itself is not
            // picked, although no record has a value for it.
            QCOMPARE(selectedRowsOf(table), (QStringList{"2", "3", "4"}));
            QVERIFY(sheet->deleteFieldButton()->isEnabled());
            sheet->deleteFieldButton()->click();
            QCOMPARE(namesIn(sheet), (QStringList{"Fresh", "A"}));
            QVERIFY(!sheet->highlightEmptyFIeldsButton()->isEnabled());
            // The method is called directly because the disabled button would swallow a click. It
            // must leave the empty selection as it is.
            sheet->highlightEmptyFIelds();
            QCOMPARE(selectedRowsOf(table), QStringList());
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("modifyFields:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(namesOf(wc->settings()->fields()), (QStringList{"Fresh", "A"}));
        // Values of the deleted fields left the records, selected or not.
        QCOMPARE(wc->session().recordForIdentifier(recordId(1))->fields()->keys(), QStringList{fieldId(1)});

        // Opened again, the button works again.
        driver.answerSheet([&](QWidget *dialog) {
            ModifyFieldsSheetController *sheet = sheetOf(dialog);
            QVERIFY(sheet->highlightEmptyFIeldsButton()->isEnabled());
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("modifyFields:")));
        QVERIFY(driver.waitForIdle());
    }

    void cancelLeavesTheFieldListAlone()
    {
        TestDriver driver;
        EditorWindowController *wc = open(fourFields());
        QVERIFY(wc);
        // A deep copy is needed: a second pointer to the same array would change along with it,
        // and the comparison after Cancel could then never fail.
        const plist::ArrayPtr before = wc->settings()->fields()->deepCopy();
        driver.answerAlertButton(QStringLiteral("Delete"));
        driver.answerSheet([&](QWidget *dialog) {
            ModifyFieldsSheetController *sheet = sheetOf(dialog);
            QTableView *table = sheet->fieldTableView();
            clickRow(table, 0);
            typeName(table, QStringLiteral("Renamed"));
            clickShowCheckBox(table, 1);
            clickRow(table, 3);
            sheet->deleteFieldButton()->click();
            // The flag goes up as soon as the deletion is confirmed in the sheet, before OK.
            // Cancel has to take it down again, which is checked below.
            QVERIFY(wc->session().fieldsDeleted());
            sheet->cancelButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("modifyFields:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(*wc->settings()->fields(), *before);
        QVERIFY(!wc->session().fieldsDeleted());
        // Deleting in the sheet leaves the records alone until OK, so after Cancel the value of D
        // is still there.
        QCOMPARE(valueOf(wc->session().recordForIdentifier(recordId(1)), fieldId(4)), QStringLiteral("d1"));
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    // Answering the question with Cancel keeps the row and does not raise the deleted flag. The
    // sheet stays open, and its OK then applies an unchanged list.
    void theDeleteQuestionCancelled()
    {
        TestDriver driver;
        EditorWindowController *wc = open(fourFields());
        driver.answerAlertButton(QStringLiteral("Cancel"));
        driver.answerSheet([&](QWidget *dialog) {
            ModifyFieldsSheetController *sheet = sheetOf(dialog);
            clickRow(sheet->fieldTableView(), 2);
            sheet->deleteFieldButton()->click();
            QCOMPARE(namesIn(sheet), (QStringList{"A", "B", "C", "D"}));
            QVERIFY(!wc->session().fieldsDeleted());
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("modifyFields:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(namesOf(wc->settings()->fields()), (QStringList{"A", "B", "C", "D"}));
    }

    void deletingTheAutoAddFieldSwitchesAutoAddOff()
    {
        TestDriver driver;
        DatafileSpec spec = fourFields();
        // The setting names its field by identifier, here B at row 1. Once B is deleted the
        // identifier would point to nothing, so it is expected to read as empty.
        spec.settings->insert(QStringLiteral("AutoAddContentFieldID"), plist::Value(fieldId(2)));
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        driver.answerAlertButton(QStringLiteral("Delete"));
        driver.answerSheet([&](QWidget *dialog) {
            ModifyFieldsSheetController *sheet = sheetOf(dialog);
            clickRow(sheet->fieldTableView(), 1);
            // Control adds row 3 to row 1 instead of replacing it, so one deletion with one
            // question takes both B and D.
            clickRow(sheet->fieldTableView(), 3, Qt::ControlModifier);
            QCOMPARE(selectedRowsOf(sheet->fieldTableView()), (QStringList{"1", "3"}));
            sheet->deleteFieldButton()->click();
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("modifyFields:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(namesOf(wc->settings()->fields()), (QStringList{"A", "C"}));
        QCOMPARE(wc->settings()->autoAddContentFieldID(), QString());
    }

    // Without fields the Basic view has nothing to list, so both the stored mode and the table on
    // screen change to List.
    void deletingEveryFieldInBasicViewShowsTheList()
    {
        TestDriver driver;
        EditorWindowController *wc = open(fourFields());
        QVERIFY(wc);
        QCOMPARE(wc->settings()->mode(), QStringLiteral("Basic"));
        driver.answerAlertButton(QStringLiteral("Delete"));
        driver.answerSheet([&](QWidget *dialog) {
            ModifyFieldsSheetController *sheet = sheetOf(dialog);
            QTableView *table = sheet->fieldTableView();
            clickRow(table, 0);
            // Shift extends the selection from row 0, clicked just before, to row 3: all four
            // fields.
            clickRow(table, 3, Qt::ShiftModifier);
            sheet->deleteFieldButton()->click();
            QCOMPARE(namesIn(sheet), QStringList());
            QVERIFY(!sheet->highlightEmptyFIeldsButton()->isEnabled());
            sheet->okayButton()->click();
        });
        QVERIFY(perform(wc, QStringLiteral("modifyFields:")));
        QVERIFY(driver.waitForIdle());
        // An empty array is expected, not a missing one. The records lose their field values in
        // the same way but keep their text.
        QCOMPARE(*wc->settings()->fields(), plist::Array());
        QCOMPARE(wc->settings()->mode(), QStringLiteral("List"));
        QCOMPARE(wc->editorTableController()->currentTableViewName(), QStringLiteral("List"));
        QCOMPARE(*wc->session().recordForIdentifier(recordId(1))->fields(), plist::Dictionary());
        QCOMPARE(wc->session().recordForIdentifier(recordId(1))->textString(), QStringLiteral("one"));
    }

    // The command is refused twice over: perform finds it unavailable, and a direct call opens no
    // sheet. One beep is heard in all.
    void refusedInACloneWindow()
    {
        TestDriver driver;
        EditorWindowController *main = open(fourFields());
        QVERIFY(main);
        EditorWindowController *clone = openClone(main);
        QVERIFY(!perform(clone, QStringLiteral("modifyFields:")));
        EditorWindowFieldsController::modifyFields(clone);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.sheets().size(), 0);
        QCOMPARE(driver.beeps(), 1);
    }

    // ---- without the sheet

    void addingAFieldWithoutTheSheet_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<bool>("append");
        QTest::addColumn<int>("position");
        QTest::newRow("first into a datafile without fields") << 0 << false << 0;
        QTest::newRow("appended to a datafile without fields") << 0 << true << 0;
        QTest::newRow("first") << 3 << false << 0;
        QTest::newRow("appended") << 3 << true << 3;
        QTest::newRow("appended after more than 500 fields") << 520 << true << 520;
    }
    void addingAFieldWithoutTheSheet()
    {
        QFETCH(int, existing);
        QFETCH(bool, append);
        QFETCH(int, position);
        TestDriver driver;
        DatafileSpec spec;
        for (int i = 0; i < existing; ++i)
            spec.fieldNames.append(QStringLiteral("F%1").arg(i));
        spec.records.append(RecordSpec{{}, QStringLiteral("text")});
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        // Removes the Fields entry altogether, which is not the same as an empty array: the
        // command has to create the array before it can add to it.
        if (existing == 0)
            wc->settings()->mutableDictionary()->remove(QStringLiteral("Fields"));
        // Both commands return the identifier of the new field. appendNewFieldWithName puts it
        // last, at the index equal to the old count, and addNewFieldWithName puts it first, at
        // index 0.
        const QString identifier = append ? EditorWindowFieldsController::appendNewFieldWithName(wc, QStringLiteral("New"))
                                          : EditorWindowFieldsController::addNewFieldWithName(wc, QStringLiteral("New"));
        const plist::ArrayPtr fields = wc->settings()->fields();
        QCOMPARE(fields->size(), existing + 1);
        const plist::DictionaryPtr added = fields->at(position).toDictionary();
        QCOMPARE(added->value("Identifier").toString(), identifier);
        QCOMPARE(added->value("Name").toString(), QStringLiteral("New"));
        QCOMPARE(added->value("Width").toReal(), 150.0);
        // These two commands leave the document's edited mark as it was, unlike OK in the sheet.
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    // The selection has one flag per record. "101" takes the records holding b and a. "010" takes
    // the one that has text but empty fields, and text does not count as field content.
    void datafileHasFieldContent_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("fields");
        QTest::addColumn<bool>("content");
        QTest::newRow("a selected record with a value") << "101" << true << true;
        QTest::newRow("only empty records selected") << "010" << true << false;
        QTest::newRow("no field definitions") << "111" << false << false;
    }
    void datafileHasFieldContent()
    {
        QFETCH(QString, selection);
        QFETCH(bool, fields);
        QFETCH(bool, content);
        TestDriver driver;
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("A"), QStringLiteral("B")};
        spec.records.append(RecordSpec{{"", "b"}, QString()});
        spec.records.append(RecordSpec{{"", ""}, QStringLiteral("text only")});
        spec.records.append(RecordSpec{{"a", ""}, QString()});
        // Without field definitions the answer is false even with every record selected.
        if (!fields)
            spec.fieldNames.clear();
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        selectOnly(wc, selection);
        QCOMPARE(EditorWindowFieldsController::datafileHasFieldContent(wc), content);
    }
};

NORVANE_TEST_MAIN(TestModifyFields)
#include "test_modify_fields.moc"
