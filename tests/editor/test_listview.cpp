// The List view as a person uses it: a datafile left in List view opens as a
// table of its selected records, clicking or keying to a row shows that
// record (and Basic view shows it afterwards), and the right-click menu on a
// cell sorts the records by that cell's column.

#include "test_listview_support.h"

#include "FreeformTextView.h"
#include "ListViewItemDelegate.h"
#include "SubsetSortedData.h"

#include <QFontMetrics>
#include <QImage>
#include <QSet>

using namespace listtest;

namespace {

// Fields Name, Hidden (not in List view), Count and Sent; List columns Name, Count, Sent, Text.
Datafile sortable()
{
    Datafile d;
    // Hidden has no List column but still counts as a field, so List columns 1 and 2 are fields 2
    // and 3. The sort tests rely on this gap.
    d.fields = {{QStringLiteral("Name")}, {QStringLiteral("Hidden"), false}, {QStringLiteral("Count")},
                {QStringLiteral("Sent")}};
    // The values give different orders for different sorts. 9, 10 and 100 sort as "10", "100", "9"
    // when taken as text; the weekdays sort as Fri, Mon, Sat while the dates run December,
    // January, March; and the small "ann" would come last if case counted. The stored order, Cy,
    // ann, Bob, is none of the expected results.
    d.records = {
        {{QStringLiteral("Cy Cole"), QStringLiteral("h1"), QStringLiteral("10"),
          QStringLiteral("Mon, 7 Mar 2022 09:00:00 +0000")},
         QStringLiteral("beta")},
        {{QStringLiteral("ann Archer"), QStringLiteral("h2"), QStringLiteral("9"),
          QStringLiteral("Sat, 1 Jan 2022 09:00:00 +0000")},
         QStringLiteral("Alpha\nzzz")},
        {{QStringLiteral("Bob Baker"), QStringLiteral("h3"), QStringLiteral("100"),
          QStringLiteral("Fri, 3 Dec 2021 09:00:00 +0000")},
         QStringLiteral("gamma")},
    };
    return inListView(d);
}

// How many colours the inside of a cell shows on screen (1: nothing drawn in it).
int coloursInCell(QAbstractItemView *table, int row, int column)
{
    // The viewport is drawn into an image and visualRect is in viewport coordinates, so the
    // rectangle can be used on the image directly.
    const QImage image = table->viewport()->grab().toImage();
    // Two pixels are left off on each side, so that lines at the cell's edge are not counted as
    // contents.
    const QRect inside = table->visualRect(table->model()->index(row, column)).adjusted(2, 2, -2, -2);
    // Plain background gives one colour, also in a selected row, and text adds at least one more.
    // This tells that something was drawn, not what. An empty rectangle gives 0, so a check for
    // exactly 1 also fails when there is no such cell.
    QSet<QRgb> colours;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

}  // namespace

// Each test writes its own datafile, opens it in an editor window, and then compares three things
// that must agree: the rows of the list, the session's shown record and the list's selected row.
// Rows and record indexes count from 0, while recordId() and fieldId() count from 1, hence the
// many "row + 1".
class TestListView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The file written last by openSpec, kept so that a test can close the window and open the
    // same file again.
    QString m_lastPath;

