// The Basic-view field table as a person uses it: the rows of the shown record,
// clicking a cell, typing and pasting into it, moving between fields with the
// keyboard, and the cases where typing is refused.

#include "test_fieldtable_support.h"

#include "FieldEditor.h"
#include "QKStringMeasuringCategories.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"
#include "platform/widgets/TextViewSupport.h"

#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>

using namespace tabletest;

// Drives the table with synthetic mouse and key events, then compares the places where a value can
// be: the field editor, the table cell, the record and the document's edited flag. Typing marks
// the record and the document at once, but the text reaches the record only when the cell's
// editing ends, through a key, a click on another cell, a focus change, a change of record or
// endEditing. Rows, field indexes and currentField count from zero in the same order, so with the
// people datafile row 0 is Name, row 1 City and row 2 Phone. Each datafile is opened through
// openPeople and closed in cleanup.
class TestFieldTable : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The static counter gives each call a file name of its own (people1.nv3, people2.nv3 and so
    // on). Qt Test runs the functions and data rows on one object, so they share m_dir, and a
    // fixed name would make a later row overwrite the file of an earlier one.
    EditorWindowController *openPeople(TestDriver &driver, Datafile spec = people())
    {
        Q_UNUSED(driver);
        static int n = 0;
        return open(write(m_dir.filePath(QStringLiteral("people%1.nv3").arg(++n)), spec));
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test function, so the registration is in place
    // before openPeople opens a datafile.
    void initTestCase() { registerEditor(); }
    // Runs after each test function and each data row, also when a check failed and returned
    // early. The test's own driver is a local that is gone by then, so closing the documents needs
    // a new one. The default is removed here because clicksStartEditing writes it, and a value
    // left behind would reach the tests after it.
    void cleanup()
    {
        TestDriver driver;
        closeAll(driver);
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("GeneralHighlightFieldText"));
    }

    void showsOneRowPerFieldOfTheShownRecord()
    {
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *table = tc->basicTableView();
        // A Qt widget counts as visible only when its parents are shown too, so this also checks
        // that a newly opened window starts with the Basic table on screen.
        QVERIFY(table->isVisible());
        QCOMPARE(table->model()->rowCount(), 3);
        // The field hidden from List view keeps its Basic row.
        const QStringList names{cell(table, 0, 0), cell(table, 1, 0), cell(table, 2, 0)};
        QCOMPARE(names, (QStringList{"Name", "City", "Phone"}));
        const QStringList values{cell(table, 0, 1), cell(table, 1, 1), cell(table, 2, 1)};
        QCOMPARE(values, (QStringList{"Ann Archer", "Oslo", "555-0101"}));
        // The name column is as wide as the widest name in the field font, plus 8.
        const QFont font = wc->settings()->fieldsFont();
        // The expected width is built the way the column must be sized: each name is measured in
        // the font from the settings, cut to a whole number, and the largest is kept. If the
        // widest name measures 31, the column must be 39.
        int widest = 0;
        for (const QString &name : names)
            widest = std::max(widest, int(QKStringMeasuringCategories::widthOfStringWithFont(name, font)));
        QCOMPARE(table->columnWidth(0), widest + 8);

        // Another record shows its values; a missing value is an empty cell.
        wc->session().showRecordAtIndex(1);
        QCOMPARE(cell(table, 0, 1), QStringLiteral("Bob Baker"));
        // A null QString equals an empty one in Qt, so this accepts either form for the value the
        // second record lacks.
        QCOMPARE(cell(table, 2, 1), QString());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The empty edge of the table: one record with text but no fields. With no name to measure the
    // widest is 0, so the name column keeps just the 8 that is added to it.
    void aDatafileWithoutFieldsHasNoRows()
    {
        TestDriver driver;
        Datafile spec;
        spec.records = {{{}, QStringLiteral("only text")}};
        EditorWindowController *wc = openPeople(driver, spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        QCOMPARE(tc->basicTableView()->model()->rowCount(), 0);
        QCOMPARE(tc->basicTableView()->columnWidth(0), 8);
        // A selection change in Basic view starts nothing.
        tc->changeMode(EditorTableController::BasicMode);
        // The handler is called directly, as there is no row here that a click could select. It
        // has to cope with an empty selection and neither open an editor nor mark the document.
        tc->tableViewSelectionDidChange(tc->basicTableView());
        QVERIFY(!tc->isEditing());
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    void typingMarksTheRecordAndTabStoresTheValue()
    {
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *table = tc->basicTableView();
        // Holds on to the record shown at the start, so the later checks read this record itself
        // and do not depend on what the table or the editor displays.
        const RecordDataPtr ann = wc->session().shownRecord();
        const plist::Date before = ann->modifiedDate();
        QVERIFY(!wc->document()->isDocumentEdited());

        clickCell(table, 1, 1);
        FieldEditor *editor = tc->fieldEditor();
        QVERIFY(tc->isEditing());
        QVERIFY(editor->isVisible() && editor->hasFocus());
        QCOMPARE(editor->string(), QStringLiteral("Oslo"));
        QCOMPARE(tc->currentField(), quint64(1));
        // Only looking at a cell changes nothing.
        QCOMPARE(ann->modifiedDate(), before);
        QVERIFY(!wc->document()->isDocumentEdited());

        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral("!"));
        // The modification date, the sync flag and both dirty flags change with the first typed
        // character, before anything is stored. Code that waited for the value to be stored would
        // leave a cell in the middle of typing looking unedited.
        QCOMPARE_NE(ann->modifiedDate(), before);
        QVERIFY(ann->needsSync());
        QVERIFY(wc->session().shownRecordDirty());
        QVERIFY(wc->document()->isDocumentEdited());
        // The record gets the value when the cell's editing ends.
        QCOMPARE(fieldValue(ann, 1), QStringLiteral("Oslo"));

        // Tab does two things in order: it stores "Oslo!" in row 1, then opens row 2. The same
        // editor pointer is read afterwards, so the controller has to keep one editor and refill
        // it; an editor built anew for each cell would leave this pointer behind with the old
        // text.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(fieldValue(ann, 1), QStringLiteral("Oslo!"));
        QCOMPARE(cell(table, 1, 1), QStringLiteral("Oslo!"));
        // The next field is in editing with its text selected.
        QCOMPARE(tc->currentField(), quint64(2));
        QCOMPARE(table->selectedRow(), 2);
        QVERIFY(tc->isEditing());
        QCOMPARE(editor->string(), QStringLiteral("555-0101"));
        QCOMPARE(selectedText(editor), QStringLiteral("555-0101"));
        QCOMPARE(wc->session().lastHitField(), quint64(2));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Marking the document must not be a one-time act per editing session. The cell stays open
    // across the cleared change count, so an editor that reported only its first change would
    // leave the second character unmarked.
    void typingAfterASaveCountsAgain()
    {
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        clickCell(tc->basicTableView(), 0, 1);
        FieldEditor *editor = tc->fieldEditor();
        QTest::keyClicks(editor, QStringLiteral("a"));
        QVERIFY(wc->document()->isDocumentEdited());
        // A save in the middle of the cell's editing, then more typing in the same cell.
        wc->document()->updateChangeCount(Document::ChangeType::Cleared);
        QVERIFY(!wc->document()->isDocumentEdited());
        QTest::keyClicks(editor, QStringLiteral("b"));
        QVERIFY(wc->document()->isDocumentEdited());
    }

    // Each row gives the pasted text, the whole string expected after it and the caret position.
    // The caret must end up behind the pasted text, so it equals the length of the result: "Oslo"
    // (4) plus a space and "north" (6) gives 10.
    void typedTextIsCleaned_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caret");
        // Pasted after "Oslo" with the caret at the end.
        QTest::newRow("tab") << QStringLiteral("\tnorth") << QStringLiteral("Oslo north") << 10;
        QTest::newRow("tab and line feed") << QStringLiteral("x\ty\nz") << QStringLiteral("Oslox y z") << 9;
        // Replacement goes character by character, so a carriage return and line feed pair becomes
        // two spaces and not one: 4 + 1 + 2 + 1 = 8.
        QTest::newRow("carriage return and line feed") << QStringLiteral("a\r\nb") << QStringLiteral("Osloa  b")
                                                       << 8;
        QTest::newRow("line and paragraph separators")
            << (QStringLiteral("p") + QChar(0x2028) + QStringLiteral("q") + QChar(0x2029) + QStringLiteral("r"))
            << QStringLiteral("Oslop q r") << 9;
        QTest::newRow("no-break space stays") << QString(QChar(0x00A0)) << (QStringLiteral("Oslo") + QChar(0x00A0))
                                              << 5;
        // The length 3 is passed because fromUtf16 otherwise stops at the first zero, which here
        // would give an empty string. NUL is removed rather than replaced, so only "x" is added
        // and the caret stands at 5.
        QTest::newRow("NUL goes") << QString::fromUtf16(u"\u0000x\u0000", 3) << QStringLiteral("Oslox") << 5;
        QTest::newRow("other control characters no datafile holds become spaces")
            << QString::fromUtf16(u"a\u000cb\u001b") << QStringLiteral("Osloa b ") << 8;
    }

    void typedTextIsCleaned()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(int, caret);
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        const RecordDataPtr ann = wc->session().shownRecord();
        clickCell(tc->basicTableView(), 1, 1);
        FieldEditor *editor = tc->fieldEditor();
        QTest::keyClick(editor, Qt::Key_End);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->string(), shown);
        QCOMPARE(editor->textCursor().position(), caret);
        // A line feed or paragraph separator let into a QTextDocument starts a new block. One
        // block means the breaks are gone from the document itself and not only from the string
        // read out of it.
        QCOMPARE(editor->document()->blockCount(), 1);
        // Return ends this cell's editing and so stores its text. The check after it makes sure
        // the record gets the cleaned string and not the one on the clipboard.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(fieldValue(ann, 1), shown);
    }

    void cleaningKeepsTheSelection()
    {
        // Text that reaches the editor by another way than pasting is cleaned too.
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        clickCell(tc->basicTableView(), 0, 1);
        FieldEditor *editor = tc->fieldEditor();
        // textCursor returns a copy, so moving it has no effect on the editor until setTextCursor
        // hands it back.
        QTextCursor c = editor->textCursor();
        c.setPosition(3);
        editor->setTextCursor(c);
        // insertPlainText goes past the paste path, so the cleaning has to react to the document's
        // change. Two characters go in at position 3 and become two spaces; with the space already
        // there that makes three between the names, and the caret ends at 3 + 2 = 5.
        editor->insertPlainText(QStringLiteral("\t\n"));
        QCOMPARE(editor->string(), QStringLiteral("Ann   Archer"));
        QCOMPARE(editor->document()->blockCount(), 1);
        QCOMPARE(editor->textCursor().position(), 5);
        QVERIFY(wc->document()->isDocumentEdited());
    }

    // Moving wraps round the three rows: forward from 2 comes to 0, back from 0 comes to 2. An
    // editedRow of -1 stands for keys that close the editor and stay on the row.
    void keysMoveBetweenFields_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("editedRow");  // -1: editing ended
        QTest::newRow("tab") << 0 << int(Qt::Key_Tab) << 0 << 1;
        QTest::newRow("return") << 1 << int(Qt::Key_Return) << 0 << 2;
        QTest::newRow("enter") << 1 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 2;
        QTest::newRow("tab in the last field goes to the first") << 2 << int(Qt::Key_Tab) << 0 << 0;
        QTest::newRow("return in the last field goes to the first") << 2 << int(Qt::Key_Return) << 0 << 0;
        // Shift-Tab is tried in both forms an editor can receive: Key_Tab with the Shift modifier
        // here, and Key_Backtab in the row after it.
        QTest::newRow("shift-tab") << 2 << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << 1;
        QTest::newRow("backtab in the first field goes to the last") << 0 << int(Qt::Key_Backtab)
                                                                      << int(Qt::ShiftModifier) << 2;
        // Escape does not discard the typing. The check that the record holds the typed text comes
        // before the rows part ways, so it applies to this key as well.
        QTest::newRow("escape only ends editing") << 1 << int(Qt::Key_Escape) << 0 << -1;
        QTest::newRow("up out of the only line ends editing") << 1 << int(Qt::Key_Up) << 0 << -1;
        QTest::newRow("down out of the only line ends editing") << 1 << int(Qt::Key_Down) << 0 << -1;
    }

    void keysMoveBetweenFields()
    {
        QFETCH(int, startRow);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, editedRow);
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *table = tc->basicTableView();
        const RecordDataPtr ann = wc->session().shownRecord();
        clickCell(table, startRow, 1);
        FieldEditor *editor = tc->fieldEditor();
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral("+"));
        // The text is read before the key is sent, since a key that moves on refills the same
        // editor. From row 0 with Tab, typed is "Ann Archer+" while the editor afterwards shows
        // "Oslo".
        const QString typed = editor->string();
        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Whatever the key, what was typed is in the record.
        QCOMPARE(fieldValue(ann, startRow), typed);
        // When the editing just ends, the editor is hidden but still exists, the row stays
        // selected and the table becomes the active area, so the keyboard is not left without an
        // owner.
        if (editedRow < 0) {
            QVERIFY(!tc->isEditing());
            QVERIFY(!editor->isVisible());
            QCOMPARE(table->selectedRow(), startRow);
            QVERIFY(wc->tableViewActive());
            return;
        }
        QVERIFY(tc->isEditing());
        QCOMPARE(table->selectedRow(), editedRow);
        QCOMPARE(tc->currentField(), quint64(editedRow));
        QCOMPARE(editor->string(), cell(table, editedRow, 1));
        QCOMPARE(selectedText(editor), cell(table, editedRow, 1));
    }

    // The column and the kind of click decide the selection. A single click on the value only sets
    // a caret, even with the highlight default on; a click on the name or a double click on either
    // column selects the whole value.
    void clicksStartEditing_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("highlightDefault");
        QTest::addColumn<bool>("selected");
        QTest::newRow("value: caret") << 1 << false << false << false;
        QTest::newRow("value: caret also with highlighting on") << 1 << false << true << false;
        QTest::newRow("name: the value with its text selected") << 0 << false << false << true;
        QTest::newRow("double click on the value selects it") << 1 << true << false << true;
        QTest::newRow("double click on the name selects the value") << 0 << true << false << true;
    }

    void clicksStartEditing()
    {
        QFETCH(int, column);
        QFETCH(bool, doubleClick);
        QFETCH(bool, highlightDefault);
        QFETCH(bool, selected);
        // Written before the window is opened, so the setting holds both while the window is built
        // and when the cell is clicked. cleanup removes it again.
        UserDefaults::standardUserDefaults().setBoolForKey(highlightDefault, QStringLiteral("GeneralHighlightFieldText"));
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *table = tc->basicTableView();
        if (doubleClick)
            doubleClickCell(table, 1, column);
        else
            clickCell(table, 1, column);
        FieldEditor *editor = tc->fieldEditor();
        QVERIFY(tc->isEditing());
        QVERIFY(editor->hasFocus());
        QCOMPARE(tc->editingTable(), table);
        QCOMPARE(editor->string(), QStringLiteral("Oslo"));
        // The value column is always the one edited.
        QCOMPARE(editor->geometry(), table->visualRect(table->model()->index(1, 1)));
        QCOMPARE(selectedText(editor), selected ? QStringLiteral("Oslo") : QString());
    }

    void aClickOutsideEveryRowStartsNothing()
    {
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *table = tc->basicTableView();
        const QRect last = table->visualRect(table->model()->index(2, 1));
        // A precondition of the test: the click 10 pixels below the last row must still land
        // inside the viewport. Otherwise it would miss the table, and the check that nothing is in
        // editing would pass without having tried anything.
        QCOMPARE_LT(last.bottom() + 10, table->viewport()->height());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 10));
        QVERIFY(!tc->isEditing());
    }

    void clickingAnotherCellStoresTheFirst()
    {
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *table = tc->basicTableView();
        const RecordDataPtr ann = wc->session().shownRecord();
        clickCell(table, 0, 1);
        QTest::keyClick(tc->fieldEditor(), Qt::Key_End);
        QTest::keyClicks(tc->fieldEditor(), QStringLiteral(" Jr"));
        // The first value must be stored before the editor is refilled for row 2. In the other
        // order "Ann Archer Jr" would be lost, or the phone number would land in the name field.
        clickCell(table, 2, 1);
        QCOMPARE(fieldValue(ann, 0), QStringLiteral("Ann Archer Jr"));
        QCOMPARE(cell(table, 0, 1), QStringLiteral("Ann Archer Jr"));
        QCOMPARE(tc->fieldEditor()->string(), QStringLiteral("555-0101"));
        QCOMPARE(tc->currentField(), quint64(2));
        // Focus elsewhere (the find box) ends the editing and keeps the text.
        QTest::keyClicks(tc->fieldEditor(), QStringLiteral("9"));
        wc->searchField()->setFocus(Qt::MouseFocusReason);
        QVERIFY(!tc->isEditing());
        // No End key came before the "9", so this also relies on the click having left the caret
        // behind the last character of "555-0101".
        QCOMPARE(fieldValue(ann, 2), QStringLiteral("555-01019"));
    }

    void aCellLookedAtKeepsItsStoredValue()
    {
        // A value read from the file with a line break is only cleaned when typed into.
        TestDriver driver;
        Datafile spec = people();
        spec.records[0].values[1] = QStringLiteral("Oslo\r\nNorway");
        EditorWindowController *wc = openPeople(driver, spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        const RecordDataPtr ann = wc->session().shownRecord();
        clickCell(tc->basicTableView(), 1, 1);
        // Tab ends the editing with nothing typed. If the end of editing stored cleaned text
        // regardless, the record would get "Oslo", two spaces and "Norway", and merely tabbing
        // through a cell would alter the datafile and mark it edited.
        QTest::keyClick(tc->fieldEditor(), Qt::Key_Tab);
        QCOMPARE(fieldValue(ann, 1), QStringLiteral("Oslo\r\nNorway"));
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    void typingIsRefused_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("locked record") << QStringLiteral("locked");
        QTest::newRow("synchronising") << QStringLiteral("syncing");
        QTest::newRow("clone window") << QStringLiteral("clone");
    }

    void typingIsRefused()
    {
        QFETCH(QString, why);
        // A misspelt reason would set up none of the three states, and the failure would then look
        // like typing wrongly let through. Stopping here names the real cause.
        if (!QStringList{"locked", "syncing", "clone"}.contains(why))
            QFAIL(qPrintable(QStringLiteral("unknown reason ") + why));
        TestDriver driver;
        Datafile spec = people();
        // The lock belongs to the record and is written into the file before opening. Syncing and
        // clone are states of the window, so they are set on it once it is open, but still before
        // the click that opens the cell.
        spec.records[0].locked = why == QLatin1String("locked");
        EditorWindowController *wc = openPeople(driver, spec);
        QVERIFY(wc);
        if (why == QLatin1String("syncing"))
            wc->setNowSyncing(true);
        if (why == QLatin1String("clone"))
            wc->setIsClone(true);
        EditorTableController *tc = wc->editorTableController();
        const RecordDataPtr ann = wc->session().shownRecord();
        const plist::Date before = ann->modifiedDate();
        clickCell(tc->basicTableView(), 1, 1);
        FieldEditor *editor = tc->fieldEditor();
        // The value can be seen, not changed.
        QCOMPARE(editor->string(), QStringLiteral("Oslo"));
        // Three characters go in and one Backspace follows, so insertion and deletion cannot
        // cancel each other out: if both were let through, two characters would be left over and
        // the comparison with "Oslo" would fail.
        QTest::keyClicks(editor, QStringLiteral("xyz"));
        QTest::keyClick(editor, Qt::Key_Backspace);
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(editor->string(), QStringLiteral("Oslo"));
        // Return goes through the storing path too. For a refused record that path has to leave
        // the value, the modification date and both dirty flags as they were.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(fieldValue(ann, 1), QStringLiteral("Oslo"));
        QCOMPARE(ann->modifiedDate(), before);
        QVERIFY(!wc->session().shownRecordDirty());
        QVERIFY(!wc->document()->isDocumentEdited());
        // Takes the window out of the syncing state before cleanup closes its document.
        wc->setNowSyncing(false);
    }

    void reloadKeepsTheCellInEditing()
    {
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        const RecordDataPtr ann = wc->session().shownRecord();
        clickCell(tc->basicTableView(), 1, 1);
        FieldEditor *editor = tc->fieldEditor();
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral("gard"));
        // The range is location and length, so {1, 2} covers "sl" in "Oslogard". A selection in
        // the middle shows up a reload that moves the caret to one end or selects everything.
        editor->setSelectedRange({1, 2});
        // At this point the record still holds "Oslo", as the editing has not ended. A reload that
        // filled the editor from the record again would throw "gard" away.
        tc->reload();
        QVERIFY(tc->isEditing());
        QCOMPARE(editor->string(), QStringLiteral("Oslogard"));
        QCOMPARE(editor->selectedRange(), (text::TextRange{1, 2}));
        tc->updateLineWrapping(nullptr);
        QCOMPARE(editor->string(), QStringLiteral("Oslogard"));
        QCOMPARE(editor->selectedRange(), (text::TextRange{1, 2}));
        wc->endEditing();
        QCOMPARE(fieldValue(ann, 1), QStringLiteral("Oslogard"));
    }

    void theEditedValueGoesToItsOwnRecord()
    {
        // Showing another record while a cell is in editing stores the text in the
        // record it was typed into.
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        const RecordDataPtr ann = wc->session().shownRecord();
        clickCell(tc->basicTableView(), 1, 1);
        QTest::keyClick(tc->fieldEditor(), Qt::Key_End);
        QTest::keyClicks(tc->fieldEditor(), QStringLiteral("X"));
        // Changing the shown record has to end the editing while the editor still belongs to Ann.
        // If the new record were put in place first, "OsloX" would overwrite Bob's "Rome".
        wc->session().showRecordAtIndex(1);
        const RecordDataPtr bob = wc->session().shownRecord();
        QCOMPARE_NE(bob, ann);
        QCOMPARE(fieldValue(ann, 1), QStringLiteral("OsloX"));
        QCOMPARE(fieldValue(bob, 1), QStringLiteral("Rome"));
        QCOMPARE(cell(tc->basicTableView(), 1, 1), QStringLiteral("Rome"));
    }

    void selectRowMakesTheCurrentField_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("first") << 0;
        QTest::newRow("last") << 2;
    }

    void selectRowMakesTheCurrentField()
    {
        QFETCH(int, row);
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        tc->selectRow(row);
        QCOMPARE(tc->basicTableView()->selectedRow(), row);
        QCOMPARE(tc->currentField(), quint64(row));
        // selectedRows counts only rows whose columns are all selected. A size of 1 therefore
        // means that the whole row is selected and that no earlier selection remains beside it.
        QCOMPARE(tc->basicTableView()->selectionModel()->selectedRows().size(), 1);
    }

    void selectingARangeInAField_data()
    {
        QTest::addColumn<qint64>("field");
        QTest::addColumn<qint64>("location");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("highlight");
        // Null and empty differ here. QString("") expects the cell in editing with no text
        // selected, while QString() expects no editing at all; the test tells them apart with
        // isNull, since comparing the two would call them equal.
        QTest::addColumn<QString>("selected");  // null: nothing put into editing
        QTest::newRow("a search hit") << qint64(0) << qint64(0) << qint64(0) << false << QString("");
        // In "555-0101" location 4 is the first character after the hyphen, so a length of 4 takes
        // "0101".
        QTest::newRow("a range") << qint64(2) << qint64(4) << qint64(4) << false << QString("0101");
        // With highlighting on, the editor's selected text is not compared, as the editing is over
        // by then. "Oslo" serves here as a value that is not null, so the test goes on to the
        // other checks.
        QTest::newRow("highlighting sends the focus to the find box") << qint64(1) << qint64(0) << qint64(4) << true
                                                                      << QString("Oslo");
        // Three fields have the indexes 0 to 2, so 3 is the first one out of range and must be
        // ignored without opening an editor.
        QTest::newRow("past the last field") << qint64(3) << qint64(0) << qint64(0) << false << QString();
    }

    void selectingARangeInAField()
    {
        QFETCH(qint64, field);
        QFETCH(qint64, location);
        QFETCH(qint64, length);
        QFETCH(bool, highlight);
        QFETCH(QString, selected);
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        tc->selectRangeInFieldColumnRowForRangeHighlightFindField(tc->basicTableView(), quint64(field), 0,
                                                                  {location, length}, highlight);
        if (selected.isNull()) {
            QVERIFY(!tc->isEditing());
            return;
        }
        QCOMPARE(tc->currentField(), quint64(field));
        QCOMPARE(tc->basicTableView()->selectedRow(), int(field));
        // Checked with highlighting on as well, where the find box has already taken the focus and
        // closed the cell. The controller therefore has to remember the range beyond the end of
        // the editing and cannot read it from a live editor selection.
        QCOMPARE(tc->tableTextSelectedRange(), (text::TextRange{location, length}));
        QCOMPARE(wc->searchFieldAreaActive(), highlight);
        // The find box taking the focus ends the cell's editing.
        QCOMPARE(tc->isEditing(), !highlight);
        if (!highlight)
            QCOMPARE(selectedText(tc->fieldEditor()), selected);
    }

    void aHitColoursTheCellWithoutChangingIt()
    {
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        const RecordDataPtr ann = wc->session().shownRecord();
        const plist::Date before = ann->modifiedDate();
        // The range is empty, yet the colour expected further down covers {0, 4}, the whole of
        // "Oslo". The colour thus follows the cell and not the selected range.
        tc->selectRangeInFieldColumnRowForRangeHighlightFindField(tc->basicTableView(), 1, 0, {0, 0}, false);
        tc->setFieldFoundTextColor(Qt::red);
        // The colours are kept as temporary ranges by the editor's support object. Showing a hit
        // must not count as typing, so the date and the edited flag are checked after it.
        const auto colours = tc->fieldEditor()->support()->temporaryColors();
        QCOMPARE(colours.size(), 1);
        QCOMPARE(colours.first().range, (text::TextRange{0, 4}));
        QCOMPARE(colours.first().foreground, QColor(Qt::red));
        QCOMPARE(ann->modifiedDate(), before);
        QVERIFY(!wc->document()->isDocumentEdited());
        // The colour goes with the cell's editing.
        wc->endEditing();
        QCOMPARE(tc->fieldEditor()->support()->temporaryColors().size(), 0);
    }

    // Editing cells writes nothing to the log: a terminal shows only what a user can act on.
    void editingCellsLogsNothing()
    {
        TestDriver driver;
        EditorWindowController *wc = openPeople(driver);
        QVERIFY(wc);
        // Drops what opening the window may have recorded, so that the lists compared at the end
        // hold only what the editing itself wrote.
        driver.clearRecords();
        clickCell(wc->editorTableController()->basicTableView(), 0, 1);
        QTest::keyClicks(wc->editorTableController()->fieldEditor(), QStringLiteral("x"));
        // The second click stores the first cell and opens another, so starting, typing, storing
        // and starting again all fall within the recorded stretch.
        clickCell(wc->editorTableController()->basicTableView(), 1, 1);
        // Makes sure the clicks really opened a cell; with no editing at all the empty logs would
        // say nothing.
        QVERIFY(wc->editorTableController()->isEditing());
        QCOMPARE(driver.logLines(), QStringList());
        QCOMPARE(driver.traceLines(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestFieldTable)
#include "test_fieldtable.moc"
