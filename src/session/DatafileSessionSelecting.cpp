// Which records are selected and in what order: omitting the shown record,
// reverting to the previous selection, switching to the omitted records,
// selecting all, selecting by criteria and sorting by criteria. The window
// decides whether the records may be reordered now (not behind a sheet).

#include "DatafileSession.h"

#include "DatafileSettingsData.h"
#include "SortCriteriaData.h"
#include "SubsetSortCriteriaData.h"
#include "SubsetSortedData.h"

void DatafileSession::writeBackShownRecord()
{
    if (m_view)
        m_view->writeBackShownRecord();
}

void DatafileSession::showFirstAfterReselecting(qint64 index)
{
    showRecordAtIndex(index);
    // Nothing left to show: the lists still follow the new selection.
    if (!isValidRecord(m_shownRecord))
        Q_EMIT recordsChanged();
}

void DatafileSession::omitShownRecord()
{
    if (!m_catalog || !m_shownRecord)
        return;
    writeBackShownRecord();
    autoSaveChanges(false);
    const qint64 index = indexOfShownRecord();
    m_catalog->omitIdentifierRebuild(m_shownRecord->identifier(), true);
    // The record that moved up into its place, or the first when it was the last.
    showFirstAfterReselecting(index);
}

void DatafileSession::revertToPreviousSelection()
{
    if (!m_catalog)
        return;
    writeBackShownRecord();
    m_catalog->revertToPrevious();
    showRecord(m_shownRecord);
    if (!isValidRecord(m_shownRecord))
        showFirstAfterReselecting(0);
}

bool DatafileSession::switchToOmitted()
{
    if (!m_catalog)
        return false;
    writeBackShownRecord();
    if (!m_catalog->switchToOmitted())
        return false;
    showRecord(m_shownRecord);
    return true;
}

void DatafileSession::selectAllRecords()
{
    if (!m_catalog)
        return;
    writeBackShownRecord();
    auto s = settings();
    SubsetSortCriteriaDataPtr criteria = s->criteria();
    if (!criteria)
        criteria = SubsetSortCriteriaData::criteria();
    m_catalog->resetSubsetCriteria(criteria);
    s->setCriteria(criteria);
    m_catalog->selectWithCriteriaFromOmitted(criteria, false);
    showRecord(m_shownRecord);
}

void DatafileSession::selectRecordsWithCriteria(const SubsetSortCriteriaDataPtr &criteria)
{
    if (!m_catalog)
        return;
    writeBackShownRecord();
    if (criteria)
        settings()->setCriteria(criteria);
    m_catalog->selectWithCriteriaFromOmitted(criteria, m_fromOmitted);
    autoSaveChanges(false);
    showFirstAfterReselecting(0);
    if (m_view)
        m_view->didMoveToRecord();
}

void DatafileSession::sortRecordsWithCriteria(const SortCriteriaDataPtr &criteria)
{
    if (!m_catalog || !criteria)
        return;
    writeBackShownRecord();
    m_catalog->setCriteria(criteria);
    // The name, word and postal code terms read the document's address blocks.
    m_catalog->setDocument(document());
    m_catalog->sort();
    showFirstRecordAfterReordering();
}

void DatafileSession::selectEveryRecordOfCatalog()
{
    if (!m_catalog)
        return;
    m_catalog->selectAll();
    settings()->setCriteria(m_catalog->subsetCriteria());
}

void DatafileSession::showFirstRecordAfterReordering()
{
    showRecordAtIndex(0);
    if (m_view)
        m_view->didMoveToRecord();
    setDatafileChanged();
}

void DatafileSession::selectAllAndShowFirst(const RecordDataPtr &shownBefore, bool removeDuplicates)
{
    if (!m_catalog)
        return;
    // A batch appends its entries to the catalog as they are stored, past the selection list.
    m_catalog->rebuildSelectedIdentifiers();
    writeBackShownRecord();
    selectEveryRecordOfCatalog();
    if (removeDuplicates)
        stripDuplicateRecords(false);
    // Leaving the record it showed, as moving to the first record does.
    autoSaveChanges(false);
    const auto showFirst = [this] { showRecordAtIndex(0); };
    if (!deleteIfEmpty(shownBefore, showFirst))
        showFirst();
    if (m_view)
        m_view->didMoveToRecord();
    // Shown again or not, the lists follow the records added.
    Q_EMIT recordsChanged();
}