    EditorWindowController *openSpec(const Datafile &spec)
    {
        // Gives each call a new file name, so no test or data row meets a file that an earlier one
        // has changed.
        static int n = 0;
        m_lastPath = write(m_dir.filePath(QStringLiteral("list%1.nv3").arg(++n)), spec);
        return open(m_lastPath);
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    // Runs after each test and each data row, also after a failed check, so no window is carried
    // over into the next one.
    void cleanup()
    {
        TestDriver driver;
        closeAll(driver);
    }

    void opensAsATableOfTheSelectedRecords()
    {
        TestDriver driver;
        Datafile spec = inListView(people());
        // A width that differs from the 120 of the field columns, so the check further down shows
        // that the stored setting was used.
        spec.settings->insert(QStringLiteral("TextColumnWidth"), plist::Value(250.0));
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *list = tc->listTableView();
        // Counted before a record is left out, so the two rows found later are due to the omission
        // and not to a missing record.
        QCOMPARE(list->model()->rowCount(), 3);
        // A record left out of the selection has no row.
        wc->session().catalog()->omitIdentifierRebuild(recordId(3), true);
        // The selection was changed directly in the catalog, so the table is told to read its rows
        // again.
        tc->reload();
        QCOMPARE(tc->currentTableViewName(), EditorTableController::ListMode);
        QVERIFY(list->isVisible());
        QVERIFY(!tc->basicTableView()->isVisible());
        // The shown fields, then the freeform text; Phone is hidden.
        QStringList titles;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            titles.append(list->model()->headerData(c, Qt::Horizontal).toString());
        // The last title is not fixed: it is the name that the datafile's settings give to the
        // freeform text.
        QCOMPARE(titles, (QStringList{QStringLiteral("Name"), QStringLiteral("City"), wc->settings()->textName()}));
        QVERIFY(header(tc)->isVisible());
        QCOMPARE(list->columnWidth(0), 120);
        QCOMPARE(list->columnWidth(1), 120);
        QCOMPARE(list->columnWidth(2), 250);
        QCOMPARE(column(list, 0), (QStringList{QStringLiteral("Ann Archer"), QStringLiteral("Bob Baker")}));
        QCOMPARE(column(list, 1), (QStringList{QStringLiteral("Oslo"), QStringLiteral("Rome")}));
        QCOMPARE(column(list, 2), (QStringList{QStringLiteral("Ann met us."), QStringLiteral("Bob.")}));
        // The shown record's row is the selected one.
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(1));
        // Opening must select the row too; a shown record without a selected row would leave the
        // list and the text beside it out of step.
        QCOMPARE(list->selectedRow(), 0);
        // Only looking changes nothing that would be written.
        QVERIFY(!wc->settings()->datafileSettingsDidChange());
        // Putting the stored widths and the view into effect must not count as a change, or merely
        // opening a datafile would ask to be saved.
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void textCellShowsTheFirstLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // 300 characters is the most a text cell shows. The rows take lengths just at the limit,
        // one above it and far above it.
        const QString x300(300, QLatin1Char('x'));
        QTest::newRow("400 characters on one line") << QString(400, QLatin1Char('x')) << x300;
        QTest::newRow("exactly 300 characters") << x300 << x300;
        QTest::newRow("301 characters") << (x300 + QLatin1Char('y')) << x300;
        QTest::newRow("a short first line and more lines") << QStringLiteral("abc\nmore\nlines") << QStringLiteral("abc");
        // Both limits apply: the line break comes after 303 characters, so the cut at 300 is
        // reached first.
        QTest::newRow("a long first line and more lines")
            << (x300 + QStringLiteral("yyy\nmore")) << x300;
        // The cell stays empty and does not move on to the first line that has text.
        QTest::newRow("an empty first line") << QStringLiteral("\nsecond") << QString();
        QTest::newRow("no text") << QString() << QString();
    }

