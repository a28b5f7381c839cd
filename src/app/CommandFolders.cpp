#include "CommandFolders.h"

#include "editor/EditorWindowController.h"
#include "operations/OperationsRegistration.h"
#include "sync/SyncRegistration.h"

void registerCommandFolders()
{
    EditorWindowController::registerWithDocuments();
    registerOperations();
    registerSync();
}
