// The field commands as actions of the editor window, their validation and
// their items in the Records menu.

#include "EditorWindowFieldsController.h"

#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "Strings.h"

#include <QPointer>

namespace {

// Binds each field command's name to its handler, its validator and its item in the Records menu.
// The constants are the only link between the three: actions() pairs a name with the code to run,
// installActions() passes those entries to the window's adder, and menuItems() refers to the name
// alone. Validators call validateAction() afresh whenever they are asked, so the answer follows
// the window's present state. Handlers start a command without consulting it.
const QString kModifyFields = QStringLiteral("modifyFields:");
const QString kAddFieldWithContent = QStringLiteral("addFieldWithContent:");
const QString kFillEmptyFields = QStringLiteral("fillEmptyFields:");
const QString kReplaceFieldContents = QStringLiteral("replaceFieldContents:");
const QString kTransferFieldContents = QStringLiteral("transferFieldContents:");
const QString kMoveCurrentFreeformTextIntoFields = QStringLiteral("moveCurrentFreeformTextIntoFields:");
const QString kMoveAllFreeformTextIntoFields = QStringLiteral("moveAllFreeformTextIntoFields:");
const QString kTotalFieldContents = QStringLiteral("totalFieldContents:");
const QString kMoveTextElements = QStringLiteral("moveTextElements:");

}  // namespace

// The order of the tests matters. Modify Fields is answered before the test for saveable changes,
// so it needs neither that nor an existing field.
bool EditorWindowFieldsController::validateAction(EditorWindowController *w, const QString &action)
{
    if (!w || w->session().nowSyncing() || w->session().isClone())
        return false;
    if (action == kModifyFields)
        return true;
    // The bulk commands change records: only where the changes can be saved.
    if (!fieldcommands::mayChangeRecords(w))
        return false;
    // These commands make their own fields and so work in a datafile without any, but not in a
    // window with a sync ID. With no fields and no sync ID, Add Field with Content is enabled
    // while Fill Empty Fields is not.
    if (action == kAddFieldWithContent || action == kMoveTextElements)
        return !w->hasSyncID();
    return w->session().fieldCount() >= 1;
}

QList<EditorWindowAction> EditorWindowFieldsController::actions(EditorWindowController *windowController)
{
    // The actions can outlive the window. The pointer then becomes null, which makes
    // validateAction() answer false and the handler do nothing.
    const QPointer<EditorWindowController> w(windowController);
    const auto validator = [w](const QString &action) {
        // The name is captured by value because the returned function runs long after this call
        // has ended.
        return [w, action](ValidatedItem &) { return validateAction(w, action); };
    };
    const auto command = [w](void (*run)(EditorWindowController *)) {
        return [w, run](QObject *) {
            if (w)
                run(w);
        };
    };
    return {
        {kModifyFields, command(&modifyFields), validator(kModifyFields)},
        {kAddFieldWithContent, command(&addFieldWithContent), validator(kAddFieldWithContent)},
        {kFillEmptyFields, command(&fillEmptyFields), validator(kFillEmptyFields)},
        {kReplaceFieldContents, command(&replaceFieldContents), validator(kReplaceFieldContents)},
        {kTransferFieldContents, command(&transferFieldContents), validator(kTransferFieldContents)},
        {kMoveCurrentFreeformTextIntoFields, command(&moveCurrentFreeformTextIntoFields),
         validator(kMoveCurrentFreeformTextIntoFields)},
        {kMoveAllFreeformTextIntoFields, command(&moveAllFreeformTextIntoFields),
         validator(kMoveAllFreeformTextIntoFields)},
        {kTotalFieldContents, command(&totalFieldContents), validator(kTotalFieldContents)},
        {kMoveTextElements, command(&moveTextElements), validator(kMoveTextElements)},
    };
}

void EditorWindowFieldsController::installActions(EditorWindowController *windowController,
                                                  const EditorWindowActionAdder &add)
{
    if (!add)
        return;
    for (const EditorWindowAction &action : actions(windowController))
        add(action.name, action.handler, action.validator);
}

QList<MenuItemSpec> EditorWindowFieldsController::menuItems()
{
    using S = MenuItemSpec;
    // The order here is only the order on screen; it may differ from the one in actions(), since
    // items find their commands by name.
    return {
        S::separator(),
        S::item(localizedString(QStringLiteral("Modify Fields...")), kModifyFields),
        S::item(localizedString(QStringLiteral("Add Field with Content...")), kAddFieldWithContent),
        S::separator(),
        S::item(localizedString(QStringLiteral("Fill Empty Fields...")), kFillEmptyFields),
        S::item(localizedString(QStringLiteral("Replace Field Contents...")), kReplaceFieldContents),
        S::item(localizedString(QStringLiteral("Transfer Field Contents...")), kTransferFieldContents),
        S::item(localizedString(QStringLiteral("Move Current Freeform Text into Fields")),
                kMoveCurrentFreeformTextIntoFields),
        S::item(localizedString(QStringLiteral("Move All Freeform Text into Fields...")),
                kMoveAllFreeformTextIntoFields),
        S::item(localizedString(QStringLiteral("Move Text Elements...")), kMoveTextElements),
        S::item(localizedString(QStringLiteral("Total Field Contents...")), kTotalFieldContents),
    };
}
