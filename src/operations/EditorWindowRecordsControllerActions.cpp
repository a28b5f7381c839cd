// The record commands as actions of the editor window, their validation and
// their items in the Records menu.

#include "EditorWindowRecordsController.h"

#include "EditorWindowController.h"
#include "EditorWindowFieldsController.h"
#include "EditorWindowLinksController.h"
#include "MenuItem.h"
#include "QKSharedController.h"
#include "Strings.h"
#include "SubsetSortedData.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

// Each name is used for the action's registration, its validation and, where it has one, its menu
// item. Sharing the constant keeps the three in step; a differing spelling would miss the rules in
// validateAction.
const QString kAddRecord = QStringLiteral("addRecord:");
const QString kDeleteRecord = QStringLiteral("deleteRecord:");
const QString kDeleteRecordWithToggle = QStringLiteral("deleteRecordWithToggle:");
const QString kDeleteRecordWithoutWarning = QStringLiteral("deleteRecordWithoutWarning:");
const QString kDeleteAllSelectedRecords = QStringLiteral("deleteAllSelectedRecords:");
const QString kAddRecordWithPaste = QStringLiteral("addRecordWithPaste:");
const QString kAddRecordWithPasteAsPlainText = QStringLiteral("addRecordWithPasteAsPlainText:");
const QString kAddRecordWithToggle = QStringLiteral("addRecordWithToggle:");
const QString kDuplicateCurrentRecord = QStringLiteral("duplicateCurrentRecord:");
const QString kCopyRecord = QStringLiteral("copyRecord:");
const QString kCopyRecordWithFieldNames = QStringLiteral("copyRecordWithFieldNames:");
const QString kAddTOC = QStringLiteral("addTOC:");
const QString kRemoveDuplicateRecords = QStringLiteral("removeDuplicateRecords:");
const QString kLockAllRecords = QStringLiteral("lockAllRecords:");
const QString kUnlockAllRecords = QStringLiteral("unlockAllRecords:");
const QString kRevertAllRecordsLockedState = QStringLiteral("revertAllRecordsLockedState:");
const QString kToggleRecordLocked = QStringLiteral("toggleRecordLocked:");

// Commands a clone window keeps: they read the records or only flip their locks.
bool worksInClone(const QString &action)
{
    // A list of what is allowed, so a newly added command is refused in a clone window until it is
    // named here.
    return action == kCopyRecord || action == kCopyRecordWithFieldNames || action == kLockAllRecords ||
           action == kUnlockAllRecords || action == kRevertAllRecordsLockedState || action == kToggleRecordLocked;
}

}  // namespace

// The tests run from general to particular: synchronising refuses every command, even copying,
// then a clone window refuses those that add or delete, and only then do the rules of single
// commands count. A null window is refused as well, which the validators in actions() rely on once
// their window is gone.
bool EditorWindowRecordsController::validateAction(EditorWindowController *w, const QString &action)
{
    if (!w || w->session().nowSyncing())
        return false;
    if (w->session().isClone() && !worksInClone(action))
        return false;
    // Answered from the field count alone, before the catalog is fetched; without fields there are
    // no names to copy.
    if (action == kCopyRecordWithFieldNames)
        return w->session().fieldCount() >= 1;
    const auto catalog = w->session().catalog();
    // A missing catalog counts as empty, which makes the single deletions below fail their test.
    const qint64 count = catalog ? catalog->count() : 0;
    // Deleting the shown record must leave at least one: with two records it is offered, with one
    // it is not.
    if (action == kDeleteRecord || action == kDeleteRecordWithToggle || action == kDeleteRecordWithoutWarning)
        return count >= 2;
    // Not offered while the whole catalog is selected, since that would leave no record: 10
    // selected of 10 is refused, 9 of 10 is allowed. An empty catalog is refused too, as 0 equals
    // 0.
    if (action == kDeleteAllSelectedRecords)
        return catalog && catalog->countSelected() != count;
    // Commands without a rule of their own end here, and so does a name this class doesn't know,
    // unless the window is a clone.
    return true;
}

