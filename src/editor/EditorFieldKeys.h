#pragma once

// The keys that move the editing position of an editor window between the shown
// record's fields and between records ("selectNextField:", "selectPreviousField:",
// "selectNextRecord:", "selectPreviousRecord:"), and the commands that edit the
// current field ("activateField:", "activateFieldInNextRecord:"). In List view
// the freeform text column is passed over; the positions wrap round.

class EditorWindowController;

class EditorFieldKeys {
public:
    static void installActions(EditorWindowController *window);
    // The current table takes the focus, its current field in editing.
    static void activateField(EditorWindowController *window);
};
