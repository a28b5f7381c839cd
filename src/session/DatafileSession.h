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
//   DatafileSessionSelecting.cpp    omitting, reverting, switching, selecting and sorting, the record to open
//   DatafileSessionMaintenance.cpp  empty records, duplicates, deleted fields, removal notices
//   DatafileSessionProtection.cpp   the password gate, the read-only state, the lock file, the record lock
//   DatafileSessionRecordInfo.cpp   what the record info palette shows of the shown record
// Beside it, working on a session alone: ImportRecordBatch adds an import's
// records in one batch, SyncMerge merges the datafile's other copy into it,
// DatafileBackup writes its datafile to the Backups folder.

#include "DatafileDocument.h"
#include "DatafileRecordSession.h"
#include "RecordData.h"
#include "plist/Value.h"
#include "platform/LongJob.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LockFile;

class DatafileSettingsData;
class SortCriteriaData;
class SubsetSortCriteriaData;
class SubsetSortedData;

class DatafileSession : public QObject, public DatafileRecordSession {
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
        // The same, a cell being edited edited again afterwards (before the datafile is saved).
        virtual void writeBackTypedTextKeepingEditing() = 0;
        // Shows a record that is valid; the one left is written back, and the shown record becomes it.
        virtual void presentRecord(const RecordDataPtr &record) = 0;
        // After moving to another record: the find box takes the keys again.
        virtual void didMoveToRecord() = 0;
        // A sheet is up on the window: what it reads of the records must not change.
        virtual bool showsSheet() const = 0;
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
    void setShownRecordDirty(bool dirty) override;
    // Where in the shown record the last find hit (a field index, or one of the above).
    quint64 lastHitField() const { return m_lastHitField; }
    void setLastHitField(quint64 field) { m_lastHitField = field; }
    bool nowSyncing() const override { return m_nowSyncing; }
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
    // Another copy holds the datafile's lock: it opened read-only.
    bool lockedByAnother() const { return m_lockedByAnother; }
    void setLockedByAnother(bool locked) { m_lockedByAnother = locked; }
    // While suspended, autoSaveChanges does nothing: a synchronisation holds it
    // from its merge to its end, so no half-merged datafile reaches the disk.
    bool autoSaveSuspended() const { return m_autoSaveSuspended; }
    void setAutoSaveSuspended(bool suspended) { m_autoSaveSuspended = suspended; }

    // ---- records (reads only)
    RecordDataPtr recordAtIndex(qint64 index) const override;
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

    // Fewer records are selected than the catalog holds.
    bool haveCurrentSelection() const;
    // The datafile's address block of the shown record.
    QString shownAddressBlockText() const;
    // The shown record's dates, names and size text (seven strings, empty without one).
    QStringList shownRecordInfo() const;
    // What a record's texts hold, in UTF-16 units: the RTFD's bytes, the plain text, the string fields.
    static quint64 recordSize(const RecordDataPtr &record);
    // Bytes up to 1000, then kilobytes and megabytes with at most two decimals ("1.5 KB").
    static QString recordSizeText(quint64 size);

    // ---- showing
    // Shows the record at the index (the first selected one when that is no valid record)
    // and enters it in the viewed-record history.
    void showRecordAtIndex(qint64 index);
    // Shows the record when it is valid, else the record at index 0; no history entry.
    void showRecord(const RecordDataPtr &record);
    // The shown record shown again (the first selected one when it is no longer valid).
    void reloadShownRecord() { showRecord(m_shownRecord); }
    // The record about to be shown in place of the shown one: the shown one's
    // field values lose their line breaks and tabs, and the new one is stamped viewed.
    void leaveShownRecordFor(const RecordDataPtr &record);

    // ---- marks and saving
    void setDatafileChanged();
    void autoSaveChanges(bool force);
    // What was typed goes into the shown record, which stays (the document saves next).
    void writeBackShownRecordInPlace() override;

