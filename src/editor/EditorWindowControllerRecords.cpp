// What the session asks of the window as its view.

#include "EditorWindowController.h"

#include "DatafileSession.h"
#include "Sheets.h"

// ---- the session's view

void EditorWindowController::writeBackTypedText()
{
    updateCurrentRecord();
}

void EditorWindowController::writeBackTypedTextInPlace()
{
    endEditing();
    saveIfDifferentRecord(nullptr);
}

void EditorWindowController::writeBackShownRecord()
{
    endEditing();
    updateCurrentRecord();
    saveIfDifferentRecord(m_session->shownRecord());
}

void EditorWindowController::didMoveToRecord()
{
    freshenWindowContentSettings();
}

bool EditorWindowController::showsSheet() const
{
    return Sheets::hasSheet(windowIfLoaded());
}
