// The editor's table views: right-click menus of tables, the List view's
// column headers, links clicked in the cell being edited, the mode and the
// List view's columns and cells.

#include "test_fieldtable_support.h"

#include "FieldEditor.h"
#include "TableContextMenu.h"
#include "SubsetSortedData.h"
#include "TableHeaderView.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextCursor>

using namespace tabletest;

namespace {

// A menu delegate that remembers what it was asked.
class RecordingDelegate : public TableViewMenuDelegate {
public:
    // The menu belongs to the delegate, so the tests can recognise it by its address.
    QMenu menu;
    // The value -2 means "not asked yet". It differs from -1, which a table could pass for no row
    // or column.
    int column = -2;
    int row = -2;
    QMenu *tableViewMenuForTableColumnRow(QAbstractItemView *, int c, int r) override
    {
        column = c;
        row = r;
        return &menu;
    }
};

// A right click at a point of the table's viewport, as the window system sends it.
QMenu *rightClick(QAbstractItemView *table, const QPoint &at)
{
    // The event goes to the viewport, as its position is in viewport coordinates, and sendEvent
    // returns after it has been handled. A menu opened by it is then the active popup.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Hidden at once so that a later right click that opens nothing does not find this menu still
    // up. The caller gets a pointer it does not own, or null when no menu came.
    if (menu)
        menu->hide();
    return menu;
}

// Turns the editor's whole text into one link, so a click at any position within the text hits it.
// Merging the format leaves the characters and their other attributes as they are.
void putLink(FieldEditor *editor, const QString &link)
{
    // The guard has to live until the format is merged, so that the change falls within the
    // programmatic edit.
    FieldEditor::ProgrammaticEdit guard(editor);
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(link);
    all.mergeCharFormat(format);
}

// The cursor's rectangle is a thin bar before the character at the position; one pixel to the
// right lands on that character. The rectangle is in viewport coordinates, which is where the
// click is sent.
void clickInEditor(FieldEditor *editor, int position)
{
    QTextCursor c(editor->document());
    c.setPosition(position);
    const QPoint at = editor->cursorRect(c).center() + QPoint(1, 0);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// The tests drive the tables with real mouse and context menu events and check what reaches the
// session, the delegate or the list of opened addresses. Most open a datafile in an editor window;
// the first works on a bare QTableView, and headerBands needs no window at all. Windows stay open
// when a test returns and are closed in cleanup, so anything a test lends to a window from its own
// stack must be taken back first.
class TestTableView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The number is counted on across all tests, so no two share a datafile.
    EditorWindowController *openSpec(const Datafile &spec)
    {
        static int n = 0;
        return open(write(m_dir.filePath(QStringLiteral("table%1.nv3").arg(++n)), spec));
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerEditor();
        // Must come before the first right click; the tests call it once for all the tables they
        // make.
        TableContextMenu::install();
    }
    void cleanup()
    {
        TestDriver driver;
        closeAll(driver);
    }

    // The row value is used for its sign alone: below zero the click goes under the last row,
    // otherwise onto the last cell, which is row 1, column 1.
    void rightClickAsksTheDelegate_data()
    {
        QTest::addColumn<bool>("withDelegate");
        QTest::addColumn<int>("row");  // -1: below the last row
        QTest::addColumn<bool>("menuShown");
        QTest::newRow("on a cell") << true << 1 << true;
        QTest::newRow("below the last row") << true << -1 << false;
        QTest::newRow("a table without a menu delegate") << false << 1 << false;
    }

    // The delegate must be asked with the cell's column and row, and not at all for a click on
    // empty space.
    void rightClickAsksTheDelegate()
    {
        QFETCH(bool, withDelegate);
        QFETCH(int, row);
        QFETCH(bool, menuShown);
        QStandardItemModel model(2, 2);
        QTableView table;
        table.setModel(&model);
        table.resize(300, 300);
        table.show();
        // Until the window is exposed its rows and columns may not be laid out, and visualRect
        // would give places the click then misses.
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        RecordingDelegate delegate;
        if (withDelegate)
            TableContextMenu::setMenuDelegate(&table, &delegate);
        // The table is much taller than its two rows, so 30 pixels below the last one is still
        // inside the viewport but on no cell.
        const QRect last = table.visualRect(model.index(1, 1));
        const QPoint at = row < 0 ? QPoint(last.center().x(), last.bottom() + 30) : last.center();
        QMenu *menu = rightClick(&table, at);
        QCOMPARE(menu == &delegate.menu, menuShown);
        if (menuShown) {
            QCOMPARE(delegate.column, 1);
            QCOMPARE(delegate.row, 1);
        } else {
            // Still -2, so the delegate was not called; it is not the case that it was called and
            // its menu then dropped.
            QCOMPARE(delegate.column, -2);
        }
    }

    void listCellsGiveTheSortMenu_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<quint64>("sortColumn");
        // Fields: A hidden, B shown; List columns: B, Text.
        QTest::newRow("a field column: its field index") << 0 << quint64(1);
        QTest::newRow("the text column: one past the last field") << 1 << quint64(2);
    }

