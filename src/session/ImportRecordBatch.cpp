/*
 * Adds imported rows or single records to a session's datafile and leaves selection and display
 * for one finishing call at the end. The constructor captures the records, the catalog, the shown
 * record and the field identifiers; the adding calls then put each record into both records and
 * catalog and raise one shared counter. Bulk rows go through addRows, where workers build the
 * records and the calling thread stores them in row order. If memory runs out there, that call's
 * rows are taken out again and the exception is passed on.
 */
#include "ImportRecordBatch.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "SortCriteriaData.h"
#include "SubsetSortedData.h"

#include "platform/LongJob.h"
#include "platform/ParallelPieces.h"
#include "platform/Strings.h"
#include "text/ControlCharacters.h"

#include <QSet>

#include <atomic>
#include <new>

ImportRecordBatch::ImportRecordBatch(DatafileSession &target) : m_target(&target)
{
    // Without a document the records and catalog stay null, so isValid() is false and adding or
    // finishing does nothing.
    DatafileDocument *document = target.document();
    if (!document)
        return;
    m_records = document->datafileRecords();
    m_catalog = target.catalog();
    m_shownBefore = target.shownRecord();
    const plist::ArrayPtr fields = target.settings()->fields();
    for (qsizetype i = 0; i < fields->size(); ++i) {
        // A definition that is no dictionary still takes its place, as an empty string, so that
        // value i of a row keeps matching field i.
        const plist::DictionaryPtr field = fields->value(i).toDictionary();
        m_fieldIdentifiers.append(field ? field->value(QStringLiteral("Identifier")).toString() : QString());
    }
    // Identifiers A, B, B give a set of 2 against a list of 3, hence false. Two empty identifiers
    // also count as a repeat, which merely sends makeRecords down its insert path.
    m_identifiersDistinct = QSet<QString>(m_fieldIdentifiers.cbegin(), m_fieldIdentifiers.cend()).size() ==
                            m_fieldIdentifiers.size();
}

bool ImportRecordBatch::isValid() const
{
    // The session is held by a QPointer, which turns null when the session is destroyed. The
    // records and catalog are kept alive by this batch itself, so they alone would not show that
    // the document has gone.
    return m_target && m_records && m_catalog && m_target->document();
}

RecordDataPtr ImportRecordBatch::addRecord(bool stampModified)
{
    if (!isValid())
        return nullptr;
    RecordDataPtr record = RecordData::record();
    // Records and catalog are tied together by the identifier alone, so both must get the same
    // one.
    m_records->setRecordForIdentifier(record, record->identifier());
    m_catalog->insertIdentifierAtEnd(record->identifier());
    if (stampModified)
        record->modified();
    ++m_recordCount;
    return record;
}

void ImportRecordBatch::setFieldValue(const RecordDataPtr &record, qsizetype index, const QString &value)
{
    // A field definition without an identifier has nowhere to keep a value.
    if (!record || index < 0 || index >= m_fieldIdentifiers.size() || m_fieldIdentifiers.at(index).isEmpty())
        return;
    record->fields()->insert(m_fieldIdentifiers.at(index), plist::Value(text::storableText(value)));
}

void ImportRecordBatch::setTextString(const RecordDataPtr &record, const QString &text)
{
    if (record)
        record->setTextString(text::storableText(text));
}

void ImportRecordBatch::setFieldValues(const RecordDataPtr &record, const QStringList &values)
{
    if (!record)
        return;
    // A row of 2 values for 5 fields stores 2 and leaves the other three unset.
    const qsizetype count = qMin(values.size(), m_fieldIdentifiers.size());
    for (qsizetype i = 0; i < count; ++i)
        setFieldValue(record, i, values.at(i));
}

