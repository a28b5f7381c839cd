// The link commands as actions of the editor window, their validation and
// their items in the Records menu.

#include "EditorWindowLinksController.h"

#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "Strings.h"

#include <QPointer>

namespace {

const QString kCreateLinksForAllTelephoneNumbers = QStringLiteral("createLinksForAllTelephoneNumbers:");

}  // namespace

bool EditorWindowLinksController::validateAction(EditorWindowController *w, const QString &action)
{
    Q_UNUSED(action);
    // It writes records: never in a clone, while synchronising, or where edits cannot be saved.
    return w && fieldcommands::mayChangeRecords(w);
}

QList<EditorWindowAction> EditorWindowLinksController::actions(EditorWindowController *windowController)
{
    const QPointer<EditorWindowController> w(windowController);
    return {
        {kCreateLinksForAllTelephoneNumbers, [w](QObject *) { createLinksForAllTelephoneNumbers(w); },
         [w](ValidatedItem &) { return validateAction(w, kCreateLinksForAllTelephoneNumbers); }},
    };
}

void EditorWindowLinksController::installActions(EditorWindowController *windowController,
                                                 const EditorWindowActionAdder &add)
{
    if (!add)
        return;
    for (const EditorWindowAction &action : actions(windowController))
        add(action.name, action.handler, action.validator);
}

QList<MenuItemSpec> EditorWindowLinksController::menuItems()
{
    return {
        MenuItemSpec::separator(),
        MenuItemSpec::item(localizedString(QStringLiteral("Link All Telephone Numbers")),
                           kCreateLinksForAllTelephoneNumbers),
    };
}
