#pragma once

// The right-click menu of every table view of the application: a click on a
// cell asks the table's menu delegate for that cell's menu; anywhere else, or
// without a delegate or an answer, the table keeps its default menu.

#include <QPoint>

class QAbstractItemView;
class QMenu;

class TableViewMenuDelegate {
public:
    virtual ~TableViewMenuDelegate() = default;
    // The menu for a right click on the cell (column and row of the table's
    // model), or null for the table's default menu.
    virtual QMenu *tableViewMenuForTableColumnRow(QAbstractItemView *table, int column, int row) = 0;
};

namespace TableContextMenu {

// Makes every table view of the application ask its delegate (once; the
// application must exist).
void install();
void setMenuDelegate(QAbstractItemView *table, TableViewMenuDelegate *delegate);
TableViewMenuDelegate *menuDelegate(const QAbstractItemView *table);
// The delegate's menu for a right click at a point of the table's viewport, or
// null when the point is on no cell or the delegate has none.
QMenu *menuForEvent(QAbstractItemView *table, const QPoint &viewportPosition);

}  // namespace TableContextMenu