void ImportRecordBatch::makeRecords(const QStringList *rows, size_t from, size_t to,
                                    std::vector<std::pair<RecordDataPtr, plist::Value>> &made) const
{
    // The keys as this piece's own copies: the threads would otherwise all
    // count references to the same few strings, which is slower than one thread.
    QStringList identifiers;
    // Building each string from pointer and length forces a deep copy; a plain QString copy would
    // share its data and its reference count with the member.
    identifiers.reserve(m_fieldIdentifiers.size());
    for (const QString &identifier : m_fieldIdentifiers)
        identifiers.append(QString(identifier.constData(), identifier.size()));
    for (size_t i = from; i < to; ++i) {
        RecordDataPtr record = RecordData::record();
        record->modified();
        const QStringList &row = rows[i];
        const qsizetype stored = qMin(row.size(), identifiers.size());
        plist::DictionaryPtr fields;
        for (qsizetype f = 0; f < stored; ++f) {
            const QString &identifier = identifiers.at(f);
            if (identifier.isEmpty())
                continue;
            // The dictionary is made at the first value that has an identifier to go under, so an
            // empty row leaves the record's fields as RecordData::record() made them.
            if (!fields) {
                fields = plist::Dictionary::make();
                fields->reserve(stored);
            }
            plist::Value value(text::storableText(row.at(f)));
            // The unchecked append relies on no key occurring twice within a record, which the
            // constructor's test established for the whole list.
            if (m_identifiersDistinct)
                fields->appendUnchecked(identifier, std::move(value));
            else
                fields->insert(identifier, std::move(value));
        }
        if (fields)
            record->setFields(fields);
        // The catalog entry as insertIdentifierAtEnd makes it.
        plist::Value entry(SubsetSortedData::catalogDictionaryWithIdentifier(record->identifier()));
        // The entry had to be built first, as it needs the identifier of the record moved away
        // here. Only slots from up to, not including, to are written, so pieces can fill made at
        // the same time without a lock, provided it already has its full size.
        made[i] = {std::move(record), std::move(entry)};
    }
}

void ImportRecordBatch::addRecordsWithValues(const QList<QStringList> &rows, qsizetype first)
{
    if (!isValid() || first >= rows.size())
        return;
    // A negative start counts as 0. With 10 rows and first 1, the pointer moves on by one row and
    // 9 are added.
    const qsizetype from = qMax<qsizetype>(first, 0);
    addRows(rows.constData() + from, size_t(rows.size() - from), nullptr);
}

void ImportRecordBatch::addRecordsWithValues(QList<QStringList> &&rows, qsizetype first)
{
    // The rows are taken over before the test, so the caller's list is given up even when nothing
    // gets added.
    QList<QStringList> owned = std::move(rows);
    if (!isValid() || first >= owned.size())
        return;
    const qsizetype from = qMax<qsizetype>(first, 0);
    // The non-const data() detaches the list if it is shared, so clearing rows later cannot empty
    // another holder's copy.
    QStringList *values = owned.data() + from;
    addRows(values, size_t(owned.size() - from), values);
}

void ImportRecordBatch::addRows(const QStringList *values, size_t count, QStringList *released)
{
    // Each piece's records are the worker's own until they are stored, on this
    // thread, in order, while the workers make the pieces after it; the workers
    // only read the rows and the identifiers (and let go of rows given to let go of).
    constexpr size_t kPiece = 1024;
    // The same count and kPiece go to forPiecesInOrder below, so that its piece numbers fit the
    // slots of newEntries.
    const size_t pieces = parallel::piecesInOrder(count, kPiece);
    std::vector<std::pair<RecordDataPtr, plist::Value>> made(count);
    std::vector<DatafileRecordsData::NewEntries> newEntries(pieces);
    std::atomic<bool> outOfMemory = false;
    // Entries are appended straight to this array, so the selection list does not know them until
    // the finishing call rebuilds it. The two values below mark the state to return to on failure.
    const plist::ArrayPtr catalogEntries = m_catalog->sortedArray();
    const qsizetype catalogBefore = catalogEntries->size();
    const qint64 countBefore = m_recordCount;
    const auto make = [&](size_t piece, size_t from, size_t to) {
        try {
            makeRecords(values, from, to, made);
            for (size_t i = from; i < to; ++i) {
                RecordDataPtr &record = made[i].first;
                // Copied out before the record is moved into the new entries.
                const QString identifier = record->identifier();
                newEntries[piece].add(std::move(record), identifier);
            }
        } catch (const std::bad_alloc &) {
            // The exception is kept inside the worker; take() sees the flag and throws on the
            // calling thread, where the undoing happens.
            outOfMemory = true;
        }
        // This runs after a failed allocation too, so rows handed over may be gone when the call
        // throws.
        if (released) {
            for (size_t i = from; i < to; ++i)
                released[i] = QStringList();
        }
    };
    // While the first records are made.
    const auto makeRoom = [&] {
        // Room made at once only for many records: a few into a large datafile fit the
        // room its tables grew by themselves, which a reserve would make them move.
        if (qsizetype(count) >= m_records->count())
            m_records->reserve(m_records->count() + qsizetype(count));
        catalogEntries->reserve(catalogBefore + qsizetype(count));
    };
    const auto take = [&](size_t piece, size_t from, size_t to) {
        // Told on this thread, as one record too many would tell it.
        if (outOfMemory)
            throw std::bad_alloc();
        // Raised before the storing; should that throw, the catch below restores the earlier
        // count.
        m_recordCount += qint64(to - from);
        m_records->storeNewEntries(std::move(newEntries[piece]));
        for (size_t i = from; i < to; ++i)
            catalogEntries->append(std::move(made[i].second));
    };
    try {
        parallel::forPiecesInOrder(count, 5000, kPiece, make, take, makeRoom);
    } catch (const std::bad_alloc &) {
        // None of the rows is added then: the records stored go again.
        QList<plist::Value> &entries = catalogEntries->items();
        // The new entries name the records to remove, so they are walked before being cut off.
        // With 200 entries before and 1024 appended, indexes 200 to 1223 are visited and 200
        // entries remain.
        for (qsizetype i = catalogBefore; i < entries.size(); ++i) {
            const plist::Dictionary *entry = entries.at(i).dictionaryIf();
            const plist::Value *identifier = entry ? entry->find_ptr(QStringLiteral("Identifier")) : nullptr;
            if (identifier)
                m_records->removeRecordForIdentifier(identifier->toString());
        }
        entries.resize(catalogBefore);
        m_recordCount = countBefore;
        throw;
    }
}