QList<EditorWindowAction> EditorWindowRecordsController::actions(EditorWindowController *windowController)
{
    // The handlers and validators may be kept longer than the window, so they hold it by QPointer
    // and get null after its end, not a dangling pointer.
    const QPointer<EditorWindowController> w(windowController);
    // Makes one validator per command. The name is captured by value, because the parameter is
    // gone by the time the menu asks. The item itself is not looked at; the answer depends on the
    // window and the name.
    const auto validator = [w](const QString &action) {
        return [w, action](ValidatedItem &) { return validateAction(w, action); };
    };
    // An entry's name and its validator's name must be the same constant, or the command would be
    // enabled by another one's rules. The two toggle commands that take modifiers read the
    // keyboard inside the handler, so the keys held when the command is chosen count, not those
    // held at registration. The three commands for all locks share one method and differ only in
    // the LockChange.
    return {
        {kAddRecord, [w](QObject *) { addRecord(w); }, validator(kAddRecord)},
        {kDeleteRecord, [w](QObject *) { deleteRecord(w); }, validator(kDeleteRecord)},
        {kDeleteRecordWithToggle,
         [w](QObject *) { deleteRecordWithToggle(w, QGuiApplication::keyboardModifiers()); },
         validator(kDeleteRecordWithToggle)},
        {kDeleteRecordWithoutWarning, [w](QObject *) { deleteRecordWithoutWarning(w); },
         validator(kDeleteRecordWithoutWarning)},
        {kDeleteAllSelectedRecords, [w](QObject *) { deleteAllSelectedRecords(w); },
         validator(kDeleteAllSelectedRecords)},
        {kAddRecordWithPaste, [w](QObject *) { addRecordWithPaste(w); }, validator(kAddRecordWithPaste)},
        {kAddRecordWithPasteAsPlainText, [w](QObject *) { addRecordWithPasteAsPlainText(w); },
         validator(kAddRecordWithPasteAsPlainText)},
        {kAddRecordWithToggle, [w](QObject *) { addRecordWithToggle(w, QGuiApplication::keyboardModifiers()); },
         validator(kAddRecordWithToggle)},
        {kDuplicateCurrentRecord, [w](QObject *) { duplicateCurrentRecord(w); }, validator(kDuplicateCurrentRecord)},
        {kCopyRecord, [w](QObject *) { copyRecord(w); }, validator(kCopyRecord)},
        {kCopyRecordWithFieldNames, [w](QObject *) { copyRecordWithFieldNames(w); },
         validator(kCopyRecordWithFieldNames)},
        {kAddTOC, [w](QObject *) { addTOC(w); }, validator(kAddTOC)},
        {kRemoveDuplicateRecords, [w](QObject *) { removeDuplicateRecords(w); }, validator(kRemoveDuplicateRecords)},
        {kLockAllRecords, [w](QObject *) { changeAllRecordLocks(w, LockChange::Lock); }, validator(kLockAllRecords)},
        {kUnlockAllRecords, [w](QObject *) { changeAllRecordLocks(w, LockChange::Unlock); },
         validator(kUnlockAllRecords)},
        {kRevertAllRecordsLockedState, [w](QObject *) { changeAllRecordLocks(w, LockChange::Revert); },
         validator(kRevertAllRecordsLockedState)},
        {kToggleRecordLocked, [w](QObject *) { toggleRecordLocked(w); }, validator(kToggleRecordLocked)},
    };
}

void EditorWindowRecordsController::installActions(EditorWindowController *windowController,
                                                   const EditorWindowActionAdder &add)
{
    // Calling an empty std::function throws, so without a receiver nothing is registered.
    if (!add)
        return;
    // The list is a temporary, but add takes the handler and validator by value, so what it keeps
    // does not depend on the list.
    for (const EditorWindowAction &action : actions(windowController))
        add(action.name, action.handler, action.validator);
}

QList<MenuItemSpec> EditorWindowRecordsController::menuItems()
{
    using S = MenuItemSpec;
    // Items carry a title and an action name but no window, so the list can be built before any
    // window exists. The toggle forms, the deletion without a question and the flipping of one
    // lock are actions without an item here. The leading separator sets the group off from what
    // stands above it in the menu. Titles are translated when the list is built.
    return {
        S::separator(),
        S::item(localizedString(QStringLiteral("New Record")), kAddRecord, QStringLiteral("=")),
        S::item(localizedString(QStringLiteral("New Record with Paste")), kAddRecordWithPaste),
        S::item(localizedString(QStringLiteral("New Record with Paste as Plain Text")), kAddRecordWithPasteAsPlainText),
        S::item(localizedString(QStringLiteral("Duplicate Record")), kDuplicateCurrentRecord),
        S::item(localizedString(QStringLiteral("Delete Record")), kDeleteRecord, QStringLiteral("-")),
        S::item(localizedString(QStringLiteral("Delete All Selected Records...")), kDeleteAllSelectedRecords),
        S::separator(),
        S::item(localizedString(QStringLiteral("Copy Record")), kCopyRecord),
        S::item(localizedString(QStringLiteral("Copy Record with Field Names")), kCopyRecordWithFieldNames),
        S::item(localizedString(QStringLiteral("Table of Contents")), kAddTOC),
        S::item(localizedString(QStringLiteral("Remove Duplicate Records")), kRemoveDuplicateRecords),
        S::separator(),
        S::item(localizedString(QStringLiteral("Lock All Records")), kLockAllRecords),
        S::item(localizedString(QStringLiteral("Unlock All Records")), kUnlockAllRecords),
        S::item(localizedString(QStringLiteral("Revert All Records' Locked State")), kRevertAllRecordsLockedState),
    };
}

void EditorWindowRecordsController::registerMenuItems()
{
    // One flag for the whole program, not one per window, because the main menu is shared; a
    // second window would otherwise add every item again.
    static bool registered = false;
    if (registered)
        return;
    // Set before the items are added, so a call that comes back in here while the menu is being
    // built adds nothing.
    registered = true;
    // The three lists go over in one call, which fixes their order: record commands, then field
    // commands, then links.
    QKSharedController::addMainMenuItems(QStringLiteral("Records"),
                                         menuItems() + EditorWindowFieldsController::menuItems() +
                                             EditorWindowLinksController::menuItems());
}
