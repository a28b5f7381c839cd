#pragma once

// The records side of one editor window, without a widget: the catalog in use,
// the shown record and its dirty state, the viewed-record history, the save
// gate, the synchronising flag, deleted fields and the omitted-records mode;
// moving among the selected records, selecting and sorting them, deleting an
// empty record that is left and removing duplicates. The window observes it
// through its signals and shows what it holds; a batch (an import) or a test
// works on it alone.
//
// Positions are selection indexes (positions among the selected catalog
// entries) unless a name says catalog index.
//
// Its definitions are spread over files by concern:
//   DatafileSession.cpp             state, reading records, the shown record, marks and auto-save
//   DatafileSessionNavigation.cpp   moving among and moving records, the viewed-record history
//   DatafileSessionSelecting.cpp    omitting, reverting, switching, selecting and sorting by criteria
//   DatafileSessionMaintenance.cpp  empty records, duplicates, deleted fields, removal notices
// ImportRecordBatch adds an import's records to a session in one batch.

#include "DatafileDocument.h"
#include "RecordData.h"
#include "plist/Value.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class LongJob;

class DatafileSettingsData;
class SortCriteriaData;
class SubsetSortCriteriaData;
class SubsetSortedData;

class DatafileSession : public QObject {
    Q_OBJECT
public:
    // Hit positions (lastHitField) that are no field index.
    static constexpr quint64 NoHitField = ~quint64(0);               // -1: none
    static constexpr quint64 FreeformTextHitField = ~quint64(0) - 1; // -2: the freeform text
    static constexpr quint64 ReverseAllTermsHitField = ~quint64(0) - 2; // -3

    // What the session asks of the window that shows its record. Without one
    // (a batch, a test) a record is shown by becoming the shown record.
    class View {
    public:
        virtual ~View() = default;
        // What was typed into the shown record goes into it (cells committed, the text copied).
        virtual void writeBackTypedText() = 0;
        // The same, and the cell that was being edited is edited again (the shown record stays).
        virtual void writeBackTypedTextInPlace() = 0;
        // The same, every editing ended first: before the selection or the order changes.
        virtual void writeBackShownRecord() = 0;
        // Shows a record that is valid; the one left is written back, and the shown record becomes it.
        virtual void presentRecord(const RecordDataPtr &record) = 0;
        // After moving to another record: the find box takes the keys again.
        virtual void didMoveToRecord() = 0;
        // Whether an edit made now could be saved from the window (read-only state, lock, password).
        virtual bool editsCanBeSaved() const = 0;
        // Whether the window may write the datafile now (the password gate and another copy's lock).
        virtual bool mayWriteDatafile() const = 0;
    };

    explicit DatafileSession(DatafileDocument *document = nullptr, QObject *parent = nullptr);
    ~DatafileSession() override;

    void setView(View *view) { m_view = view; }
    DatafileDocument *document() const { return m_document.data(); }
    void setDocument(DatafileDocument *document);
    std::shared_ptr<DatafileSettingsData> settings() const;

