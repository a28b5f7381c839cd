// Which records are selected and in what order: omitting the shown record,
// reverting to the previous selection, switching to the omitted records,
// selecting all, selecting by criteria, sorting by criteria and the quick
// sorts of a column; where the window opens. The commands
// ask first whether the records may be reordered now (not behind a sheet).

#include "DatafileSession.h"

#include "DatafileSettingsData.h"
#include "SortCriteriaData.h"
#include "SubsetSortCriteriaData.h"
#include "SubsetSortedData.h"

#include "platform/LongJob.h"

#include <vector>

namespace {

const QString kTextIdentifier = QStringLiteral("Text");

}  // namespace

bool DatafileSession::canReorderRecords() const
{
    // A key equivalent reaches the window behind its sheet: a sheet that reads
    // the records (a sort, a selection, an import) must not see them change.
    return m_catalog && !m_nowSyncing && !(m_view && m_view->showsSheet());
}

bool DatafileSession::haveCurrentSelection() const
{
    return m_catalog && m_catalog->countSelected() != m_catalog->count();
}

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
    if (!canReorderRecords() || !m_shownRecord)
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
    if (!canReorderRecords())
        return;
    writeBackShownRecord();
    m_catalog->revertToPrevious();
    showRecord(m_shownRecord);
    if (!isValidRecord(m_shownRecord))
        showFirstAfterReselecting(0);
}

bool DatafileSession::switchToOmitted()
{
    if (!canReorderRecords())
        return true;
    writeBackShownRecord();
    if (!m_catalog->switchToOmitted())
        return false;
    showRecord(m_shownRecord);
    return true;
}

void DatafileSession::selectAllRecords()
{
    if (!canReorderRecords())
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

bool DatafileSession::selectRecordsWithCriteria(const SubsetSortCriteriaDataPtr &criteria, LongJob *job)
{
    if (!canReorderRecords())
        return true;
    writeBackShownRecord();
    // The records are tested on the job's worker, reading the records and the
    // catalog, which nothing changes meanwhile; nothing is stored before.
    const SubsetSortCriteriaDataPtr given = criteria ? criteria : SubsetSortCriteriaData::criteria();
    std::vector<char> chosen;
    const auto test = [&](LongJob::Control *control) {
        chosen = m_catalog->chosenByCriteriaFromOmitted(given, m_fromOmitted, control);
    };
    if (job) {
        if (job->run(m_catalog->count(), [&](LongJob::Control &control) { test(&control); })
            == LongJob::Outcome::Stopped)
            return false;
    } else {
        test(nullptr);
    }
    if (criteria)
        settings()->setCriteria(criteria);
    m_catalog->selectChosenWithCriteriaFromOmitted(chosen, given, m_fromOmitted);
    autoSaveChanges(false);
    showFirstAfterReselecting(0);
    if (m_view)
        m_view->didMoveToRecord();
    return true;
}

bool DatafileSession::sortRecordsWithCriteria(const SortCriteriaDataPtr &criteria, LongJob *job)
{
    if (!canReorderRecords() || !criteria)
        return true;
    writeBackShownRecord();
    const QKSortCriteriaDataPtr before = m_catalog->criteria();
    m_catalog->setCriteria(criteria);
    // The name, word and postal code terms read the document's address blocks,
    // by its settings read here as the sort is prepared.
    m_catalog->setDocument(document());
    const std::shared_ptr<SortedData::SortWork> work = m_catalog->prepareSort(true);
    // The order is worked out on the job's worker, reading the records and the
    // catalog, which nothing changes meanwhile; a sort by address blocks that
    // only the document's thread builds runs here.
    bool stopped = false;
    if (job && !SortedData::sortReadsAddressBlocks(*work)) {
        stopped = job->run(m_catalog->count(), [&](LongJob::Control &control) {
            m_catalog->workOutSort(*work, &control);
        }) == LongJob::Outcome::Stopped;
    } else {
        m_catalog->workOutSort(*work, nullptr);
    }
    // Stopped, the catalog is as it was, its criteria too.
    if (stopped || !m_catalog->finishSort(*work)) {
        m_catalog->setCriteria(before);
        return false;
    }
    showFirstRecordAfterReordering();
    return true;
}

void DatafileSession::sortByColumnCriterionDescending(quint64 column, qint64 kind, bool descending, LongJob *job)
{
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
    sortRecordsWithCriteria(criteria, job);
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

void DatafileSession::selectAllAndShowFirst(const RecordDataPtr &shownBefore, bool removeDuplicates, LongJob *job)
{
    if (!m_catalog)
        return;
    // A batch appends its entries to the catalog as they are stored, past the selection list.
    m_catalog->rebuildSelectedIdentifiers();
    writeBackShownRecord();
    selectEveryRecordOfCatalog();
    if (removeDuplicates)
        stripDuplicateRecords(false, job);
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

qint64 DatafileSession::recordToOpen()
{
    auto s = settings();
    const qint64 last = lastIndex();
    if (s->settingExistsForKey(DatafileSettingsKey::openToRecord)) {
        if (s->openToFirstRecord())
            return 0;
        if (s->openToLastRecord())
            return last;
        const QString mostRecent = s->mostRecentRecord();
        if (mostRecent.isEmpty())
            return 0;
        // Not selected any more: the load falls back to the first selected record.
        return indexOfRecordWithIdentifier(mostRecent);
    }
    if (s->openToLastRecord()) {
        s->setOpenToRecord(4);
        return last;
    }
    s->setOpenToRecord(3);
    return 0;
}
