// Moving among the selected records (first, last, next, previous, a record
// number, back and forward through the viewed records), moving the shown
// record in the catalog, and the viewed-record history.

#include "DatafileSession.h"

#include "SubsetSortedData.h"

#include <algorithm>

// ---- leaving a record

void DatafileSession::leaveRecordFor(qint64 target)
{
    const qint64 left = indexOfShownRecord();
    const bool shownIsSelected = m_shownRecord && indexOfRecordWithIdentifier(m_shownRecord->identifier()) != QKNotFound;
    if (m_view)
        m_view->writeBackTypedText();
    autoSaveChanges(false);
    showRecordAtIndex(target);
    if (m_view)
        m_view->didMoveToRecord();
    // A record that was not selected has no position to delete it from.
    if (shownIsSelected)
        deleteIfEmptyRecordAtIndex(left);
}

void DatafileSession::goToNextRecord()
{
    const qint64 last = lastIndex();
    if (last <= 0)
        return;
    qint64 target = 0;
    if (m_shownRecord) {
        const qint64 i = indexOfRecordWithIdentifier(m_shownRecord->identifier());
        // After the last, and from a record outside the selection, the first.
        target = (i == QKNotFound || i >= last) ? 0 : i + 1;
    }
    leaveRecordFor(target);
}

void DatafileSession::goToPreviousRecord()
{
    const qint64 last = lastIndex();
    if (last <= 0)
        return;
    const qint64 i = indexOfShownRecord();
    leaveRecordFor(i <= 0 ? last : i - 1);
}

void DatafileSession::goToFirstRecord()
{
    if (lastIndex() <= 0)
        return;
    if (m_shownRecord && indexOfRecordWithIdentifier(m_shownRecord->identifier()) == 0)
        return;
    leaveRecordFor(0);
    if (isEmpty(m_shownRecord))
        goToNextRecord();
}

void DatafileSession::goToLastRecord()
{
    const qint64 last = lastIndex();
    if (last <= 0)
        return;
    if (m_shownRecord && indexOfRecordWithIdentifier(m_shownRecord->identifier()) == last)
        return;
    leaveRecordFor(last);
    if (isEmpty(m_shownRecord))
        goToPreviousRecord();
}

void DatafileSession::goBackOneRecord()
{
    if (m_currentRecordInList <= 0 || m_viewedRecordList.size() < 2)
        return;
    if (m_view)
        m_view->writeBackTypedText();
    autoSaveChanges(false);
    m_movingInViewedRecordList = true;
    m_currentRecordInList = qMin<qint64>(m_currentRecordInList - 1, m_viewedRecordList.size() - 1);
    showRecord(recordForIdentifier(m_viewedRecordList.at(m_currentRecordInList)));
    m_movingInViewedRecordList = false;
}

void DatafileSession::goForwardOneRecord()
{
    if (m_viewedRecordList.size() < 2 || m_currentRecordInList >= m_viewedRecordList.size() - 1)
        return;
    if (m_view)
        m_view->writeBackTypedText();
    autoSaveChanges(false);
    m_movingInViewedRecordList = true;
    ++m_currentRecordInList;
    showRecord(recordForIdentifier(m_viewedRecordList.at(m_currentRecordInList)));
    m_movingInViewedRecordList = false;
}

void DatafileSession::goToRecordAtIndex(qint64 n)
{
    if (n == indexOfShownRecord())
        return;
    if (m_catalog && m_catalog->isValidSelectedIndex(n)) {
        const qint64 left = indexOfShownRecord();
        if (m_view)
            m_view->writeBackTypedText();
        autoSaveChanges(false);
        showRecordAtIndex(n);
        if (m_view)
            m_view->didMoveToRecord();
        deleteIfEmptyRecordAtIndex(left);
        return;
    }
    if (m_view)
        m_view->writeBackTypedText();
    autoSaveChanges(false);
    goToLastRecord();
}

// ---- moving the shown record