    // ---- the password gate, the read-only state, the lock file and the record lock
    // The gate's flag; never while another copy holds the datafile's lock
    // (nothing of this window's, not even its settings, is written over that file).
    bool canSaveChanges() const override { return m_saveGateOpen && !m_lockedByAnother; }
    QString userPassword() const;
    // The gate runs once: it opens without a password; answers the password to
    // ask for (empty when none is to be asked, a clone's gate staying shut).
    QString checkPassword();
    // The password prompt said whether the right password was entered.
    void passwordAnswered(bool good) { m_saveGateOpen = good && !m_isClone; }
    // The password sheet ended (code 0 or 1: with its flag; else the datafile is read-only).
    void passwordSheetEnded(bool goodPasswordEntered, int returnCode);
    // The datafile opened read-only, or its settings say it is.
    bool isReadOnlyState() const;
    // Whether an edit made now could be saved: not in a clone, not in a read-only
    // datafile (its settings, or a lock another copy holds), and only once the
    // password was given (or, before the gate ran, when there is none).
    bool editsCanBeSaved() const;
    // Why edits are refused, as the status line says it; empty when they can be saved
    // (a clone refuses edits for its own reason and says nothing).
    QString savingRefusedReason() const;
    // The record lock, the one rule every path that changes a record asks: never
    // where edits cannot be saved, in a clone, or while synchronising; never a
    // locked record. Without a record only the session is asked.
    bool recordTakesEdits(const RecordData *record) const;
    bool recordTakesEdits(const RecordDataPtr &record) const { return recordTakesEdits(record.get()); }
    bool shownRecordTakesEdits() const { return recordTakesEdits(m_shownRecord.get()); }
    // The lock file's path: the datafile's path with ".lock" appended (empty without a file).
    void setGlobalLockFileName();
    QString globalLockFileName() const { return m_lockName; }
    // This session made the lock file (and deletes it when it closes).
    bool lockedOnOpening() const { return m_lockedOnOpening; }
    // Opening: the read-only state from the settings, or the lock file of a shared
    // datafile; answers what the user is to be told.
    enum class OpeningState { Writable, ReadOnlyWarning, LockedByAnother };
    OpeningState settleReadOnlyStateAndLockFile();
    // Closing: the lock file this session made goes.
    void releaseLockFile();

    // ---- selecting and sorting (the shown record written back first)
    // Whether the records may be reselected or reordered now: never while
    // synchronising, nor while a sheet is up on the window. The six commands
    // below do nothing otherwise (a batch's own steps do not ask).
    bool canReorderRecords() const;
    // Omits the shown record and shows the one that moved into its place (the first when it was the last).
    void omitShownRecord();
    void revertToPreviousSelection();
    // Selects exactly the omitted records; false when none is omitted (nothing
    // changes, and the command beeps).
    bool switchToOmitted();
    // Every record selected again, the stored selection criteria reset, the shown record shown again.
    void selectAllRecords();
    // The criteria stored in the settings (when given) and selected with, from the
    // selected records or, by fromOmitted(), from the omitted ones; the first selected record shown.
    // With a job, the records are tested as that job (a stoppable one: Stop
    // leaves the selection, the settings and the edited state as they were,
    // and answers false).
    bool selectRecordsWithCriteria(const std::shared_ptr<SubsetSortCriteriaData> &criteria, LongJob *job = nullptr);
    // Sorts the catalog by the criteria (nothing: no sort), shows the first record, marks the datafile changed.
    // With a job, the order is worked out as that job (a stoppable one: Stop
    // leaves the catalog, the shown record and the edited state as they were,
    // and answers false).
    bool sortRecordsWithCriteria(const std::shared_ptr<SortCriteriaData> &criteria, LongJob *job = nullptr);
    // A quick sort: the field at the column, or the freeform text at the field
    // count (or beyond), with that sort kind; the stored criteria stay.
    void sortByColumnCriterionDescending(quint64 column, qint64 kind, bool descending, LongJob *job = nullptr);
    // The selection index of the first record to show when the datafile opens (the
    // settings' choice, which a datafile without one is given).
    qint64 recordToOpen();

