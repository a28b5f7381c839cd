// The record commands as actions of the editor window, their validation and
// their items in the Records menu.

#include "EditorWindowRecordsController.h"

#include "EditorWindowController.h"
#include "EditorWindowFieldsController.h"
#include "MenuItem.h"
#include "QKSharedController.h"
#include "Strings.h"
#include "SubsetSortedData.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

const QString kAddRecord = QStringLiteral("addRecord:");
const QString kDeleteRecord = QStringLiteral("deleteRecord:");
const QString kDeleteRecordWithToggle = QStringLiteral("deleteRecordWithToggle:");
const QString kDeleteRecordWithoutWarning = QStringLiteral("deleteRecordWithoutWarning:");
const QString kDeleteAllSelectedRecords = QStringLiteral("deleteAllSelectedRecords:");

}  // namespace

bool EditorWindowRecordsController::validateAction(EditorWindowController *w, const QString &action)
{
    if (!w || w->nowSyncing() || w->isClone())
        return false;
    const auto catalog = w->catalog();
    const qint64 count = catalog ? catalog->count() : 0;
    if (action == kDeleteRecord || action == kDeleteRecordWithToggle || action == kDeleteRecordWithoutWarning)
        return count >= 2;
    if (action == kDeleteAllSelectedRecords)
        return catalog && catalog->countSelected() != count;
    return true;
}

QList<EditorWindowAction> EditorWindowRecordsController::actions(EditorWindowController *windowController)
{
    const QPointer<EditorWindowController> w(windowController);
    const auto validator = [w](const QString &action) {
        return [w, action](ValidatedItem &) { return validateAction(w, action); };
    };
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
    };
}

void EditorWindowRecordsController::installActions(EditorWindowController *windowController,
                                                   const EditorWindowActionAdder &add)
{
    if (!add)
        return;
    for (const EditorWindowAction &action : actions(windowController))
        add(action.name, action.handler, action.validator);
}

QList<MenuItemSpec> EditorWindowRecordsController::menuItems()
{
    using S = MenuItemSpec;
    return {
        S::separator(),
        S::item(localizedString(QStringLiteral("New Record")), kAddRecord, QStringLiteral("=")),
        S::item(localizedString(QStringLiteral("Delete Record")), kDeleteRecord, QStringLiteral("-")),
        S::item(localizedString(QStringLiteral("Delete All Selected Records...")), kDeleteAllSelectedRecords),
    };
}

void EditorWindowRecordsController::registerMenuItems()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QKSharedController::addMainMenuItems(QStringLiteral("Records"),
                                         menuItems() + EditorWindowFieldsController::menuItems());
}