void ImportRecordBatch::markChanged()
{
    m_target->setDatafileChanged();
    m_target->setLastHitField(DatafileSession::NoHitField);
}

void ImportRecordBatch::selectAllAndShowFirst(bool merge, QObject *window)
{
    if (merge && window) {
        LongJob merging(window, localizedString(QStringLiteral("Merging…")));
        m_target->selectAllAndShowFirst(m_shownBefore, merge, &merging);
    } else {
        m_target->selectAllAndShowFirst(m_shownBefore, merge);
    }
}

void ImportRecordBatch::finish(bool merge, bool markChangedFirst, QObject *window)
{
    if (!isValid())
        return;
    // Otherwise the mark comes after the auto-save that selectAllAndShowFirst makes on leaving the
    // shown record.
    if (markChangedFirst)
        markChanged();
    selectAllAndShowFirst(merge, window);
    if (!markChangedFirst)
        markChanged();
}

void ImportRecordBatch::finishMail(bool merge, bool sortNewestFirst, QObject *window)
{
    if (!isValid())
        return;
    selectAllAndShowFirst(merge, window);
    // Sorted after the merging, so removed duplicates take no part, and after the selection, since
    // the sort then shows its own first record.
    if (sortNewestFirst)
        sortByDateNewestFirst(*m_target);
    markChanged();
}

void ImportRecordBatch::sortByDateNewestFirst(DatafileSession &target)
{
    // Sorted here, not through the window's quick sort, which waits while a sheet is up:
    // a folder import finishes under its progress sheet.
    if (target.nowSyncing() || !target.catalog())
        return;
    // Edits in the window go into their record before the order changes and another record is
    // shown.
    target.writeBackShownRecord();
    const plist::ArrayPtr fields = target.settings()->fields();
    // Index 1 is the second field. With fewer than two fields, or a second one that is no
    // dictionary, the sort goes by the freeform text instead.
    const plist::DictionaryPtr dateField = fields && fields->size() > 1 ? fields->value(1).toDictionary() : nullptr;
    const SortCriteriaDataPtr criteria = SortCriteriaData::criteria();
    criteria->setCompareSelector(SortCriteriaData::EmailDateKind);
    criteria->setDescending(true);
    criteria->setPrimaryFieldIdentifier(dateField ? dateField->string(DatafileFieldKey::identifier)
                                                  : QStringLiteral("Text"));
    criteria->setSecondaryFieldIdentifier(QString());
    criteria->setCaseSensitive(false);
    // The criteria are set on the catalog alone; those stored in the settings stay as they are.
    target.catalog()->setCriteria(criteria);
    target.catalog()->sort();
    target.showFirstRecordAfterReordering();
}
