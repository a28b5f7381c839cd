#pragma once

// The arithmetic of the List view's column widths: what a click on a column
// header does with the modifier keys held, and the widths the fitting
// operations arrive at. The table controller applies them to the table and
// stores them in the datafile's settings.

#include <QString>
#include <Qt>

namespace ListViewColumnWidths {

// What a header click asks for.
enum class HeaderClick {
    Nothing,                 // an ordinary click
    ColumnToContent,         // the clicked column to its widest cell
    ColumnToHeader,          // the clicked column to its header text
    AllToContent,            // every column, one by one, to its widest cell
    AllToHeader,             // every column, one by one, to its header text
    AllToLargerOfBoth,       // every column to its widest cell, then widened to its header text
};

// Option, Control, Shift and Command as held during the click. Control decides
// before Shift, and Shift before Command.
HeaderClick headerClickForKeys(bool option, bool control, bool shift, bool command);
// The same from Qt's modifiers: Option is Alt, Control is Meta, Command is Ctrl.
HeaderClick headerClickForModifiers(Qt::KeyboardModifiers modifiers);

// A width read from a datafile, as a column can have it: from 0 to 3000 (nothing that
// is not a number gives 0).
double usableColumnWidth(double stored);

// The smallest width a fitted column gets: twice the header font's point size.
double minimumFittedWidth(double headerPointSize);
// The room left beside a fitted text: half the fields font size, rounded down.
double textPadding(double fieldsFontSize);

// The text column fitted to its header text: the stored text column width when the
// text needs more, else the text's width, at least the minimum.
double textColumnHeaderWidth(double padding, double titleWidth, double storedTextWidth, double minimum);
// A field column fitted to its header text, at least the minimum.
double fieldColumnHeaderWidth(double padding, double titleWidth, double minimum);

// What of a freeform text counts when the text column is fitted to its cells: the
// text up to its first line feed, or without one the whole text less a final line
// terminator.
QString textColumnFittingString(const QString &text);

}  // namespace ListViewColumnWidths
