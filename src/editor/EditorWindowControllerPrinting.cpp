// The print commands: the shown record written back, then printing asked.

#include "EditorWindowController.h"

#include "EditorPrintingHook.h"
#include "EditorTableController.h"
#include "EditorTableView.h"

namespace {

// One hook serves all windows. It is returned by reference so that setPrintingHook can replace it
// in place; until then it is empty.
std::shared_ptr<EditorPrintingHook> &printingHook()
{
    static std::shared_ptr<EditorPrintingHook> hook;
    return hook;
}

}  // namespace

void EditorWindowController::setPrintingHook(std::shared_ptr<EditorPrintingHook> hook)
{
    // Setting a null hook turns printing off, because canPrint tests for it.
    printingHook() = std::move(hook);
}

bool EditorWindowController::canPrint() const
{
    return printingHook() && !m_session->nowSyncing();
}

void EditorWindowController::printCurrentRecord(QObject *sender)
{
    Q_UNUSED(sender);
    if (!canPrint())
        return;
    // The edits are written back before the hook is called, so that what it reads of the record is
    // current. The three commands below keep the same order.
    saveIfDifferentRecord(nullptr);
    // The record is fetched by index only after the saving, not kept from before it.
    printingHook()->printRecordForWindow(m_session->recordAtIndex(m_session->indexOfShownRecord()), this);
}

void EditorWindowController::printAllIndividualBasicViewRecords(QObject *sender)
{
    Q_UNUSED(sender);
    if (!canPrint())
        return;
    saveIfDifferentRecord(nullptr);
    printingHook()->printAllIndividualBasicViewRecords(this);
}

void EditorWindowController::printAllContinuousBasicViewRecords(QObject *sender)
{
    Q_UNUSED(sender);
    if (!canPrint())
        return;
    saveIfDifferentRecord(nullptr);
    printingHook()->printAllContinuousBasicViewRecords(this);
}

void EditorWindowController::printAllListViewRecords(QObject *sender)
{
    Q_UNUSED(sender);
    if (!canPrint())
        return;
    saveIfDifferentRecord(nullptr);
    // The hook receives a null table when the window has no table controller.
    printingHook()->printAllListViewRecordsListTableView(
        this, m_editorTableController ? m_editorTableController->listTableView() : nullptr);
}
