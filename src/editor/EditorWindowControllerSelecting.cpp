// Which records are selected and in what order: omitting the shown record,
// reverting to the previous selection, switching to the omitted records,
// selecting all, the selection the Select Records sheet asks for, sorting by
// criteria (the sort sheets, named sort tasks, the quick sorts) and storing a
// named sort task.

#include "EditorWindowController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorStatusBar.h"
#include "EditorTableController.h"
#include "ModalPresenter.h"
#include "Sheets.h"
#include "SortCriteriaData.h"
#include "SubsetSortCriteriaData.h"
#include "SubsetSortedData.h"

namespace {

const QString kTextIdentifier = QStringLiteral("Text");

}  // namespace

bool EditorWindowController::canReorderRecords() const
{
    // A key equivalent reaches the window behind its sheet: a sheet that reads
    // the records (a sort, a selection, an import) must not see them change.
    return g_catalog && !g_nowSyncing && !Sheets::hasSheet(windowIfLoaded());
}

bool EditorWindowController::haveCurrentSelection() const
{
    return g_catalog && g_catalog->countSelected() != g_catalog->count();
}

void EditorWindowController::writeBackShownRecord()
{
    endEditing();
    updateCurrentRecord();
    saveIfDifferentRecord(g_currentRecord);
}

void EditorWindowController::showFirstAfterReselecting(qint64 index)
{
    loadRecordAtIndex(index);
    // Nothing left to show: the tables and the status line still show the new selection.
    if (!isValidRecord(g_currentRecord)) {
        if (m_editorTableController)
            m_editorTableController->reload();
        reloadStatusBar();
    }
}

// ---- the selection

void EditorWindowController::deselectCurrentRecord(QObject *sender)
{
    Q_UNUSED(sender);
    if (!canReorderRecords() || !g_currentRecord)
        return;
    endEditing();
    updateCurrentRecord();
    autoSaveChanges(false);
    const qint64 index = indexOfCurrentRecord();
    g_catalog->omitIdentifierRebuild(g_currentRecord->identifier(), true);
    // The record that moved up into its place, or the first when it was the last.
    showFirstAfterReselecting(index);
}

void EditorWindowController::revertToPreviousSelection(QObject *sender)
{
    Q_UNUSED(sender);
    if (!canReorderRecords())
        return;
    writeBackShownRecord();
    g_catalog->revertToPrevious();
    loadCurrentRecord();
    if (!isValidRecord(g_currentRecord))
        showFirstAfterReselecting(0);
}

void EditorWindowController::switchToOmitted(QObject *sender)
{
    Q_UNUSED(sender);
    if (!canReorderRecords())
        return;
    writeBackShownRecord();
    if (!g_catalog->switchToOmitted()) {
        Workspace::beep();
        return;
    }
    loadCurrentRecord();
}

void EditorWindowController::selectAllRecords(QObject *sender)
{
    Q_UNUSED(sender);
    if (!canReorderRecords())
        return;
    writeBackShownRecord();
    auto s = settings();
    SubsetSortCriteriaDataPtr criteria = s->criteria();
    if (!criteria)
        criteria = SubsetSortCriteriaData::criteria();
    g_catalog->resetSubsetCriteria(criteria);
    s->setCriteria(criteria);
    g_catalog->selectWithCriteriaFromOmitted(criteria, false);
    loadCurrentRecord();
}

void EditorWindowController::selectRecordsWithCriteria(const SubsetSortCriteriaDataPtr &criteria)
{
    if (!canReorderRecords())
        return;
    writeBackShownRecord();
    if (criteria)
        settings()->setCriteria(criteria);
    g_catalog->selectWithCriteriaFromOmitted(criteria, g_fromOmitted);
    autoSaveChanges(false);
    showFirstAfterReselecting(0);
    freshenWindowContentSettings();
}

// ---- sorting

void EditorWindowController::sortRecordsWithCriteria(const SortCriteriaDataPtr &criteria)
{
    if (!canReorderRecords() || !criteria)
        return;
    writeBackShownRecord();
    g_catalog->setCriteria(criteria);
    // The name, word and postal code terms read the document's address blocks.
    g_catalog->setDocument(document());
    g_catalog->sort();
    loadRecordAtIndex(0);
    freshenWindowContentSettings();
    setDatafileChanged();
}

void EditorWindowController::sortDatafileByCriterionDescending(qint64 kind, bool descending)
{
    const quint64 column = g_sortColumn;
    if (!canReorderRecords())
        return;
    writeBackShownRecord();
    autoSaveChanges(false);
    // The column after the fields (or any beyond them) is the freeform text.
    const plist::ArrayPtr fields = settings()->fields();
    QString identifier = kTextIdentifier;
    if (column < quint64(fields->size())) {
        const plist::DictionaryPtr definition = fields->value(qsizetype(column)).toDictionary();
        identifier = definition ? definition->string(DatafileFieldKey::identifier) : QString();
    }
    const SortCriteriaDataPtr criteria = SortCriteriaData::criteria();
    criteria->setCompareSelector(kind);
    criteria->setDescending(descending);
    criteria->setPrimaryFieldIdentifier(identifier);
    criteria->setSecondaryFieldIdentifier(QString());
    criteria->setCaseSensitive(false);
    // The settings' stored criteria stay as they are.
    sortRecordsWithCriteria(criteria);
}

void EditorWindowController::addCriteriaWithTitle(const SortCriteriaDataPtr &criteria, const QString &title)
{
    if (!criteria || title.isEmpty())
        return;
    auto s = settings();
    plist::DictionaryPtr tasks = s->sortTasksList();
    if (!tasks)
        tasks = plist::Dictionary::make();
    // A task of the same title is replaced.
    tasks->insert(title, plist::Value(criteria->dictionary()).deepCopy());
    s->setSortTasksList(tasks);
    setupSortTasksMenu();
}
