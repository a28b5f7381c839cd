#include "FieldCommandSupport.h"

#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "SubsetSortedData.h"
#include "text/Rtfd.h"

namespace fieldcommands {

bool mayChangeRecords(const EditorWindowController *w)
{
    return w && !w->isClone() && !w->nowSyncing() && w->editsCanBeSaved();
}

void writeBackShownRecord(EditorWindowController *w)
{
    w->endEditing();
    w->updateCurrentRecord();
    w->saveIfDifferentRecord(w->currentRecord());
}

void showShownRecordAgain(EditorWindowController *w)
{
    w->loadCurrentRecord();
}

void showRecordFromModel(EditorWindowController *w, const RecordDataPtr &record)
{
    if (!record || record == w->currentRecord() || !w->isValidRecord(record)) {
        w->loadCurrentRecord();
        return;
    }
    // As the shown record it is loaded without writing back the one before,
    // whose changes are in the model already.
    w->setCurrentRecord(record);
    w->loadCurrentRecord();
    w->insertInViewedRecordList(record);
}

QStringList fieldIdentifiers(const EditorWindowController *w)
{
    QStringList identifiers;
    const plist::ArrayPtr fields = w->settings()->fields();
    identifiers.reserve(fields->size());
    for (const plist::Value &definition : std::as_const(fields->items())) {
        const plist::Dictionary *d = definition.dictionaryIf();
        const plist::Value *identifier = d ? d->find_ptr(QStringLiteral("Identifier")) : nullptr;
        identifiers.append(identifier && identifier->stringIf() ? *identifier->stringIf() : QString());
    }
    return identifiers;
}

QList<SelectedRecord> selectedRecords(const EditorWindowController *w)
{
    QList<SelectedRecord> records;
    const auto catalog = w->catalog();
    if (!catalog)
        return records;
    const QStringList &identifiers = catalog->selectedIdentifiers();
    records.reserve(identifiers.size());
    for (qsizetype i = 0; i < identifiers.size(); ++i) {
        if (RecordDataPtr record = w->recordForIdentifier(identifiers.at(i)))
            records.append({qint64(i), std::move(record)});
    }
    return records;
}

QString fieldValue(const RecordDataPtr &record, const QString &fieldIdentifier)
{
    const plist::Dictionary *fields = record ? record->existingFields() : nullptr;
    const plist::Value *value = fields ? fields->find_ptr(fieldIdentifier) : nullptr;
    const QString *text = value ? value->stringIf() : nullptr;
    return text ? *text : QStringLiteral("");
}

bool setFieldValue(const RecordDataPtr &record, const QString &fieldIdentifier, const QString &value)
{
    const bool changed = fieldValue(record, fieldIdentifier) != value;
    record->fields()->insert(fieldIdentifier, plist::Value(value));
    return changed;
}

// ---- a record's freeform text

RecordFreeformText::RecordFreeformText(const RecordDataPtr &record, bool isMobile)
    : m_record(record), m_isMobile(isMobile), m_plain(record->textString())
{
    if (!isMobile) {
        const QByteArray rtfd = record->textRTFD();
        if (!rtfd.isEmpty())
            m_rich = text::attributedStringFromRtfd(rtfd, &m_attributes);
    }
    if (!m_rich) {
        m_plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_plain.replace(QChar(u'\r'), QChar(u'\n'));
        m_plain.replace(QChar(0x2029), QChar(u'\n'));
    }
}

QString RecordFreeformText::string() const
{
    return m_rich ? m_rich->string() : m_plain;
}

qsizetype RecordFreeformText::length() const
{
    return m_rich ? m_rich->length() : m_plain.size();
}

void RecordFreeformText::insert(qsizetype at, const QString &characters)
{
    if (m_rich)
        m_rich->replaceCharacters({at, 0}, characters);
    else
        m_plain.insert(at, characters);
}

void RecordFreeformText::removeFromStart(qsizetype count)
{
    if (m_rich)
        m_rich->deleteCharacters({0, std::min(count, m_rich->length())});
    else
        m_plain.remove(0, count);
}

void RecordFreeformText::store()
{
    if (m_rich) {
        m_record->setTextString(m_rich->string());
        m_record->setTextRTFD(text::writeRtfd(*m_rich, m_attributes));
        return;
    }
    m_record->setTextString(m_plain);
    if (!m_isMobile && !m_record->textRTFD().isEmpty())
        m_record->setTextRTFD(QByteArray());
}

}  // namespace fieldcommands