    // A right click on the List view notes which column to sort by before the menu is used. The
    // number counts all fields, hidden ones included, so it differs from the column clicked: B is
    // column 0 but field 1, and the text is column 1 but number 2, after fields 0 and 1.
    void listCellsGiveTheSortMenu()
    {
        QFETCH(int, column);
        QFETCH(quint64, sortColumn);
        TestDriver driver;
        Datafile spec;
        spec.fields = {{QStringLiteral("A"), false}, {QStringLiteral("B")}};
        spec.records = {{{QStringLiteral("a1"), QStringLiteral("b1")}, QStringLiteral("t1")},
                        {{QStringLiteral("a2"), QStringLiteral("b2")}, QStringLiteral("t2")}};
        // The window comes up in the List view through its stored mode, with no call of
        // changeMode.
        spec.settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        QCOMPARE(tc->currentTableViewName(), EditorTableController::ListMode);
        // This menu lives on the test's stack while the window lives on until cleanup, which is
        // why it is taken back from the controller at the end.
        QMenu sortMenu;
        tc->setSortMenu(&sortMenu);
        ZVTableView *list = tc->listTableView();
        QMenu *menu = rightClick(list, cellCenter(list, 1, column));
        QCOMPARE(menu, &sortMenu);
        QCOMPARE(wc->sortColumn(), sortColumn);
        // The Basic table has no menu of its own.
        tc->changeMode(EditorTableController::BasicMode);
        // The null is a sound result because the List view's menu was hidden by rightClick
        // beforehand.
        QCOMPARE(rightClick(tc->basicTableView(), cellCenter(tc->basicTableView(), 0, 1)), nullptr);
        tc->setSortMenu(nullptr);
    }