    // ---- state
    // The catalog in use (the document's, shared with a clone window).
    std::shared_ptr<SubsetSortedData> catalog() const { return m_catalog; }
    void setCatalog(const std::shared_ptr<SubsetSortedData> &catalog) { m_catalog = catalog; }
    // A clone shows what its main window writes; it never writes itself.
    bool isClone() const { return m_isClone; }
    void setIsClone(bool clone) { m_isClone = clone; }
    RecordDataPtr shownRecord() const { return m_shownRecord; }
    // Sets it without showing anything.
    void setShownRecord(const RecordDataPtr &record) { m_shownRecord = record; }
    bool shownRecordDirty() const { return m_shownRecordDirty; }
    void setShownRecordDirty(bool dirty);
    // Where in the shown record the last find hit (a field index, or one of the above).
    quint64 lastHitField() const { return m_lastHitField; }
    void setLastHitField(quint64 field) { m_lastHitField = field; }
    bool nowSyncing() const { return m_nowSyncing; }
    void setNowSyncing(bool syncing) { m_nowSyncing = syncing; }
    bool fieldsDeleted() const { return m_fieldsDeleted; }
    void setFieldsDeleted(bool deleted) { m_fieldsDeleted = deleted; }
    // Whether the Select Records sheet selects from the omitted records.
    bool fromOmitted() const { return m_fromOmitted; }
    void setFromOmitted(bool fromOmitted) { m_fromOmitted = fromOmitted; }
    // The save gate: the password given (or none needed), and whether it was asked for yet.
    bool saveGateOpen() const { return m_saveGateOpen; }
    void setSaveGateOpen(bool open) { m_saveGateOpen = open; }
    bool passwordChecked() const { return m_passwordChecked; }
    void setPasswordChecked(bool checked) { m_passwordChecked = checked; }
    // While suspended, autoSaveChanges does nothing: a synchronisation holds it
    // from its merge to its end, so no half-merged datafile reaches the disk.
    bool autoSaveSuspended() const { return m_autoSaveSuspended; }
    void setAutoSaveSuspended(bool suspended) { m_autoSaveSuspended = suspended; }

    // ---- records (reads only)
    RecordDataPtr recordAtIndex(qint64 index) const;
    RecordDataPtr recordAtCatalogIndex(qint64 index) const;
    RecordDataPtr recordForIdentifier(const QString &identifier) const;
    QList<RecordDataPtr> recordsForIdentifiers(const QStringList &identifiers) const;
    QStringList identifiersForRecords(const QList<RecordDataPtr> &records) const;
    // 0 when the shown record is not selected or there is none.
    qint64 indexOfShownRecord() const;
    // QKNotFound when not selected.
    qint64 indexOfRecordWithIdentifier(const QString &identifier) const;
    // The number of selected records minus 1 (-1 when none is selected).
    qint64 lastIndex() const { return selectedRecordCount() - 1; }
    qint64 selectedRecordCount() const;
    bool isValidRecord(const RecordDataPtr &record) const;
    // Every field value missing or empty and the plain freeform text empty.
    static bool isEmpty(const RecordDataPtr &record);
    qint64 fieldCount() const;
    plist::DictionaryPtr fieldInformationAtIndex(qint64 index) const;
    QString fieldNameForIdentifier(const QString &identifier) const;
    QStringList fieldNames() const;
    // The field identifiers in list order (empty for a definition without one).
    QStringList fieldIdentifiers() const;
    // The positions of the fields empty in every selected record (all of them when none is selected).
    QList<qint64> emptyFieldList() const;

    // ---- showing
    // Shows the record at the index (the first selected one when that is no valid record)
    // and enters it in the viewed-record history.
    void showRecordAtIndex(qint64 index);
    // Shows the record when it is valid, else the record at index 0; no history entry.
    void showRecord(const RecordDataPtr &record);
    // The record about to be shown in place of the shown one: the shown one's
    // field values lose their line breaks and tabs, and the new one is stamped viewed.
    void leaveShownRecordFor(const RecordDataPtr &record);

    // ---- marks and saving
    void setDatafileChanged();
    void autoSaveChanges(bool force);

    // ---- selecting and sorting (the shown record written back first)
    // Omits the shown record and shows the one that moved into its place (the first when it was the last).
    void omitShownRecord();
    void revertToPreviousSelection();
    // Selects exactly the omitted records; false when none is omitted (nothing changes).
    bool switchToOmitted();
    // Every record selected again, the stored selection criteria reset, the shown record shown again.
    void selectAllRecords();
    // The criteria stored in the settings (when given) and selected with, from the
    // selected records or, by fromOmitted(), from the omitted ones; the first selected record shown.
    void selectRecordsWithCriteria(const std::shared_ptr<SubsetSortCriteriaData> &criteria);
    // Sorts the catalog by the criteria (nothing: no sort), shows the first record, marks the datafile changed.
    void sortRecordsWithCriteria(const std::shared_ptr<SortCriteriaData> &criteria);

