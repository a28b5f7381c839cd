#pragma once

// The List view's sort menu: the eight quick sorts, which reorder the window's
// catalog by the window's sort column (set by the right click that opens the
// menu) as text, numbers or dates, ascending or descending.
//
// The quick sorts are window actions ("sortAlpha:" ...). A window whose
// controller already performs one of them keeps its own; the others are added
// here.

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

// In the menu's order.
const QList<QuickSort> &quickSorts();

// Sorts the window's catalog by its sort column with that kind and direction:
// the field at the sort column, or the freeform text when the column is the field
// count (or beyond). Shows the first record afterwards and marks the datafile
// changed; the settings' stored criteria stay as they are. Nothing while the
// window synchronises.
void sortDatafileByCriterionDescending(EditorWindowController *window, qint64 kind, bool descending);

// Adds the quick sorts the window does not perform yet to its actions.
void installActions(EditorWindowController *window);

// A new menu of the quick sorts, sent to the window; parent owns it.
QMenu *makeSortMenu(EditorWindowController *window, QWidget *parent);

}  // namespace ListViewSortMenu
