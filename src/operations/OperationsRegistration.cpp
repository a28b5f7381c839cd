/*
 * Registers the menu items of the record and datafile commands, and an installer that gives an
 * editor window the actions of the record, field, link and datafile controllers.
 */
#include "OperationsRegistration.h"

#include "EditorWindowController.h"
#include "EditorWindowDatafileController.h"
#include "EditorWindowFieldsController.h"
#include "EditorWindowLinksController.h"
#include "EditorWindowRecordsController.h"

void registerOperations()
{
    // A second call returns at once, as it would otherwise register the menu items and the
    // installer again.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EditorWindowRecordsController::registerMenuItems();
    EditorWindowDatafileController::registerMenuItems();
    EditorWindowController::addActionInstaller([](EditorWindowController *controller) {
        // The four controllers share this adder, which ties their actions to the window being set
        // up.
        const EditorWindowActionAdder add = [controller](const QString &name, Responder::Handler handler,
                                                         Responder::Validator validator) {
            controller->addWindowAction(name, std::move(handler), std::move(validator));
        };
        EditorWindowRecordsController::installActions(controller, add);
        EditorWindowFieldsController::installActions(controller, add);
        EditorWindowLinksController::installActions(controller, add);
        EditorWindowDatafileController::installActions(controller, add);
    });
}
