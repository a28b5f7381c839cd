#pragma once

// The record commands of the editor window: adding records, deleting the shown
// record or every selected one, and the backup written before a bulk deletion.
// They act on an EditorWindowController and reach the model through it.
//
// A new record goes into the catalog of every window of the document through
// "DidAddRecordNotification"; a deleted one leaves it through
// "WillDeleteRecordNotification" (a bulk deletion's records in one notice,
// see DatafileSession::postWillDeleteRecords). A clone window never
// adds or deletes records, and nothing happens while the window synchronises.
//
// Definitions by concern:
//   EditorWindowRecordsControllerAdding.cpp    the three forms of adding, auto-add content
//   EditorWindowRecordsControllerPasting.cpp   new records from the clipboard, the toolbar item's keys
//   EditorWindowRecordsControllerDeleting.cpp  the questions, single and bulk deletion
//   EditorWindowRecordsControllerExtras.cpp    duplicating, copying, table of contents, duplicates, locks
//   EditorWindowRecordsControllerActions.cpp   the actions, their validation, the menu items

#include "MenuBuilder.h"
#include "RecordData.h"
#include "Responder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class EditorWindowController;
class QMimeData;

// One command as the window registers it with the responder chain.
struct EditorWindowAction {
    QString name;  // "addRecord:"
    Responder::Handler handler;
    Responder::Validator validator;
};
using EditorWindowActionAdder =
    std::function<void(const QString &name, Responder::Handler handler, Responder::Validator validator)>;

class EditorWindowRecordsController {
public:
    // ---- the commands' registration
    // Every record command of this class, each with its validation.
    static QList<EditorWindowAction> actions(EditorWindowController *windowController);
    // Hands every action to add (the window's Responder::addAction).
    static void installActions(EditorWindowController *windowController, const EditorWindowActionAdder &add);
    // The Records menu's items for these commands.
    static QList<MenuItemSpec> menuItems();
    // Adds these items and the field commands' items to the main menu's Records
    // menu (once; later calls do nothing).
    static void registerMenuItems();
    // Whether the command may be chosen now (the menus' and toolbars' validation).
    static bool validateAction(EditorWindowController *windowController, const QString &action);

    // ---- adding
    // New Record: a new record after the shown one (or first or last, as the
    // datafile's new record location says), shown and put into editing. An empty
    // shown record is reused instead.
    static void addRecord(EditorWindowController *windowController);
    // The same without placement and focus, for commands that fill the record at once.
    static void addRecordForModification(EditorWindowController *windowController);
    // A new record in the catalog that is not shown (bulk adds).
    static void addNewRecord(EditorWindowController *windowController);
    // count new records (each with the auto-add content, in order) right after
    // the record of afterIdentifier, or at the end for "", one after the other;
    // neither shown nor written back first. Their identifiers.
    static QStringList addNewRecordsAfter(EditorWindowController *windowController, qint64 count,
                                          const QString &afterIdentifier);
    // The number in decimal, zeros in front up to digitCount characters; a minus
    // sign stays in front of the zeros ("-05").
    static QString paddedNumber(qint64 n, qint64 digitCount);
    // Writes the datafile's auto-add content into the record's field values.
    static void updateAutoAddContentField(EditorWindowController *windowController, const RecordDataPtr &record);
    // A new record's last steps: moved first or last as the datafile's new
    // record location says, then the first field put into editing (the
    // Freeform Text Area without fields).
    // Puts a just-added record where the datafile's settings say new records go.
    static void placeNewRecord(EditorWindowController *windowController);
    static void placeAndActivateNewRecord(EditorWindowController *windowController);
    // The Freeform Text Area emptied into a plain state: no link, no background,
    // the datafile's text font and background colour, black text.
    static void resetFreeformTextArea(EditorWindowController *windowController);

    // ---- pasting
    // New Record, then the data read into the new record's text in the
    // richest form it holds; whether it was read (nothing read for no data).
    static bool addRecordWithPasteboard(EditorWindowController *windowController, const QMimeData *data);
    // The same with the clipboard.
    static void addRecordWithPaste(EditorWindowController *windowController);
    // The clipboard's plain text in the text's own font.
    static void addRecordWithPasteAsPlainText(EditorWindowController *windowController);
    // The New Record toolbar item: Option pastes the clipboard, Option and
    // Shift paste its plain text, otherwise nothing is pasted. Unlike New
    // Record it moves a reused empty record by the new record location too.
    static void addRecordWithToggle(EditorWindowController *windowController, Qt::KeyboardModifiers modifiers);
    // "Memory Error.": what was pasted made the text system fail.
    static void memoryErrorSheet(EditorWindowController *windowController);

    // ---- deleting the shown record
    // Asks, then deletes.
    static void deleteRecord(EditorWindowController *windowController);
    // Shift and Option held: deletes without asking; otherwise as deleteRecord.
    static void deleteRecordWithToggle(EditorWindowController *windowController, Qt::KeyboardModifiers modifiers);
    static void deleteRecordWithoutWarning(EditorWindowController *windowController);
    // The deletion itself; only for the first button's code (1000).
    static void deleteElementSheetDidEnd(EditorWindowController *windowController, int returnCode);

    // ---- deleting every selected record
    // Asks, then backs the datafile up and deletes the selected records.
    static void deleteAllSelectedRecords(EditorWindowController *windowController);
    // Only for code 1000. The records selected now are deleted once the backup
    // is written (off the main thread); a backup that cannot be written stops the
    // deletion with an alert.
    static void deleteAllSelectedRecordsDidEnd(EditorWindowController *windowController, int returnCode);
    // The deletion itself, of the records that are still there.
    static void deleteRecordsWithIdentifiers(EditorWindowController *windowController, const QStringList &identifiers);

    // ---- backups
    // Writes the datafile to the Backups folder, off the main thread; done(the
    // path written or nothing, why not) on the main thread once it is over.
    static void saveCurrentDatafileToBackups(EditorWindowController *windowController,
                                             std::function<void(const QString &path, const QString &error)> done);
    // The date-time text of backup file names.
    static QString fullDateTime();

    // ---- duplicating, copying, listing
    // A new record after the shown one with its field values (but the auto-add
    // field's) and freeform text. Nothing for an empty shown record, a beep
    // for none.
    static void duplicateCurrentRecord(EditorWindowController *windowController);
    // The shown record on the clipboard: its field values, a line each, above
    // its freeform text, in every styled form and as plain text.
    static void copyRecord(EditorWindowController *windowController);
    // "Name:\tvalue" lines, an empty line, the text's label and the plain text.
    static void copyRecordWithFieldNames(EditorWindowController *windowController);
    // A new first record listing the first line of every selected record,
    // each line a link to its record.
    static void addTOC(EditorWindowController *windowController);
    // Every record selected, then the duplicates removed, with the count told.
    static void removeDuplicateRecords(EditorWindowController *windowController);

    // ---- locks
    enum class LockChange { Lock, Unlock, Revert };
    // Every selected record locked or unlocked (the state before kept as
    // "RecordWasLocked"), or given back that kept state. Only the settings are
    // marked changed, not the document.
    static void changeAllRecordLocks(EditorWindowController *windowController, LockChange change);
    // The shown record's lock flipped.
    static void toggleRecordLocked(EditorWindowController *windowController);

    // Every record of the catalog selected again, the stored selection criteria reset.
    static void selectAllRecordsOfCatalog(EditorWindowController *windowController);
};
