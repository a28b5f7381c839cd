/*
 * Joins synchronisation to the application in one pass: leftover downloads are swept, the File
 * menu gets its items, and two callbacks are left with EditorWindowController, one installing the
 * sync actions on a window and one stopping its network services.
 */
#include "SyncRegistration.h"

#include "EditorWindowController.h"
#include "EditorWindowSyncController.h"
#include "QKSharedController.h"
#include "Strings.h"
#include "SyncDownload.h"

void registerSync()
{
    // The flag is set before any work, so a second call returns at once instead of adding the menu
    // items and the installer again.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // What synchronisations killed in an earlier run left behind.
    SyncDownload::removeLeftovers();
    // The extra item goes in ahead of the last one: of four items it takes index 3 and the old
    // last moves to 4. The list must therefore not be empty.
    QList<MenuItemSpec> items = EditorWindowSyncController::menuItems();
    // The phone's list of datafiles is the application's, not a window's.
    items.insert(items.size() - 1,
                 MenuItemSpec::item(localizedString(QStringLiteral("WiFi Datafiles on Norvane Mobile PLUS...")),
                                    QStringLiteral("startWiFiListRequest:")));
    QKSharedController::addMainMenuItems(QStringLiteral("File"), items, QStringLiteral("quit:"));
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
