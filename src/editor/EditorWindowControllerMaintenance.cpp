// Record maintenance the window asks of its session: deleting an empty record
// the user leaves, the whole-record sort, removing duplicate records and the
// values of deleted fields.

#include "EditorWindowController.h"

#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"

void EditorWindowController::deleteIfEmptyRecordAtIndex(qint64 index)
{
    m_session->deleteIfEmptyRecordAtIndex(index);
}

void EditorWindowController::sortDatafileByWholeRecord()
{
    m_session->sortDatafileByWholeRecord();
}

qint64 EditorWindowController::stripDuplicateRecords(bool compareRTFD)
{
    return m_session->stripDuplicateRecords(compareRTFD);
}

void EditorWindowController::removeDeletedFields()
{
    if (!document() || !catalog())
        return;
    if (settings()->mode() == QLatin1String("Basic") && m_editorTableController)
        m_editorTableController->selectRow(0);
    m_session->removeDeletedFieldValues();
}
