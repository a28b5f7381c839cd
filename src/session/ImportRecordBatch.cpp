#include "ImportRecordBatch.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "SortCriteriaData.h"
#include "SubsetSortedData.h"

#include "platform/ParallelPieces.h"
#include "text/ControlCharacters.h"

#include <QSet>

#include <atomic>
#include <new>

ImportRecordBatch::ImportRecordBatch(DatafileSession &target) : m_target(&target)
{
    DatafileDocument *document = target.document();
    if (!document)
        return;
    m_records = document->datafileRecords();
    m_catalog = target.catalog();
    m_shownBefore = target.shownRecord();
    const plist::ArrayPtr fields = target.settings()->fields();
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::DictionaryPtr field = fields->value(i).toDictionary();
        m_fieldIdentifiers.append(field ? field->value(QStringLiteral("Identifier")).toString() : QString());
    }
    m_identifiersDistinct = QSet<QString>(m_fieldIdentifiers.cbegin(), m_fieldIdentifiers.cend()).size() ==
                            m_fieldIdentifiers.size();
}

bool ImportRecordBatch::isValid() const
{
    return m_target && m_records && m_catalog && m_target->document();
}

RecordDataPtr ImportRecordBatch::addRecord(bool stampModified)
{
    if (!isValid())
        return nullptr;
    RecordDataPtr record = RecordData::record();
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
            if (!fields) {
                fields = plist::Dictionary::make();
                fields->reserve(stored);
            }
            plist::Value value(text::storableText(row.at(f)));
            if (m_identifiersDistinct)
                fields->appendUnchecked(identifier, std::move(value));
            else
                fields->insert(identifier, std::move(value));
        }
        if (fields)
            record->setFields(fields);
        // The catalog entry as insertIdentifierAtEnd makes it.
        plist::Value entry(SubsetSortedData::catalogDictionaryWithIdentifier(record->identifier()));
        made[i] = {std::move(record), std::move(entry)};
    }
}

void ImportRecordBatch::addRecordsWithValues(const QList<QStringList> &rows, qsizetype first)
{
    if (!isValid() || first >= rows.size())
        return;
    const size_t count = size_t(rows.size() - qMax<qsizetype>(first, 0));
    const QStringList *values = rows.constData() + qMax<qsizetype>(first, 0);
    // Each new record is the worker's own until it is stored below; the workers only
    // read the rows and the identifiers.
    std::vector<std::pair<RecordDataPtr, plist::Value>> made(count);
    std::atomic<bool> outOfMemory = false;
    parallel::forPieces(count, 5000, [&](size_t from, size_t to) {
        try {
            makeRecords(values, from, to, made);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    });
    // Told on this thread, as one record too many would tell it.
    if (outOfMemory)
        throw std::bad_alloc();
    // Room made at once only for many records: a few into a large datafile fit the
    // room its tables grew by themselves, which a reserve would make them move.
    if (qsizetype(count) >= m_records->count())
        m_records->reserve(m_records->count() + qsizetype(count));
    const plist::ArrayPtr catalogEntries = m_catalog->sortedArray();
    catalogEntries->reserve(catalogEntries->size() + qsizetype(count));
    for (auto &[record, entry] : made) {
        m_records->setRecordForIdentifier(record, record->identifier());
        catalogEntries->append(std::move(entry));
        ++m_recordCount;
    }
}

void ImportRecordBatch::markChanged()
{
    m_target->setDatafileChanged();
    m_target->setLastHitField(DatafileSession::NoHitField);
}

void ImportRecordBatch::finish(bool merge, bool markChangedFirst)
{
    if (!isValid())
        return;
    if (markChangedFirst)
        markChanged();
    m_target->selectAllAndShowFirst(m_shownBefore, merge);
    if (!markChangedFirst)
        markChanged();
}

void ImportRecordBatch::finishMail(bool merge, bool sortNewestFirst)
{
    if (!isValid())
        return;
    m_target->selectAllAndShowFirst(m_shownBefore, merge);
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
    target.writeBackShownRecord();
    const plist::ArrayPtr fields = target.settings()->fields();
    const plist::DictionaryPtr dateField = fields && fields->size() > 1 ? fields->value(1).toDictionary() : nullptr;
    const SortCriteriaDataPtr criteria = SortCriteriaData::criteria();
    criteria->setCompareSelector(SortCriteriaData::EmailDateKind);
    criteria->setDescending(true);
    criteria->setPrimaryFieldIdentifier(dateField ? dateField->string(DatafileFieldKey::identifier)
                                                  : QStringLiteral("Text"));
    criteria->setSecondaryFieldIdentifier(QString());
    criteria->setCaseSensitive(false);
    target.catalog()->setCriteria(criteria);
    target.catalog()->sort();
    target.showFirstRecordAfterReordering();
}
