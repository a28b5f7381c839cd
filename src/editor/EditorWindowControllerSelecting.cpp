// Which records are selected and in what order, as the window's commands ask
// the session for it (omit, revert, switch, select all, the Select Records
// sheet, sorting by criteria: the sort sheets, named sort tasks, the quick
// sorts), and storing a named sort task.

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
    return m_session->catalog() && !m_session->nowSyncing() && !Sheets::hasSheet(windowIfLoaded());
}

bool EditorWindowController::haveCurrentSelection() const
{
    return m_session->catalog() && m_session->catalog()->countSelected() != m_session->catalog()->count();
}

void EditorWindowController::writeBackShownRecord()
{
    endEditing();
    updateCurrentRecord();
    saveIfDifferentRecord(m_session->shownRecord());
}

// ---- the selection (the session's, once the window lets the records be reordered)

void EditorWindowController::deselectCurrentRecord(QObject *sender)
{
    Q_UNUSED(sender);
    if (canReorderRecords())
        m_session->omitShownRecord();
}

void EditorWindowController::revertToPreviousSelection(QObject *sender)
{
    Q_UNUSED(sender);
    if (canReorderRecords())
        m_session->revertToPreviousSelection();
}

void EditorWindowController::switchToOmitted(QObject *sender)
{
    Q_UNUSED(sender);
    if (canReorderRecords() && !m_session->switchToOmitted())
        Workspace::beep();
}

void EditorWindowController::selectAllRecords(QObject *sender)
{
    Q_UNUSED(sender);
    if (canReorderRecords())
        m_session->selectAllRecords();
}

void EditorWindowController::selectRecordsWithCriteria(const SubsetSortCriteriaDataPtr &criteria)
{
    if (canReorderRecords())
        m_session->selectRecordsWithCriteria(criteria);
}

// ---- sorting

void EditorWindowController::sortRecordsWithCriteria(const SortCriteriaDataPtr &criteria)
{
    if (canReorderRecords())
        m_session->sortRecordsWithCriteria(criteria);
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
