#include "CommandFolders.h"

#include "editor/EditorWindowController.h"
#include "operations/OperationsRegistration.h"

void registerCommandFolders()
{
    EditorWindowController::registerWithDocuments();
    registerOperations();
}