    void textCellShowsTheFirstLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        TestDriver driver;
        Datafile spec = inListView(people());
        // The second record is used, so its cell is in row 1; column 2 is the freeform text, after
        // Name and City.
        spec.records[1].text = text;
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        ZVTableView *list = wc->editorTableController()->listTableView();
        QCOMPARE(cell(list, 1, 2), shown);
        // The record itself keeps its whole text.
        QCOMPARE(wc->session().recordAtIndex(1)->textString(), text);
    }

    void cellsShowTheirText()
    {
        TestDriver driver;
        Datafile spec = inListView(people());
        // Far wider than the column, so the cell can only show part of it, and that part must
        // still be drawn.
        spec.records[1].text = QString(400, QLatin1Char('x'));
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        ZVTableView *list = wc->editorTableController()->listTableView();
        // Row 0 has to be the selected one, so that the checks below cover text on the selection's
        // background as well as on the plain one.
        QCOMPARE(list->selectedRow(), 0);
        // Text in the selected row and in others, a long line cut to the column, nothing in an empty cell.
        QCOMPARE_GT(coloursInCell(list, 0, 0), 1);
        QCOMPARE_GT(coloursInCell(list, 1, 0), 1);
        QCOMPARE_GT(coloursInCell(list, 1, 2), 1);
        // The third record has neither a City nor a text, so nothing but background may show in
        // these two cells.
        QCOMPARE(coloursInCell(list, 2, 1), 1);
        QCOMPARE(coloursInCell(list, 2, 2), 1);
    }

    void aLongCellIsLaidOutOnlyAsFarAsItShows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        // The same number of characters needs very different widths: many narrow letters fit into
        // 300 pixels, but few wide ones. So a fixed number of characters would not do for both
        // rows.
        QTest::newRow("narrow letters") << QString(400, QLatin1Char('i')) << 300;
        QTest::newRow("wide letters") << QString(400, QLatin1Char('W')) << 300;
        QTest::newRow("a narrow column") << QString(400, QLatin1Char('m')) << 10;
        QString faces;
        // Four bytes of UTF-8 make one character, which takes two units in a QString. 200 of them
        // are 400 units, as long as the other rows, and a cut at an odd place would split one.
        for (int i = 0; i < 200; ++i)
            faces += QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("characters beyond the basic plane") << faces << 300;
        QTest::newRow("a short text stays whole") << QStringLiteral("Oslo") << 300;
    }

    void aLongCellIsLaidOutOnlyAsFarAsItShows()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        TestDriver driver;
        EditorWindowController *wc = openSpec(inListView(people()));
        QVERIFY(wc);
        // The cast gives null when the list has another delegate, so it is checked before
        // visiblePart is called.
        auto *delegate = qobject_cast<ListViewItemDelegate *>(wc->editorTableController()->listTableView()->itemDelegate());
        QVERIFY(delegate);
        const QFont font = wc->settings()->fieldsFont();
        const QString part = delegate->visiblePart(text, font, width);
        // The part must be the beginning of the text, unchanged and without an ellipsis put in.
        QVERIFY2(text.startsWith(part), qPrintable(part));
        // A high surrogate at the end would be half a character, drawn as a wrong sign at the cut.
        QVERIFY(!part.back().isHighSurrogate());
        // A shortened text must still be wider than the column, so that the place of the cut lies
        // outside the cell. A text that was not shortened has to come back whole, whatever its
        // width.
        if (part.size() < text.size())
            QCOMPARE_GT(QFontMetrics(font).horizontalAdvance(part), width);
        else
            QCOMPARE(part, text);
    }

    void aRowShowsItsRecord_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");
        QTest::newRow("a click on a field cell of the last row") << QStringLiteral("click field") << 2;
        QTest::newRow("a click on the text cell of the second row") << QStringLiteral("click text") << 1;
        QTest::newRow("the Down key") << QStringLiteral("down") << 1;
        QTest::newRow("Control-End") << QStringLiteral("end") << 2;
    }

    void aRowShowsItsRecord()
    {
        QFETCH(QString, how);
        QFETCH(int, row);
        TestDriver driver;
        EditorWindowController *wc = openSpec(inListView(people()));
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *list = tc->listTableView();
        // The window starts at the first record and every data row aims at another, so a click or
        // key without effect cannot pass.
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(1));
        if (how == QLatin1String("click field")) {
            // Column 0 is the name, a field cell that can be edited; column 2 in the next case is
            // the freeform text. Both must choose the row.
            clickCell(list, row, 0);
        } else if (how == QLatin1String("click text")) {
            clickCell(list, row, 2);
        } else if (how == QLatin1String("down")) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
        } else if (how == QLatin1String("end")) {
            list->setFocus();
            // Control-End goes to the last row of the table, which is row 2 with three records.
            QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
        } else {
            // Without this, a misspelt way in the table would do nothing and fail later with a
            // misleading message.
            QFAIL(qPrintable(QStringLiteral("unknown way to show a row: ") + how));
        }
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(row + 1));
        QCOMPARE(list->selectedRow(), row);
        // The text view beside the list must have changed along with the selected row.
        QCOMPARE(wc->freeformTextView()->rawString(), people().records.at(row).text);
        // Basic view shows the same record.
        switchToBasicView(wc);
        ZVTableView *basic = tc->basicTableView();
        QVERIFY(basic->isVisible());
        // Basic view turns the record on its side: each field is a row and its value is in column
        // 1. Row 2 is the third field, which has no column in the List view.
        QCOMPARE(cell(basic, 0, 1), people().records.at(row).values.at(0));
        QCOMPARE(cell(basic, 2, 1), people().records.at(row).values.at(2));
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(row + 1));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void anEditedCellKeepsItsValueWhenAnotherRowIsChosen()
    {
        TestDriver driver;
        EditorWindowController *wc = openSpec(inListView(people()));
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *list = tc->listTableView();
        // A single click on a field cell both chooses the row and starts editing; the text is
        // still the stored "Oslo".
        clickCell(list, 0, 1);
        QVERIFY(tc->isEditing());
        FieldEditor *editor = tc->fieldEditor();
        QCOMPARE(editor->string(), QStringLiteral("Oslo"));
        // The caret is moved behind the old value first, so the typed characters are added to it
        // and give "Oslo North".
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral(" North"));
        // The click comes while the editor is still open. The value has to be stored before the
        // shown record changes, or it would be lost or go to the wrong record.
        clickCell(list, 2, 0);
        // The typed value is in the record that was edited, and the chosen one is shown.
        QCOMPARE(fieldValue(wc->session().recordAtIndex(0), 1), QStringLiteral("Oslo North"));
        // The third record had no City and must still have none.
        QCOMPARE(fieldValue(wc->session().recordAtIndex(2), 1), QString());
        QCOMPARE(cell(list, 0, 1), QStringLiteral("Oslo North"));
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(3));
        QVERIFY(wc->document()->isDocumentEdited());
    }

    void deselectingARow_data()
    {
        QTest::addColumn<int>("records");
        // shown is a row as well. In the first case it equals the row that was deselected, because
        // there is no other to turn to.
        QTest::addColumn<int>("row");  // the row shown and then deselected
        QTest::addColumn<int>("shown");
        QTest::newRow("the only row is selected again") << 1 << 0 << 0;
        QTest::newRow("another row: the first record is shown") << 3 << 2 << 0;
    }

    void deselectingARow()
    {
        QFETCH(int, records);
        QFETCH(int, row);
        QFETCH(int, shown);
        TestDriver driver;
        Datafile spec = inListView(people());
        // Keeps the first records only; the row used must be below this number.
        spec.records = spec.records.mid(0, records);
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        ZVTableView *list = wc->editorTableController()->listTableView();
        clickCell(list, row, 0);
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(row + 1));
        // The click above has started editing in the cell. Editing is ended first, so that the
        // next click is about the row and not about an open editor.
        wc->editorTableController()->endEditing();
        // Command-click (Ctrl here) deselects a selected row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCenter(list, row, 2));
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(shown + 1));
        // The list does not stay without a selected row: the record now shown has its row
        // selected, even if that is the one just deselected.
        QCOMPARE(list->selectedRow(), shown);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void withoutFieldsTheFreeformTextTakesTheFocus()
    {
        TestDriver driver;
        // Without any field the freeform text is the only column, so it has index 0 here and not
        // 2.
        Datafile spec;
        spec.records = {{{}, QStringLiteral("one")}, {{}, QStringLiteral("two")}};
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        QCOMPARE(tc->currentTableViewName(), EditorTableController::ListMode);
        ZVTableView *list = tc->listTableView();
        // The only column is made very wide, in place of the width used beside field columns.
        QCOMPARE(list->columnWidth(0), 3000);
        clickCell(list, 1, 0);
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(2));
        // There is no field cell to edit, so the click must lead on to the text view, where typing
        // can begin. The cast gives both sides the same type, which QCOMPARE needs.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(wc->freeformTextView()));
        QTest::keyClicks(wc->freeformTextView(), QStringLiteral("!"));
        const QString shown = wc->freeformTextView()->rawString();
        // Only the presence of the typed character is checked, so the test does not depend on
        // where the caret was.
        QVERIFY2(shown.contains(QLatin1Char('!')), qPrintable(shown));
    }

    void theSortMenuSortsByTheClickedColumn_data()
    {
        // column counts the visible List columns; sortColumn counts all fields, with the freeform
        // text after the last one. With four fields the text is therefore 4, although it is List
        // column 3.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("action");
        QTest::addColumn<quint64>("sortColumn");
        QTest::addColumn<QStringList>("names");
        const QString ann = QStringLiteral("ann Archer"), bob = QStringLiteral("Bob Baker"),
                      cy = QStringLiteral("Cy Cole");
        // "ann" has a small letter and still comes before "Bob", which a comparison by character
        // codes would turn round.
        QTest::newRow("names, alphabetically, case ignored") << 0 << "sortAlpha:" << quint64(0)
                                                             << QStringList{ann, bob, cy};
        QTest::newRow("names, descending") << 0 << "sortAlphaReverse:" << quint64(0) << QStringList{cy, bob, ann};
        // Count is the third field: the hidden field before it counts.
        QTest::newRow("counts as text") << 1 << "sortAlpha:" << quint64(2) << QStringList{cy, bob, ann};
        // 9, 10, 100 in number order puts ann first; as text in the row above, "9" came last.
        QTest::newRow("counts as numbers") << 1 << "sortNumeric:" << quint64(2) << QStringList{ann, cy, bob};
        QTest::newRow("counts as numbers, descending") << 1 << "sortNumericReverse:" << quint64(2)
                                                       << QStringList{bob, cy, ann};
        QTest::newRow("dates as text") << 2 << "sortAlpha:" << quint64(3) << QStringList{bob, cy, ann};
        // Both kinds of date sort run by time: December 2021, January 2022, March 2022. As text,
        // the weekday in front decided.
        QTest::newRow("standard dates compare as e-mail dates") << 2 << "sortAsStandardDates:" << quint64(3)
                                                                << QStringList{bob, ann, cy};
        QTest::newRow("e-mail dates, descending") << 2 << "sortAsEmailDatesReverse:" << quint64(3)
                                                  << QStringList{cy, ann, bob};
        QTest::newRow("the freeform text") << 3 << "sortAlpha:" << quint64(4) << QStringList{ann, cy, bob};
    }

    void theSortMenuSortsByTheClickedColumn()
    {
        QFETCH(int, column);
        QFETCH(QString, action);
        QFETCH(quint64, sortColumn);
        QFETCH(QStringList, names);
        TestDriver driver;
        EditorWindowController *wc = openSpec(sortable());
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *list = tc->listTableView();
        // Taken before the sort, to show afterwards that sorting by the menu did not write its
        // order into the stored criteria.
        const plist::Value storedCriteria = wc->settings()->dictionary()->value(QStringLiteral("Criteria"));
        QMenu *menu = rightClickCell(list, 1, column);
        QVERIFY(menu);
        // The column is noted by the right click itself, before an item is chosen; the menu's
        // actions carry no column of their own.
        QCOMPARE(wc->sortColumn(), sortColumn);
        QCOMPARE(menu->actions().size(), 10);  // eight sorts, two separators
        QVERIFY(choose(menu, action));
        QVERIFY(!menu->isVisible());
        // The full name is needed because the local variable column hides the function.
        QCOMPARE(listtest::column(list, 0), names);
        // The first record is shown and selected; the datafile is changed, its stored criteria are not.
        QCOMPARE(wc->session().shownRecord()->fields()->value(fieldId(1)).toString(), names.first());
        QCOMPARE(list->selectedRow(), 0);
        QVERIFY(wc->document()->isDocumentEdited());
        QCOMPARE(wc->settings()->dictionary()->value(QStringLiteral("Criteria")), storedCriteria);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void noSortWhileSynchronising()
    {
        TestDriver driver;
        EditorWindowController *wc = openSpec(sortable());
        QVERIFY(wc);
        ZVTableView *list = wc->editorTableController()->listTableView();
        // The stored order, Cy, ann, Bob, is not alphabetical, so a sort that went through would
        // be seen.
        const QStringList before = column(list, 0);
        // Set before the menu is opened, so that the items are judged while the flag is on.
        wc->setNowSyncing(true);
        QMenu *menu = rightClickCell(list, 0, 0);
        QVERIFY(menu);
        QVERIFY(!itemWithAction(menu, QStringLiteral("sortAlpha:"))->isEnabled());
        // The disabled item is chosen all the same, and the result is ignored on purpose: what
        // counts is that order and document stay as they were.
        choose(menu, QStringLiteral("sortAlpha:"));
        menu->hide();
        // Switched off again so that the window is in its normal state when cleanup closes it.
        wc->setNowSyncing(false);
        QCOMPARE(column(list, 0), before);
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    void theSortedOrderIsSaved()
    {
        TestDriver driver;
        EditorWindowController *wc = openSpec(sortable());
        QVERIFY(wc);
        ZVTableView *list = wc->editorTableController()->listTableView();
        // Prepares the driver for the save and so has to come before saveDocument: is sent.
        letTheWindowSave(driver);
        QVERIFY(choose(rightClickCell(list, 0, 0), QStringLiteral("sortAlpha:")));
        QVERIFY(ActionRouter::sendAction(QStringLiteral("saveDocument:"), nullptr, wc->window()));
        // Whether the document still counts as edited can be judged only once the save has
        // finished.
        QVERIFY(driver.waitForIdle());
        QVERIFY(!wc->document()->isDocumentEdited());
        const QString path = m_lastPath;
        // The first window must be gone before the file is opened again, so that the order comes
        // from the file and not from a window still open.
        closeAll(driver);
        EditorWindowController *again = open(path);
        QVERIFY(again);
        // The file was first written in the order Cy, ann, Bob. Finding it sorted now means that
        // the records' order itself was saved, as no sort was chosen in this window.
        QCOMPARE(column(again->editorTableController()->listTableView(), 0),
                 (QStringList{QStringLiteral("ann Archer"), QStringLiteral("Bob Baker"), QStringLiteral("Cy Cole")}));
    }
};

// The moc output included below needs the full class above it, since the class is defined in this
// source file and not in a header.
NORVANE_TEST_MAIN(TestListView)
#include "test_listview.moc"