    // What was typed into the shown record goes into it, every editing ended
    // (the window's), before a command or a batch reads or reorders the records.
    void writeBackShownRecord();
    // Every record of the catalog selected, the settings' criteria following (a batch's last step).
    void selectEveryRecordOfCatalog();
    // After the catalog was reordered: its first record shown, the datafile marked changed.
    void showFirstRecordAfterReordering();
    // Records were added or changed by a batch: the lists of them follow.
    void noteRecordsChanged() { Q_EMIT recordsChanged(); }

    // ---- navigation and moving records
    void goToFirstRecord();
    void goToLastRecord();
    void goToNextRecord();
    void goToPreviousRecord();
    void goBackOneRecord();
    void goForwardOneRecord();
    // n: the record number entered minus one; past the last, the last.
    void goToRecordAtIndex(qint64 n);
    void makeShownTheFirstRecord();
    void makeShownTheLastRecord();
    // n: the record number entered minus one; the shown record goes right after that record.
    void moveShownAfterRecordAtIndex(qint64 n);

    // ---- the viewed-record history
    void insertInViewedRecordList(const RecordDataPtr &record);
    // Removes every entry of the records (deleted ones).
    void removeFromViewedRecordList(const QSet<QString> &identifiers);
    // The history holds only the record (nothing when null).
    void resetViewedRecordList(const RecordDataPtr &record);
    QStringList viewedRecordList() const { return m_viewedRecordList; }
    qint64 currentRecordInList() const { return m_currentRecordInList; }
    void setMovingInViewedRecordList(bool moving) { m_movingInViewedRecordList = moving; }

    // ---- maintenance
    // Deletes the record at the index when it is empty (never the last one left).
    void deleteIfEmptyRecordAtIndex(qint64 index);
    void sortDatafileByWholeRecord();
    // Removes the selected records that repeat another (with compareRTFD, their styled
    // texts compared as text); answers how many went. With a job, the duplicates
    // are found on its worker and it may stop (*stopped): nothing then is removed
    // and the records keep their order.
    qint64 stripDuplicateRecords(bool compareRTFD, LongJob *job = nullptr, bool *stopped = nullptr);
    // The values of fields that are no longer defined go from every record.
    void removeDeletedFieldValues();

    // Tell every window of the document of records removed, before and after:
    // one notice for all of them, so that each window updates once.
    static void postWillDeleteRecords(DatafileDocument *document, const QStringList &identifiers);
    static void postDidDeleteRecords(DatafileDocument *document, const QStringList &identifiers);
    static const QString &willDeleteNotification();
    static const QString &didDeleteNotification();
    // The identifiers a removal notice names: one, or the batch.
    static QSet<QString> deletedIdentifiers(const plist::DictionaryPtr &userInfo);

Q_SIGNALS:
    // Another record is shown (or the same one again).
    void shownRecordChanged(const RecordDataPtr &record);
    // Records were added or removed, or the selection or order changed: lists of them follow.
    void recordsChanged();

private:
    void leaveRecordFor(qint64 target);
    // Shows the record at the index; with none left to show, the lists still follow.
    void showFirstAfterReselecting(qint64 index);
    bool editsCanBeSaved() const;

    QPointer<DatafileDocument> m_document;
    View *m_view = nullptr;
    std::shared_ptr<SubsetSortedData> m_catalog;
    RecordDataPtr m_shownRecord;
    bool m_shownRecordDirty = false;
    quint64 m_lastHitField = NoHitField;
    bool m_isClone = false;
    bool m_nowSyncing = false;
    bool m_fieldsDeleted = false;
    bool m_fromOmitted = false;
    bool m_saveGateOpen = false;
    bool m_passwordChecked = false;
    bool m_autoSaveSuspended = false;
    QStringList m_viewedRecordList;
    qint64 m_currentRecordInList = 0;
    bool m_movingInViewedRecordList = false;
};