    // What was typed into the shown record goes into it, every editing ended
    // (the window's), before a command or a batch reads or reorders the records.
    void writeBackShownRecord();
    // Every record of the catalog selected, the settings' criteria following (a batch's last step).
    void selectEveryRecordOfCatalog();
    // After the catalog was reordered: its first record shown, the datafile marked changed.
    void showFirstRecordAfterReordering();
    // The last step of a batch that added records to the catalog (an import):
    // the selection list rebuilt, every record selected, with removeDuplicates the
    // selected records that repeat another removed; then the record shown when the
    // batch began is left, and deleted when it is empty as leaving an empty record
    // deletes it (the one a new datafile starts with); the first selected record
    // is shown and entered in the history, and the lists follow. With a job, the
    // duplicates are found and taken out as its work (no Stop: the records are in).
    void selectAllAndShowFirst(const RecordDataPtr &shownBefore, bool removeDuplicates, LongJob *job = nullptr);
    // Records were added or changed by a batch: the lists of them follow.
    void noteRecordsChanged() { Q_EMIT recordsChanged(); }

    // ---- navigation and moving records
    void goToFirstRecord();
    void goToLastRecord();
    void goToNextRecord() override;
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
    // Deletes the shown record without a question, as Delete Record does once
    // it is answered: its identifier remembered for the other sync copy when
    // the datafile has a Sync ID, the record that followed shown (after the
    // last one, the first). Refused for the last record left, a clone, or none
    // shown (what a window tells with a beep); ignored while synchronising.
    enum class Deletion { Deleted, Refused, Ignored };
    Deletion deleteShownRecord();
    void sortDatafileByWholeRecord();
    // Removes the selected records that repeat another (with compareRTFD, their styled
    // texts compared as text); answers how many went. With a job, the duplicates
    // are found on its worker and it may stop (*stopped): nothing then is removed
    // and the records keep their order.
    qint64 stripDuplicateRecords(bool compareRTFD, LongJob *job = nullptr, bool *stopped = nullptr);
    // The same as part of a job's work, on its worker (or wherever the job runs
    // it): what changes the records is done on the job's thread, in parts
    // (LongJob::Control::runHere), so that its sheet shows progress to the end.
    // A Stop counts until the duplicates are all found, not after.
    qint64 stripDuplicateRecordsDuringJob(bool compareRTFD, LongJob::Control &control, bool *stopped = nullptr);
    // The values of fields that are no longer defined go from every record.
    void removeDeletedFieldValues();

    // Tell every window of the document of records removed, before and after:
    // one notice for all of them, so that each window updates once.
    static void postWillDeleteRecords(DatafileDocument *document, const QStringList &identifiers);
    static void postDidDeleteRecords(DatafileDocument *document, const QStringList &identifiers);
    // A large removal's notice made beforehand, anywhere (on a job's worker):
    // what it tells and the set of identifiers that deletedIdentifiers() then
    // hands every observer, instead of each making its own.
    struct DeletionNotice {
        plist::DictionaryPtr userInfo;
        QSet<QString> identifiers;
    };
    static DeletionNotice deletionNotice(const QStringList &identifiers);
    static void postWillDeleteRecords(DatafileDocument *document, const DeletionNotice &notice);
    static void postDidDeleteRecords(DatafileDocument *document, const DeletionNotice &notice);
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
    // Deletes the record when it is selected and empty, and the catalog has another;
    // showNext then shows a record in its place. False when nothing was deleted.
    bool deleteIfEmpty(const RecordDataPtr &record, const std::function<void()> &showNext);
    // Shows the record at the index; with none left to show, the lists still follow.
    void showFirstAfterReselecting(qint64 index);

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
    bool m_lockedByAnother = false;
    bool m_lockedOnOpening = false;
    QString m_lockName;
    std::unique_ptr<LockFile> m_lockFile;
    QStringList m_viewedRecordList;
    qint64 m_currentRecordInList = 0;
    bool m_movingInViewedRecordList = false;
};
