// Moving among the selected records (first, last, next, previous, a record
// number, back and forward through the viewed records), moving the shown
// record in the catalog, and the viewed-record history.

#include "EditorWindowController.h"

#include "DatafileDocument.h"
#include "EditorWindowControllerRecordSheets.h"
#include "SubsetSortedData.h"

#include <algorithm>

// ---- leaving a record

void EditorWindowController::leaveRecordFor(qint64 target)
{
    const qint64 left = indexOfCurrentRecord();
    const bool shownIsSelected = g_currentRecord && indexOfRecordWithIdentifier(g_currentRecord->identifier()) != QKNotFound;
    updateCurrentRecord();
    autoSaveChanges(false);
    loadRecordAtIndex(target);
    freshenWindowContentSettings();
    // A record that was not selected has no position to delete it from.
    if (shownIsSelected)
        deleteIfEmptyRecordAtIndex(left);
}

void EditorWindowController::goToNextRecord(QObject *sender)
{
    Q_UNUSED(sender);
    const qint64 last = lastIndex();
    if (last <= 0)
        return;
    qint64 target = 0;
    if (g_currentRecord) {
        const qint64 i = indexOfRecordWithIdentifier(g_currentRecord->identifier());
        // After the last, and from a record outside the selection, the first.
        target = (i == QKNotFound || i >= last) ? 0 : i + 1;
    }
    leaveRecordFor(target);
}

void EditorWindowController::goToPreviousRecord(QObject *sender)
{
    Q_UNUSED(sender);
    const qint64 last = lastIndex();
    if (last <= 0)
        return;
    const qint64 i = indexOfCurrentRecord();
    leaveRecordFor(i <= 0 ? last : i - 1);
}

void EditorWindowController::goToFirstRecord(QObject *sender)
{
    Q_UNUSED(sender);
    if (lastIndex() <= 0)
        return;
    if (g_currentRecord && indexOfRecordWithIdentifier(g_currentRecord->identifier()) == 0)
        return;
    leaveRecordFor(0);
    if (isEmpty(g_currentRecord))
        goToNextRecord(nullptr);
}

void EditorWindowController::goToLastRecord(QObject *sender)
{
    Q_UNUSED(sender);
    const qint64 last = lastIndex();
    if (last <= 0)
        return;
    if (g_currentRecord && indexOfRecordWithIdentifier(g_currentRecord->identifier()) == last)
        return;
    leaveRecordFor(last);
    if (isEmpty(g_currentRecord))
        goToPreviousRecord(nullptr);
}

void EditorWindowController::goBackOneRecord(QObject *sender)
{
    Q_UNUSED(sender);
    if (g_currentRecordInList <= 0 || g_viewedRecordList.size() < 2)
        return;
    updateCurrentRecord();
    autoSaveChanges(false);
    g_movingInViewedRecordList = true;
    g_currentRecordInList = qMin<qint64>(g_currentRecordInList - 1, g_viewedRecordList.size() - 1);
    loadRecord(recordForIdentifier(g_viewedRecordList.at(g_currentRecordInList)));
    g_movingInViewedRecordList = false;
}

void EditorWindowController::goForwardOneRecord(QObject *sender)
{
    Q_UNUSED(sender);
    if (g_viewedRecordList.size() < 2 || g_currentRecordInList >= g_viewedRecordList.size() - 1)
        return;
    updateCurrentRecord();
    autoSaveChanges(false);
    g_movingInViewedRecordList = true;
    ++g_currentRecordInList;
    loadRecord(recordForIdentifier(g_viewedRecordList.at(g_currentRecordInList)));
    g_movingInViewedRecordList = false;
}

// ---- a record number

void EditorWindowController::goToRecordNumber(QObject *sender)
{
    Q_UNUSED(sender);
    if (lastIndex() <= 0 || g_nowSyncing)
        return;
    GotoRecordSheetController *sheet = QKSheetController::controller<GotoRecordSheetController>();
    sheet->beginGotoSheetWithMaximum(selectedRecordCount(), window(), this);
}