void DatafileSession::makeShownTheFirstRecord()
{
    if (!m_shownRecord || !m_catalog || indexOfShownRecord() == 0)
        return;
    if (m_view)
        m_view->writeBackTypedTextInPlace();
    m_catalog->moveIdentifierToIndex(m_shownRecord->identifier(), 0);
    showRecordAtIndex(0);
    if (m_view)
        m_view->didMoveToRecord();
    setDatafileChanged();
}

void DatafileSession::makeShownTheLastRecord()
{
    if (!m_shownRecord || !m_catalog)
        return;
    const qint64 count = m_catalog->count();
    if (indexOfShownRecord() >= count - 1)
        return;
    if (m_view)
        m_view->writeBackTypedTextInPlace();
    m_catalog->moveIdentifierToIndex(m_shownRecord->identifier(), count - 1);
    showRecordAtIndex(lastIndex());
    if (m_view)
        m_view->didMoveToRecord();
    setDatafileChanged();
}

void DatafileSession::moveShownAfterRecordAtIndex(qint64 n)
{
    if (!m_shownRecord || !m_catalog)
        return;
    const qint64 from = indexOfShownRecord();
    if (n < 0 || n == from)
        return;
    // The record goes right after the one that has the number entered (a number past the
    // last is the last), so moving up it takes the number after that one.
    const QString identifier = m_shownRecord->identifier();
    const QString after = m_catalog->selectedIdentifierAtIndex(std::min<qint64>(n, m_catalog->countSelected() - 1));
    if (after.isEmpty() || after == identifier || n == from - 1)
        return;
    if (m_view)
        m_view->writeBackTypedTextInPlace();
    m_catalog->moveIdentifierAfterIdentifier(identifier, after);
    showRecordAtIndex(m_catalog->indexOfSelectedIdentifier(identifier));
    if (m_view)
        m_view->didMoveToRecord();
    setDatafileChanged();
}

// ---- the viewed-record history

void DatafileSession::insertInViewedRecordList(const RecordDataPtr &record)
{
    if (m_movingInViewedRecordList || !record)
        return;
    if (m_viewedRecordList.size() >= 2 && m_currentRecordInList < m_viewedRecordList.size() - 1)
        m_viewedRecordList.erase(m_viewedRecordList.begin() + m_currentRecordInList + 1, m_viewedRecordList.end());
    const QString identifier = record->identifier();
    if (m_viewedRecordList.isEmpty() || m_viewedRecordList.last() != identifier) {
        m_viewedRecordList.append(identifier);
        m_currentRecordInList = m_viewedRecordList.size() - 1;
    }
}

void DatafileSession::resetViewedRecordList(const RecordDataPtr &record)
{
    m_viewedRecordList.clear();
    if (record)
        m_viewedRecordList.append(record->identifier());
    m_currentRecordInList = 0;
}

// Every entry goes, the first too: going back never leads to a record that is
// gone. Entries of one record that come together then are one, so that going
// back or forward always shows another record.
void DatafileSession::removeFromViewedRecordList(const QSet<QString> &identifiers)
{
    if (identifiers.isEmpty() || (identifiers.size() == 1 && identifiers.cbegin()->isEmpty()))
        return;
    const auto removeAt = [this](qsizetype i) {
        m_viewedRecordList.removeAt(i);
        if (m_currentRecordInList >= i)
            --m_currentRecordInList;
    };
    for (qsizetype i = m_viewedRecordList.size() - 1; i >= 0; --i)
        if (identifiers.contains(m_viewedRecordList.at(i)))
            removeAt(i);
    for (qsizetype i = m_viewedRecordList.size() - 1; i >= 1; --i)
        if (m_viewedRecordList.at(i) == m_viewedRecordList.at(i - 1))
            removeAt(i);
    m_currentRecordInList = qBound<qint64>(0, m_currentRecordInList, qMax<qint64>(0, m_viewedRecordList.size() - 1));
}
