/*
 * Adds imported records directly to a window's record store and catalog, and brings the window up
 * to date once for the whole batch. The constructor takes the field identifiers in order, so that
 * values can be set by column position. Records are then added and filled one at a time, and
 * finish() comes last to rebuild the selection, strip duplicates when merging and refresh the
 * lists. The identifiers are read only once, so the target's fields must stay the same while a
 * batch is in use.
 */
#include "ImportRecordBatch.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "SubsetSortedData.h"

// With no target or no document isValid() answers false, which makes addRecord() answer null and
// finish() do nothing.
ImportRecordBatch::ImportRecordBatch(EditorWindowController *target) : m_target(target)
{
    DatafileDocument *document = target ? target->document() : nullptr;
    if (!document)
        return;
    m_records = document->datafileRecords();
    m_catalog = target->catalog();
    const plist::ArrayPtr fields = target->settings()->fields();
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::DictionaryPtr field = fields->value(i).toDictionary();
        // A definition that is no dictionary still takes a place in the list, as an empty
        // identifier, so that later columns keep their positions: if field 1 of 3 is such an
        // entry, column 2 still lands in field 2.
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
    record->fields()->insert(m_fieldIdentifiers.at(index), plist::Value(value));
}

// The shorter list decides: 5 values for 3 fields set the first 3 and drop the rest, while 2
// values set 2 fields and leave the third untouched.
void ImportRecordBatch::setFieldValues(const RecordDataPtr &record, const QStringList &values)
{
    if (!record)
        return;
    const qsizetype count = qMin(values.size(), m_fieldIdentifiers.size());
    for (qsizetype i = 0; i < count; ++i)
        setFieldValue(record, i, values.at(i));
}

void ImportRecordBatch::finish(bool merge, bool markChangedFirst)
{
    if (!isValid())
        return;
    EditorWindowController *target = m_target;
    // Runs exactly once, either before the selection is rebuilt or after the navigation, as
    // markChangedFirst decides.
    const auto mark = [target] {
        target->setDatafileChanged();
        target->setLastHitField(EditorWindowController::NoHitField);
    };
    if (markChangedFirst)
        mark();
    m_catalog->rebuildSelectedIdentifiers();
    // Selecting every record writes the shown record back first.
    target->endEditing();
    target->updateCurrentRecord();
    EditorWindowRecordsController::selectAllRecordsOfCatalog(target);
    if (merge)
        target->stripDuplicateRecords(false);
    target->goToFirstRecord();
    target->goToNextRecord();
    target->goToFirstRecord();
    if (!markChangedFirst)
        mark();
    // The navigation shows the records again only when it moved; the tables list them all the same.
    if (EditorTableController *tables = target->editorTableController())
        tables->reload();
    target->reloadStatusBar();
}
