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
    QMenu menu;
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
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (menu)
        menu->hide();
    return menu;
}

void putLink(FieldEditor *editor, const QString &link)
{
    FieldEditor::ProgrammaticEdit guard(editor);
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(link);
    all.mergeCharFormat(format);
}

void clickInEditor(FieldEditor *editor, int position)
{
    QTextCursor c(editor->document());
    c.setPosition(position);
    const QPoint at = editor->cursorRect(c).center() + QPoint(1, 0);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

class TestTableView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    EditorWindowController *openSpec(const Datafile &spec)
    {
        static int n = 0;
        return open(write(m_dir.filePath(QStringLiteral("table%1.nv3").arg(++n)), spec));
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerEditor();
        TableContextMenu::install();
    }
    void cleanup()
    {
        TestDriver driver;
        closeAll(driver);
    }

    void rightClickAsksTheDelegate_data()
    {
        QTest::addColumn<bool>("withDelegate");
        QTest::addColumn<int>("row");  // -1: below the last row
        QTest::addColumn<bool>("menuShown");
        QTest::newRow("on a cell") << true << 1 << true;
        QTest::newRow("below the last row") << true << -1 << false;
        QTest::newRow("a table without a menu delegate") << false << 1 << false;
    }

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
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        RecordingDelegate delegate;
        if (withDelegate)
            TableContextMenu::setMenuDelegate(&table, &delegate);
        const QRect last = table.visualRect(model.index(1, 1));
        const QPoint at = row < 0 ? QPoint(last.center().x(), last.bottom() + 30) : last.center();
        QMenu *menu = rightClick(&table, at);
        QCOMPARE(menu == &delegate.menu, menuShown);
        if (menuShown) {
            QCOMPARE(delegate.column, 1);
            QCOMPARE(delegate.row, 1);
        } else {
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

    void listCellsGiveTheSortMenu()
    {
        QFETCH(int, column);
        QFETCH(quint64, sortColumn);
        TestDriver driver;
        Datafile spec;
        spec.fields = {{QStringLiteral("A"), false}, {QStringLiteral("B")}};
        spec.records = {{{QStringLiteral("a1"), QStringLiteral("b1")}, QStringLiteral("t1")},
                        {{QStringLiteral("a2"), QStringLiteral("b2")}, QStringLiteral("t2")}};
        spec.settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        QCOMPARE(tc->currentTableViewName(), EditorTableController::ListMode);
        QMenu sortMenu;
        tc->setSortMenu(&sortMenu);
        ZVTableView *list = tc->listTableView();
        QMenu *menu = rightClick(list, cellCenter(list, 1, column));
        QCOMPARE(menu, &sortMenu);
        QCOMPARE(wc->sortColumn(), sortColumn);
        // The Basic table has no menu of its own.
        tc->changeMode(EditorTableController::BasicMode);
        QCOMPARE(rightClick(tc->basicTableView(), cellCenter(tc->basicTableView(), 0, 1)), nullptr);
        tc->setSortMenu(nullptr);
    }

    void listColumnsAndCells()
    {
        TestDriver driver;
        Datafile spec = people();
        const QString longLine(400, QLatin1Char('x'));
        spec.records[0].text = longLine;
        spec.records[1].text = QStringLiteral("abc\nmore\nlines");
        spec.records[2].text = QString();
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        tc->changeMode(EditorTableController::ListMode);
        ZVTableView *list = tc->listTableView();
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
        QCOMPARE(cell(list, 1, 2), QStringLiteral("abc"));
        QCOMPARE(cell(list, 2, 2), QString());
        // The text column is not edited in place.
        QVERIFY(!(model->flags(model->index(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    }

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
        for (int i = 0; i < 10; ++i) {
            const ColumnHeaderCellController::Band &band = bands.at(2 + i);
            QCOMPARE(band.rect.x(), 1.0);
            QCOMPARE(band.rect.width(), 98.0);
            QVERIFY(qFuzzyCompare(band.rect.y(), 1.0 + i * 0.9));
            QVERIFY(qFuzzyCompare(band.rect.height() + 1.0, 18.0 - 2 * i * 0.9 + 1.0));
            QVERIFY(qFuzzyCompare(float(band.gray), 0.95f - 0.01f * float(i)));
        }
        // Lightest at the edges, darkest in the middle.
        QVERIFY(qFuzzyCompare(float(bands.last().gray), 0.86f));
        // The scale factor stretches the frame, not the inset.
        cell.setScaleFactor(2.0);
        const QList<ColumnHeaderCellController::Band> scaled = cell.backgroundBands(QRectF(0, 0, 100, 20));
        QCOMPARE(scaled.at(0).rect, QRectF(0, 0, 100, 40));
        QCOMPARE(scaled.at(1).rect, QRectF(1, 1, 98, 18));
    }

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
        ColumnHeaderViewController alone;
        QCOMPARE(alone.headerRectOfColumn(0), QRect());
    }

    void recordLinksInACell_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("historyEntry");  // null: none
        QTest::newRow("a record that is not selected") << (QStringLiteral("uuid://") + recordId(3)) << recordId(3);
        QTest::newRow("a deleted record") << QStringLiteral("uuid://7B000000-0000-4000-9000-999999999999")
                                          << QString();
    }

    void recordLinksInACell()
    {
        QFETCH(QString, link);
        QFETCH(QString, historyEntry);
        TestDriver driver;
        EditorWindowController *wc = openSpec(people());
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        // The third record is omitted from the selection.
        wc->catalog()->omitIdentifierRebuild(recordId(3), true);
        QCOMPARE(wc->selectedRecordCount(), qint64(2));
        wc->loadRecordAtIndex(1);
        QCOMPARE(wc->currentRecord()->identifier(), recordId(2));
        clickCell(tc->basicTableView(), 0, 1);
        FieldEditor *editor = tc->fieldEditor();
        putLink(editor, link);
        const QStringList historyBefore = wc->viewedRecordList();
        clickInEditor(editor, 2);
        // The first selected record is shown, without a question.
        QCOMPARE(wc->currentRecord()->identifier(), recordId(1));
        QCOMPARE(cell(tc->basicTableView(), 0, 1), QStringLiteral("Ann Archer"));
        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
        if (historyEntry.isNull())
            QVERIFY(!wc->viewedRecordList().contains(recordId(3)));
        else
            QCOMPARE(wc->viewedRecordList().count(historyEntry), historyBefore.count(historyEntry) + 1);
        QCOMPARE(driver.openedURLs(), QStringList());
    }

    void otherLinksInACell_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("web address") << QStringLiteral("http://example.org/a?b=c") << true;
        QTest::newRow("mail address") << QStringLiteral("mailto:ann@example.org") << true;
        QTest::newRow("unknown scheme") << QStringLiteral("javascript:alert(1)") << false;
    }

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
        QCOMPARE(driver.openedURLs(), opened ? QStringList{link} : QStringList());
        // The shown record and the cell in editing stay.
        QCOMPARE(wc->currentRecord()->identifier(), recordId(1));
        QVERIFY(tc->isEditing());
    }

    void whichLinksMayBeOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https, upper case") << QStringLiteral("HTTPS://example.org") << true;
        QTest::newRow("ftp") << QStringLiteral("ftp://example.org/f") << true;
        QTest::newRow("telephone") << QStringLiteral("tel://5551234") << true;
        QTest::newRow("a document") << QStringLiteral("file:document") << true;
        QTest::newRow("a program") << QStringLiteral("file:program") << false;
        QTest::newRow("a desktop entry") << QStringLiteral("file:entry") << false;
        QTest::newRow("a folder") << QStringLiteral("file:folder") << false;
        QTest::newRow("no scheme") << QStringLiteral("example.org") << false;
        QTest::newRow("some other scheme") << QStringLiteral("smb://server/share") << false;
    }

    void whichLinksMayBeOpened()
    {
        QFETCH(QString, kind);
        QFETCH(bool, allowed);
        QString link = kind;
        if (kind.startsWith(QLatin1String("file:"))) {
            const QString what = kind.mid(5);
            if (!QStringList{"document", "program", "entry", "folder"}.contains(what))
                QFAIL(qPrintable(QStringLiteral("unknown kind of file ") + what));
            QString path = m_dir.filePath(what == QLatin1String("entry") ? QStringLiteral("a.desktop") : what);
            if (what == QLatin1String("folder")) {
                QDir().mkpath(path);
            } else {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("#!/bin/sh\n");
                f.close();
                if (what == QLatin1String("program"))
                    f.setPermissions(f.permissions() | QFile::ExeOwner);
            }
            link = QUrl::fromLocalFile(path).toString();
        }
        QCOMPARE(ZVTableView::mayOpenLink(link), allowed);
    }
};

NORVANE_TEST_MAIN(TestTableView)
#include "test_tableview.moc"
