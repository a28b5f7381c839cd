#pragma once

// The whole-datafile commands of the editor window: a copy as the other type,
// the selected records to a new file, deleting the selected records, splitting
// the datafile in two, merging another datafile into it, the read-only clone
// window and showing the file in the file manager.
//
// Copies are written to their file, read back and opened from it; nothing is
// deleted here before the new file has been read back. A copy never goes over
// the file of an open datafile.
//
// Definitions by concern:
//   EditorWindowDatafileControllerActions.cpp  the actions, their menu items, clone window, file manager
//   EditorWindowDatafileControllerCopies.cpp   type copies, selected records, deleting them, splitting
//   EditorWindowDatafileControllerMerge.cpp    merging another datafile

#include "EditorWindowRecordsController.h"

#include <QString>

#include <functional>

class EditorWindowController;

class EditorWindowDatafileController {
public:
    static void installActions(EditorWindowController *windowController, const EditorWindowActionAdder &add);
    // The File menu's items for these commands.
    static QList<MenuItemSpec> menuItems();
    // Adds them to the File menu (once).
    static void registerMenuItems();

    // ---- copies
    // "saveAsOtherFormatDatafile:": a mobile datafile as a desktop one, a desktop one as a mobile one.
    static void saveAsOtherFormatDatafile(EditorWindowController *windowController);
    static void saveAsNorvaneMobileDatafile(EditorWindowController *windowController);
    static void saveAsNorvane3Datafile(EditorWindowController *windowController);
    // The selected records into a new desktop datafile, opened beside this one;
    // done(true) once it was written and read back, done(false) when cancelled or
    // refused (the reason shown).
    static void performSaveSelectedAs(EditorWindowController *windowController, std::function<void(bool)> done = {});
    // Every selected record deleted, then the datafile saved.
    static void deleteSelectedRecords(EditorWindowController *windowController);
    // The selected records, or the second half of all, moved into a new datafile.
    static void splitDatafile(EditorWindowController *windowController);
    static void splitDatafileDidEnd(EditorWindowController *windowController, int returnCode);
    // The alert about a mobile copy larger than the phone handles well.
    static void reportFileTooLarge(const QString &megabytes);

    // The name the save panels propose: the title changed only within its last six characters.
    enum class Copy { Mobile, Desktop, Selected };
    static QString suggestedName(const QString &title, Copy copy);
    // The size text of the mobile-size alert: megabytes cut after one decimal.
    static QString megabytesText(qint64 bytes);

    // ---- merging
    static void mergeDatafiles(EditorWindowController *windowController);
    // mode 0: the incoming records appended and duplicates removed; 1: put first, duplicates kept.
    static void combineDatafiles(EditorWindowController *windowController, qint64 mode);
    // The merge of the property list at path (read, never opened as a document);
    // the message and informative text to show once the datafile was reopened.
    struct MergeResult {
        QString message;
        QString informative;
        bool readable = true;  // false: nothing changed, the message (if any: none after Stop) tells why
    };
    static MergeResult mergeFile(EditorWindowController *windowController, const QString &path, qint64 mode);

    // An alert with the one button OK, as a sheet on window when there is one.
    static void showAlert(QWidget *window, const QString &message, const QString &informative);

    // ---- windows
    static EditorWindowController *openCloneWindowAndReturnController(EditorWindowController *windowController);
    // Shows the datafile's file selected in the file manager.
    static void revealInFinder(EditorWindowController *windowController);
};
