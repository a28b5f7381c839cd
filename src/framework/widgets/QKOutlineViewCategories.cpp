/*
 * Reads and extends a tree view's row selection by what the view displays: isShown() filters the
 * items to select, and selectedItem() picks among selected rows by their vertical position.
 */
#include "QKOutlineViewCategories.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace {

bool isShown(const QTreeView *view, const QModelIndex &index)
{
    // The walk starts at the parent, so a collapsed item still counts as shown itself; one
    // collapsed ancestor at any depth hides it.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) {
        if (!view->isExpanded(p))
            return false;
    }
    return index.isValid() && !view->isRowHidden(index.row(), index.parent());
}

}  // namespace

namespace QKOutlineViewCategories {

QModelIndex selectedItem(const QTreeView *view)
{
    if (!view || !view->selectionModel())
        return QModelIndex();
    QModelIndexList rows = view->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return QModelIndex();
    // The first selected row as shown, as the platform's selected row is.
    std::sort(rows.begin(), rows.end(), [view](const QModelIndex &a, const QModelIndex &b) {
        // Tops are viewport coordinates: a row scrolled off above at -40 still sorts before one at
        // 20.
        return view->visualRect(a).top() < view->visualRect(b).top();
    });
    return rows.first();
}

void selectItemsByExtendingSelection(QTreeView *view, const QModelIndexList &items, bool extend)
{
    if (!view || !view->selectionModel())
        return;
    QItemSelectionModel *selection = view->selectionModel();
    if (!extend)
        selection->clearSelection();
    for (const QModelIndex &item : items) {
        // Select without Clear adds to the selection, so earlier items of the loop stay selected.
        if (isShown(view, item))
            selection->select(item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void expandAllItems(QTreeView *view)
{
    if (view)
        view->expandAll();
}

}  // namespace QKOutlineViewCategories
