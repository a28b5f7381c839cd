// The values of deleted fields go: the session removes them, the window first
// leaves the Basic table on its first row.

#include "EditorWindowController.h"

#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"

void EditorWindowController::removeDeletedFields()
{
    if (!document() || !m_session->catalog())
        return;
    if (settings()->mode() == QLatin1String("Basic") && m_editorTableController)
        m_editorTableController->selectRow(0);
    m_session->removeDeletedFieldValues();
}
