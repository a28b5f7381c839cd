#pragma once

// The one ordered chain of tests that enables or disables every menu item and
// toolbar item whose action reaches an editor window, whoever performs the
// action (the window, a command folder, a text view, the document or the
// application). The first row whose test applies decides:
//
//   1. clone window: every command that writes records, its settings or its
//      file, and the panels and selections a clone does not offer: NO
//   2. synchronising: Copy and Quit YES, every other action NO
//   3. edits cannot be saved (read-only datafile, a lock another copy holds,
//      the password not given): every command that writes records NO
//   4. no shown record: the commands that act on it (delete, move, print, copy
//      it) and pasting or typing into it NO
//   5. the shown record is locked: the commands that edit it NO
//   6. the Freeform Text Area is not the focus: its formatting commands NO
//   7. mobile datafile: the rich-text commands NO
//   8. one condition of the command's own (Save: the window may save; the
//      single delete commands: two or more records; ...)
//   9. every other action YES
//
// It is a pure function of the window's state, so it is tested without widgets.
// EditorWindowController fills the state and asks it for every item; a command's
// own validator (addWindowAction) only adds what the chain does not know.

#include <QString>

struct EditorValidationState {
    bool clone = false;
    bool syncing = false;
    bool editsCanBeSaved = true;     // editsCanBeSaved(): not read-only, not locked, password given
    bool maySave = true;             // canSaveChanges()
    bool textAreaActive = false;     // the Freeform Text Area is the focus
    bool findBoxActive = false;      // the find box is the focus
    bool tableActive = false;        // a table or its field editor is the focus
    bool textSelection = false;      // the focus widget has selected text
    bool mobile = false;
    bool hasSyncID = false;
    bool fieldWrapping = false;      // the settings' fieldWrapping
    bool basicMode = true;           // the settings' mode is "Basic"
    bool shownRecord = true;         // a record is shown
    bool shownRecordLocked = false;
    qint64 fieldCount = 0;           // field definitions of the datafile
    qint64 catalogCount = 0;         // catalog entries, selected or not
    qint64 selectedCount = 0;
    qint64 historyCount = 0;         // viewed-record history entries
    qint64 historyIndex = 0;
    qint64 findEntryMode = 0;        // 0: the classic entry style
    qint64 windowControllerCount = 1;  // windows of the document (2: a clone is open)
};

namespace EditorValidation {

bool validateAction(const QString &action, const EditorValidationState &state);

// The commands that write the datafile's records, fields, their order or its
// text: refused in a clone and in a window whose edits cannot be saved.
bool writesRecords(const QString &action);
// The commands that change the shown record's text in place: a locked record refuses them.
bool editsShownRecord(const QString &action);
// Every action the chain names in a rule of its own (for tests and benchmarks).
QStringList namedActions();

}  // namespace EditorValidation
