#pragma once

// The commands of the Records menu ("goToNextRecord:", "goBackOneRecord:",
// "makeThisTheFirstRecord:", "moveAfterRecordNumber:" ...), the selecting
// commands ("deselectCurrentRecord:", "selectAllRecords:", "switchToOmitted:",
// "revertToPreviousSelection:"), the Sort Tasks items and the List view's quick
// sorts: each window's actions, routed to its session. The window's validation
// chain still decides first; sent anyway, a selecting command does nothing
// while the session may not reorder its records.

#include "MenuBuilder.h"

#include <QList>

class EditorWindowController;

class EditorSessionCommands {
public:
    static void installActions(EditorWindowController *window);
    // The Records menu's items: title, action, key equivalent, modifiers.
    static QList<MenuItemSpec> recordsMenuItems();
};
