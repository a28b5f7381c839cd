#pragma once

// The selection and sort commands that go through a sheet: Select Records
// (from the selected records, or from the omitted ones) and Sort Records (the
// field-based sheet for a datafile with fields, the freeform one without), and
// what the window does when they end with OK. The editor window performs the
// other selection and sort commands; the Select and Sort menus hold them all.

#include "MenuBuilder.h"

#include <QList>

class EditorWindowController;
class SelectRecordsSheetController;
class SortRecordsSheetController;

namespace SelectionSortCommands {

// "selectRecords:", "selectFromOmitted:" and "sortDatafile:" join the window's actions.
void installActions(EditorWindowController *window);

// The Select Records sheet on the window, selecting from the omitted records or not.
void selectRecordsFrom(EditorWindowController *window, bool fromOmitted);
// OK: the criteria written, stored and selected with; the sheet reset.
void selectRecordsSheetDidEnd(EditorWindowController *window, SelectRecordsSheetController *sheet);
// The sort sheet for the window's datafile.
void sortDatafile(EditorWindowController *window);
// OK (either sheet): the records sorted, the sort kept as a named sort task when titled; the sheet reset.
void sortRecordsSheetDidEnd(EditorWindowController *window, SortRecordsSheetController *sheet);

QList<MenuItemSpec> selectMenuItems();
QList<MenuItemSpec> sortMenuItems();

}  // namespace SelectionSortCommands