void EditorWindowController::gotoRecordSheetDidEnd(qint64 n)
{
    if (n == indexOfCurrentRecord())
        return;
    if (g_catalog && g_catalog->isValidSelectedIndex(n)) {
        const qint64 left = indexOfCurrentRecord();
        updateCurrentRecord();
        autoSaveChanges(false);
        loadRecordAtIndex(n);
        freshenWindowContentSettings();
        deleteIfEmptyRecordAtIndex(left);
        return;
    }
    updateCurrentRecord();
    autoSaveChanges(false);
    goToLastRecord();
}

// ---- moving the shown record

void EditorWindowController::makeThisTheFirstRecord(QObject *sender)
{
    Q_UNUSED(sender);
    if (!g_currentRecord || !g_catalog || indexOfCurrentRecord() == 0)
        return;
    endEditing();
    saveIfDifferentRecord(nullptr);
    g_catalog->moveIdentifierToIndex(g_currentRecord->identifier(), 0);
    loadRecordAtIndex(0);
    freshenWindowContentSettings();
    setDatafileChanged();
}

void EditorWindowController::makeThisTheLastRecord(QObject *sender)
{
    Q_UNUSED(sender);
    if (!g_currentRecord || !g_catalog)
        return;
    const qint64 count = g_catalog->count();
    if (indexOfCurrentRecord() >= count - 1)
        return;
    endEditing();
    saveIfDifferentRecord(nullptr);
    g_catalog->moveIdentifierToIndex(g_currentRecord->identifier(), count - 1);
    loadRecordAtIndex(lastIndex());
    freshenWindowContentSettings();
    setDatafileChanged();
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
    if (returnCode != 1 || !g_currentRecord || !g_catalog)
        return;
    const qint64 from = indexOfCurrentRecord();
    if (n < 0 || n == from)
        return;
    // The record goes right after the one that has the number entered (a number past the
    // last is the last), so moving up it takes the number after that one.
    const QString identifier = g_currentRecord->identifier();
    const QString after = g_catalog->selectedIdentifierAtIndex(std::min<qint64>(n, g_catalog->countSelected() - 1));
    if (after.isEmpty() || after == identifier || n == from - 1)
        return;
    endEditing();
    saveIfDifferentRecord(nullptr);
    g_catalog->moveIdentifierAfterIdentifier(identifier, after);
    loadRecordAtIndex(g_catalog->indexOfSelectedIdentifier(identifier));
    freshenWindowContentSettings();
    setDatafileChanged();
}

// ---- the viewed-record history

void EditorWindowController::insertInViewedRecordList(const RecordDataPtr &record)
{
    if (g_movingInViewedRecordList || !record)
        return;
    if (g_viewedRecordList.size() >= 2 && g_currentRecordInList < g_viewedRecordList.size() - 1)
        g_viewedRecordList.erase(g_viewedRecordList.begin() + g_currentRecordInList + 1, g_viewedRecordList.end());
    const QString identifier = record->identifier();
    if (g_viewedRecordList.isEmpty() || g_viewedRecordList.last() != identifier) {
        g_viewedRecordList.append(identifier);
        g_currentRecordInList = g_viewedRecordList.size() - 1;
    }
}

void EditorWindowController::removeFromViewedRecordList(const RecordDataPtr &record)
{
    if (record)
        removeIdentifiersFromViewedRecordList({record->identifier()});
}

// Every entry goes, the first too: going back never leads to a record that is
// gone. Entries of one record that come together then are one, so that going
// back or forward always shows another record.
void EditorWindowController::removeIdentifiersFromViewedRecordList(const QSet<QString> &identifiers)
{
    if (identifiers.isEmpty() || (identifiers.size() == 1 && identifiers.cbegin()->isEmpty()))
        return;
    const auto removeAt = [this](qsizetype i) {
        g_viewedRecordList.removeAt(i);
        if (g_currentRecordInList >= i)
            --g_currentRecordInList;
    };
    for (qsizetype i = g_viewedRecordList.size() - 1; i >= 0; --i)
        if (identifiers.contains(g_viewedRecordList.at(i)))
            removeAt(i);
    for (qsizetype i = g_viewedRecordList.size() - 1; i >= 1; --i)
        if (g_viewedRecordList.at(i) == g_viewedRecordList.at(i - 1))
            removeAt(i);
    g_currentRecordInList = qBound<qint64>(0, g_currentRecordInList, qMax<qint64>(0, g_viewedRecordList.size() - 1));
}
