#pragma once

// The incoming records of an import, added to the datafile of a session in one
// batch: each new record goes into the records and at the end of the catalog
// (selected), and the selection list, the lists of records and the shown
// record follow once, when the import finishes. Nothing is reloaded or shown
// per record, so an import takes time in proportion to the file and the
// datafile, never to their product. A window showing the session follows by
// its signals.

#include "RecordData.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>
#include <vector>

class DatafileSession;
class SubsetSortedData;
class DatafileRecordsData;

class ImportRecordBatch {
public:
    // The session's datafile as it stands: its field identifiers in list order.
    explicit ImportRecordBatch(DatafileSession &target);

    // Whether the session (its window) and its datafile are still there.
    bool isValid() const;
    qsizetype fieldCount() const { return m_fieldIdentifiers.size(); }
    qint64 recordCount() const { return m_recordCount; }

    // A new record, stored and appended to the catalog; stamped modified unless asked not to.
    RecordDataPtr addRecord(bool stampModified = true);
    // Value i goes under the identifier of field i; values past the datafile's fields are not stored.
    // Values and texts are kept as a datafile can keep them: without the control
    // characters XML cannot hold (text/ControlCharacters.h).
    void setFieldValue(const RecordDataPtr &record, qsizetype index, const QString &value);
    void setFieldValues(const RecordDataPtr &record, const QStringList &values);
    // addRecord() and setFieldValues() for each row from the first given, in
    // order: the records are made on a few threads and stored on this one.
    void addRecordsWithValues(const QList<QStringList> &rows, qsizetype first = 0);
    // The same for rows that are the batch's to let go of, each once its record is made.
    void addRecordsWithValues(QList<QStringList> &&rows, qsizetype first = 0);
    // The record's plain freeform text.
    static void setTextString(const RecordDataPtr &record, const QString &text);

    // The finishing steps, once the records are in: the session's
    // selectAllAndShowFirst (the selection list rebuilt, every record selected,
    // duplicates removed in merge mode, the record shown when the batch was made
    // left, deleted when it is empty as the one a new datafile starts with, the
    // first record shown), the datafile marked changed, no hit position.
    // markChangedFirst: the datafile is marked before the rest, as the CSV and
    // tab imports do (an auto-save on leaving the shown record then writes it).
    // window: the window whose sheet shows the duplicates being found and taken
    // out when merging, which may take long (null: no sheet, here and now).
    void finish(bool merge, bool markChangedFirst, QObject *window = nullptr);
    // The same for mail: with sortNewestFirst the datafile is then sorted on its
    // second field (a mail datafile's "Date") as e-mail dates, newest first,
    // and its first record shown. (The window's sort column is the caller's: it
    // names that field.)
    void finishMail(bool merge, bool sortNewestFirst, QObject *window = nullptr);
    // The session's datafile sorted on its second field as e-mail dates, newest first.
    static void sortByDateNewestFirst(DatafileSession &target);

private:
    // The records of rows from to to, with their catalog entries, into their slots of made.
    void makeRecords(const QStringList *rows, size_t from, size_t to,
                     std::vector<std::pair<RecordDataPtr, plist::Value>> &made) const;
    // The records of count rows, stored in order; released, when given, are the
    // rows themselves, let go of as their records are made.
    void addRows(const QStringList *values, size_t count, QStringList *released);
    void markChanged();
    // The session's selectAllAndShowFirst, behind a sheet on the window when merging.
    void selectAllAndShowFirst(bool merge, QObject *window);

    QPointer<DatafileSession> m_target;
    std::shared_ptr<DatafileRecordsData> m_records;
    std::shared_ptr<SubsetSortedData> m_catalog;
    RecordDataPtr m_shownBefore;  // left when the batch finishes (deleted when empty)
    QStringList m_fieldIdentifiers;
    bool m_identifiersDistinct = true;  // no field identifier listed twice
    qint64 m_recordCount = 0;
};
