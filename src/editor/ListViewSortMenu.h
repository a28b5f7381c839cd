#pragma once

// The List view's sort menu: the eight quick sorts, which reorder the window's
// catalog by the window's sort column (set by the right click that opens the
// menu) as text, numbers or dates, ascending or descending.
//
// The quick sorts are window actions ("sortAlpha:" ...) that the window's
// controller performs.

#include <QList>
#include <QString>

class EditorWindowController;
class QMenu;
class QWidget;

namespace ListViewSortMenu {

struct QuickSort {
    QString action;  // "sortAlpha:"
    QString title;   // the menu item's title, before lookup in the string table
    qint64 kind;     // the sort kind code
    bool descending;
};

// In the menu's order. The window performs them (sortDatafileByCriterionDescending).
const QList<QuickSort> &quickSorts();

// A new menu of the quick sorts, sent to the window; parent owns it.
QMenu *makeSortMenu(EditorWindowController *window, QWidget *parent);

}  // namespace ListViewSortMenu
