/*
 * Calls each part's registration in a fixed sequence: editor windows and their password prompt,
 * then the command groups, then the palette and settings sheet that join editor windows. Moving a
 * command group's call changes its menu position.
 */
#include "CommandFolders.h"

#include "EnterPasswordSheetController.h"
#include "RecordInfoPaletteController.h"
#include "SettingsSheetController.h"

#include "editor/EditorWindowController.h"
#include "exchange/ExchangeRegistration.h"
#include "operations/OperationsRegistration.h"
#include "search/SearchRegistration.h"
#include "sync/SyncRegistration.h"

void registerCommandFolders()
{
    EditorWindowController::registerWithDocuments();
    EnterPasswordSheetController::registerAsPasswordPrompt();
    registerSearch();
    registerOperations();
    registerExchange();
    registerSync();
    RecordInfoPaletteController::registerWithEditorWindows();
    SettingsSheetController::registerWithEditorWindows();
}
