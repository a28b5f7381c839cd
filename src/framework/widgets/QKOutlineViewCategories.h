#pragma once

// Selection helpers of outline (tree) views.

#include <QModelIndex>
#include <QModelIndexList>

class QTreeView;

namespace QKOutlineViewCategories {

// The item of the selected row; invalid when no row is selected.
QModelIndex selectedItem(const QTreeView *view);
// Without extending, deselects all first; then selects the row of each item
// that is shown (not inside a collapsed item), adding to the selection.
void selectItemsByExtendingSelection(QTreeView *view, const QModelIndexList &items, bool extend);
// Expands every top-level item with all its children.
void expandAllItems(QTreeView *view);

}  // namespace QKOutlineViewCategories
