#include "SyncRegistration.h"

#include "EditorWindowController.h"
#include "EditorWindowSyncController.h"
#include "QKSharedController.h"

void registerSync()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QKSharedController::addMainMenuItems(QStringLiteral("File"), EditorWindowSyncController::menuItems(),
                                         QStringLiteral("quit:"));
    EditorWindowController::addActionInstaller([](EditorWindowController *controller) {
        EditorWindowSyncController::installActions(
            controller, [controller](const QString &name, Responder::Handler handler, Responder::Validator validator) {
                controller->addWindowAction(name, std::move(handler), std::move(validator));
            });
    });
    EditorWindowController::setNetServicesShutdown([](EditorWindowController *controller) {
        if (EditorWindowSyncController *sync = EditorWindowSyncController::forWindow(controller))
            sync->shutDownNetServices();
    });
}
