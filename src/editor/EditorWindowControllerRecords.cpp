// The navigation commands and the sheets that ask for a record number; the
// moving itself, and the viewed-record history, are the session's.

#include "EditorWindowController.h"

#include "DatafileSession.h"
#include "EditorWindowControllerRecordSheets.h"

void EditorWindowController::goToNextRecord(QObject *sender)
{
    Q_UNUSED(sender);
    m_session->goToNextRecord();
}

void EditorWindowController::goToPreviousRecord(QObject *sender)
{
    Q_UNUSED(sender);
    m_session->goToPreviousRecord();
}

void EditorWindowController::goToFirstRecord(QObject *sender)
{
    Q_UNUSED(sender);
    m_session->goToFirstRecord();
}

void EditorWindowController::goToLastRecord(QObject *sender)
{
    Q_UNUSED(sender);
    m_session->goToLastRecord();
}

void EditorWindowController::goBackOneRecord(QObject *sender)
{
    Q_UNUSED(sender);
    m_session->goBackOneRecord();
}

void EditorWindowController::goForwardOneRecord(QObject *sender)
{
    Q_UNUSED(sender);
    m_session->goForwardOneRecord();
}

// ---- a record number

void EditorWindowController::goToRecordNumber(QObject *sender)
{
    Q_UNUSED(sender);
    if (lastIndex() <= 0 || nowSyncing())
        return;
    GotoRecordSheetController *sheet = QKSheetController::controller<GotoRecordSheetController>();
    sheet->beginGotoSheetWithMaximum(selectedRecordCount(), window(), this);
}

void EditorWindowController::gotoRecordSheetDidEnd(qint64 n)
{
    m_session->goToRecordAtIndex(n);
}

// ---- moving the shown record

void EditorWindowController::makeThisTheFirstRecord(QObject *sender)
{
    Q_UNUSED(sender);
    m_session->makeShownTheFirstRecord();
}

void EditorWindowController::makeThisTheLastRecord(QObject *sender)
{
    Q_UNUSED(sender);
    m_session->makeShownTheLastRecord();
}

void EditorWindowController::moveAfterRecordNumber(QObject *sender)
{
    Q_UNUSED(sender);
    if (lastIndex() <= 0)
        return;
    MoveRecordSheetController *sheet = QKSheetController::controller<MoveRecordSheetController>();
    sheet->beginMoveAfterSheetWithMaximum(selectedRecordCount(), window(), this);
}

void EditorWindowController::moveAfterRecordSheetDidEndReturnCode(qint64 n, int returnCode)
{
    if (returnCode == 1)
        m_session->moveShownAfterRecordAtIndex(n);
}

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

void EditorWindowController::presentRecord(const RecordDataPtr &record)
{
    _privateLoadValidatedRecord(record);
}

void EditorWindowController::didMoveToRecord()
{
    freshenWindowContentSettings();
}

bool EditorWindowController::mayWriteDatafile() const
{
    return canSaveChanges();
}