    // The List view shows one line per record: the visible fields and then a shortened text. The
    // three texts cover a line that is too long, several lines, and none.
    void listColumnsAndCells()
    {
        TestDriver driver;
        Datafile spec = people();
        // 400 characters without a line break; the cell must show the first 300 of them.
        const QString longLine(400, QLatin1Char('x'));
        spec.records[0].text = longLine;
        spec.records[1].text = QStringLiteral("abc\nmore\nlines");
        spec.records[2].text = QString();
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        tc->changeMode(EditorTableController::ListMode);
        ZVTableView *list = tc->listTableView();
        // Of three fields one is hidden, so there are two field columns and the text column, which
        // takes its heading from the settings.
        QAbstractItemModel *model = list->model();
        // The hidden Phone field has no column; the freeform text is last.
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("City"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), wc->settings()->textName());
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(cell(list, 1, 0), QStringLiteral("Bob Baker"));
        QCOMPARE(cell(list, 2, 1), QString());
        QCOMPARE(cell(list, 0, 2), longLine.left(300));
        // Just the first line is shown, without its line break or the lines after it.
        QCOMPARE(cell(list, 1, 2), QStringLiteral("abc"));
        QCOMPARE(cell(list, 2, 2), QString());
        // The text column is not edited in place.
        QVERIFY(!(model->flags(model->index(0, 2)) & Qt::ItemIsEditable));
        // The flag is asked per column: a field can be edited in its cell, while long text would
        // be cut to what the cell shows.
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    }

    // With no fields the text moves up to column 0, and the table must still give one row for each
    // record with its text in it. The single column is 3000 pixels wide.
    void aDatafileWithoutFieldsHasOnlyTheTextColumn()
    {
        TestDriver driver;
        Datafile spec;
        spec.records = {{{}, QStringLiteral("one")}, {{}, QStringLiteral("two")}};
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        ZVTableView *list = wc->editorTableController()->listTableView();
        QCOMPARE(list->model()->columnCount(), 1);
        QCOMPARE(list->columnWidth(0), 3000);
        QCOMPARE(cell(list, 1, 0), QStringLiteral("two"));
    }

    // Checks that switching changes both the reported table and the one on screen. isBasicView
    // belongs to the table and not to the mode: the Basic table answers true while the List view
    // is the current one.
    void modeTellsEachTableWhatItIs()
    {
        TestDriver driver;
        EditorWindowController *wc = openSpec(people());
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        tc->changeMode(EditorTableController::ListMode);
        QCOMPARE(tc->currentTableViewName(), QStringLiteral("List"));
        QCOMPARE(tc->currentTableView(), tc->listTableView());
        QVERIFY(tc->listTableView()->isVisible());
        QVERIFY(!tc->listTableView()->isBasicView());
        QVERIFY(tc->basicTableView()->isBasicView());
        QCOMPARE(tc->basicTableView()->windowController(), wc);
        tc->changeMode(EditorTableController::BasicMode);
        QCOMPARE(tc->currentTableView(), tc->basicTableView());
        QVERIFY(tc->basicTableView()->isVisible());
    }

    // A header is drawn as rectangles laid over each other: a frame, an inset one pixel inside it,
    // and ten bands that shrink toward the middle. Order matters, since a later band covers part
    // of those before it.
    void headerBands()
    {
        ColumnHeaderCellController cell;
        QCOMPARE(cell.scaleFactor(), 1.0);
        const QList<ColumnHeaderCellController::Band> bands = cell.backgroundBands(QRectF(0, 0, 100, 20));
        QCOMPARE(bands.size(), 12);
        QCOMPARE(bands.at(0).rect, QRectF(0, 0, 100, 20));
        QCOMPARE(bands.at(0).gray, 0.7);
        QCOMPARE(bands.at(1).rect, QRectF(1, 1, 98, 18));
        QCOMPARE(bands.at(1).gray, 0.9);
        // Each step moves the top down by 0.9 and takes 1.8 off the height, so the band stays
        // centred. In a header 20 high, band 0 starts at 1 and is 18 high; band 9 starts at 9.1
        // and is 1.8 high.
        for (int i = 0; i < 10; ++i) {
            const ColumnHeaderCellController::Band &band = bands.at(2 + i);
            QCOMPARE(band.rect.x(), 1.0);
            QCOMPARE(band.rect.width(), 98.0);
            QVERIFY(qFuzzyCompare(band.rect.y(), 1.0 + i * 0.9));
            // qFuzzyCompare works relative to the size of its values and fails close to zero;
            // adding 1 to both sides keeps it usable for small heights.
            QVERIFY(qFuzzyCompare(band.rect.height() + 1.0, 18.0 - 2 * i * 0.9 + 1.0));
            // Compared as float, whose tolerance is wider than that of double. From 0.95 the gray
            // falls by 0.01 a band to 0.86.
            QVERIFY(qFuzzyCompare(float(band.gray), 0.95f - 0.01f * float(i)));
        }
        // Lightest at the edges, darkest in the middle.
        QVERIFY(qFuzzyCompare(float(bands.last().gray), 0.86f));
        // The scale factor stretches the frame, not the inset.
        cell.setScaleFactor(2.0);
        // At factor 2 the frame's height goes from 20 to 40 and its width stays 100. The inset is
        // still worked out from the unscaled 20, less one pixel at each side, which gives 18.
        const QList<ColumnHeaderCellController::Band> scaled = cell.backgroundBands(QRectF(0, 0, 100, 20));
        QCOMPARE(scaled.at(0).rect, QRectF(0, 0, 100, 40));
        QCOMPARE(scaled.at(1).rect, QRectF(1, 1, 98, 18));
    }

    // The rectangle returned is that of the column's cell in the first row, not a part of the
    // header itself.
    void headerRectOfColumn()
    {
        TestDriver driver;
        EditorWindowController *wc = openSpec(people());
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        tc->changeMode(EditorTableController::ListMode);
        ZVTableView *list = tc->listTableView();
        auto *header = qobject_cast<ColumnHeaderViewController *>(list->horizontalHeader());
        QVERIFY(header);
        QCOMPARE(header->headerRectOfColumn(1), list->visualRect(list->model()->index(0, 1)));
        // A header that belongs to no table must answer with a null rectangle.
        ColumnHeaderViewController alone;
        QCOMPARE(alone.headerRectOfColumn(0), QRect());
    }

    // Cancel leaves record 2 shown but still enters the linked record in the history; a deleted
    // record is not entered, whatever the answer.
    void recordLinksInACell_data()
    {
        QTest::addColumn<int>("linked");     // the record linked to (0: one that was deleted)
        QTest::addColumn<QString>("answer");  // to the question about a record that is not selected
        QTest::addColumn<QString>("alert");   // what the alert said ("" none)
        QTest::addColumn<int>("shown");       // the record shown afterwards
        QTest::addColumn<bool>("inHistory");  // the linked record entered in the history
        QTest::newRow("a selected record is shown") << 1 << "" << "" << 1 << true;
        QTest::newRow("a record not selected, OK selects and shows it")
            << 3 << "OK" << "You have linked to a record that is not currently selected." << 3 << true;
        QTest::newRow("a record not selected, Cancel shows nothing")
            << 3 << "Cancel" << "You have linked to a record that is not currently selected." << 2 << true;
        QTest::newRow("a deleted record") << 0 << "OK" << "You have linked to a record that no longer exists." << 2
                                          << false;
    }

    // Starts with record 2 shown and record 3 outside the selection, then clicks a link in the
    // cell being edited. What is checked is where the window ends up, how many records are
    // selected, and what the history holds.
    void recordLinksInACell()
    {
        QFETCH(int, linked);
        QFETCH(QString, answer);
        QFETCH(QString, alert);
        QFETCH(int, shown);
        QFETCH(bool, inHistory);
        TestDriver driver;
        EditorWindowController *wc = openSpec(people());
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        // The third record is omitted from the selection.
        wc->session().catalog()->omitIdentifierRebuild(recordId(3), true);
        QCOMPARE(wc->session().selectedRecordCount(), qint64(2));
        wc->session().showRecordAtIndex(1);
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(2));
        // The click on the cell starts editing, and the field editor that receives the link is
        // fetched after that.
        clickCell(tc->basicTableView(), 0, 1);
        FieldEditor *editor = tc->fieldEditor();
        // A well-formed identifier that no record in people() has stands for the deleted record.
        const QString identifier = linked ? recordId(linked) : QStringLiteral("7B000000-0000-4000-9000-999999999999");
        putLink(editor, QStringLiteral("uuid://") + identifier);
        // Prepared before the click that brings up the alert. The row without an alert prepares no
        // answer.
        if (!answer.isEmpty())
            driver.answerAlertButton(answer, alert);
        clickInEditor(editor, 2);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), alert.isEmpty() ? 0 : 1);
        if (!alert.isEmpty())
            QCOMPARE(driver.alerts().at(0).message, alert);
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(shown));
        // Only OK on an existing record adds to the selection, 2 + 1 = 3. OK on the deleted record
        // merely closes the alert and leaves 2.
        QCOMPARE(wc->session().selectedRecordCount(), qint64(answer == QLatin1String("OK") && linked ? 3 : 2));
        QCOMPARE(wc->session().viewedRecordList().contains(identifier), inHistory);
        QCOMPARE(driver.unexpected(), QStringList());
        // Record links are dealt with inside the window and must not be passed on to be opened as
        // addresses.
        QCOMPARE(driver.openedURLs(), QStringList());
    }

    // Web and mail links are handed on for opening; a scheme outside those the editor knows is
    // ignored.
    void otherLinksInACell_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("web address") << QStringLiteral("http://example.org/a?b=c") << true;
        QTest::newRow("mail address") << QStringLiteral("mailto:ann@example.org") << true;
        QTest::newRow("unknown scheme") << QStringLiteral("javascript:alert(1)") << false;
    }

    // Unlike a record link, these must leave the window as it was: the first record is still shown
    // and editing goes on in the same cell.
    void otherLinksInACell()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        TestDriver driver;
        EditorWindowController *wc = openSpec(people());
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        clickCell(tc->basicTableView(), 1, 1);
        putLink(tc->fieldEditor(), link);
        clickInEditor(tc->fieldEditor(), 2);
        // The address must arrive unchanged and once, with its query part. For the refused scheme
        // the list stays empty.
        QCOMPARE(driver.openedURLs(), opened ? QStringList{link} : QStringList());
        // The shown record and the cell in editing stay.
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(1));
        QVERIFY(tc->isEditing());
    }
};

NORVANE_TEST_MAIN(TestTableView)
#include "test_tableview.moc"
