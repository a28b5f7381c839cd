#include "ImportRecordBatch.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "SortCriteriaData.h"
#include "SubsetSortedData.h"

#include "text/ControlCharacters.h"

ImportRecordBatch::ImportRecordBatch(DatafileSession &target) : m_target(&target)
{
    DatafileDocument *document = target.document();
    if (!document)
        return;
    m_records = document->datafileRecords();
    m_catalog = target.catalog();
    const plist::ArrayPtr fields = target.settings()->fields();
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::DictionaryPtr field = fields->value(i).toDictionary();
        m_fieldIdentifiers.append(field ? field->value(QStringLiteral("Identifier")).toString() : QString());
    }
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

void ImportRecordBatch::selectAllRecords(bool merge)
{
    m_catalog->rebuildSelectedIdentifiers();
    // Selecting every record writes the shown record back first.
    m_target->writeBackShownRecord();
    m_target->selectEveryRecordOfCatalog();
    if (merge)
        m_target->stripDuplicateRecords(false);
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
    selectAllRecords(merge);
    m_target->goToFirstRecord();
    m_target->goToNextRecord();
    m_target->goToFirstRecord();
    if (!markChangedFirst)
        markChanged();
    // The navigation shows the records again only when it moved; the lists follow all the same.
    m_target->noteRecordsChanged();
}

void ImportRecordBatch::finishMail(bool merge, bool sortNewestFirst)
{
    if (!isValid())
        return;
    selectAllRecords(merge);
    if (sortNewestFirst)
        sortByDateNewestFirst(*m_target);
    m_target->goToFirstRecord();
    m_target->goToNextRecord();
    m_target->goToLastRecord();
    m_target->goToFirstRecord();
    markChanged();
    m_target->noteRecordsChanged();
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
