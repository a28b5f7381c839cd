/*
 * Gives bulk field commands the steps they share around a run over records. A command checks
 * mayChangeRecords(), writes the window's pending edits into the shown record, collects the
 * selection, changes records in the model and finally has the shown record loaded again. The
 * write-back has to come first, since the later reload takes its text from the model. Freeform
 * text is edited in a RecordFreeformText copy, and only storeInto() puts the result into a record.
 */
#include "FieldCommandSupport.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "SubsetSortedData.h"
#include "ParallelPieces.h"
#include "text/Rtfd.h"

#include <vector>

namespace fieldcommands {

bool mayChangeRecords(const EditorWindowController *w)
{
    return w && !w->session().isClone() && !w->session().nowSyncing() && w->session().editsCanBeSaved();
}

void writeBackShownRecord(EditorWindowController *w)
{
    // The order counts: the cell editor has to end before the record is updated from the window,
    // and the save comes last so that it includes both.
    w->endEditing();
    w->updateCurrentRecord();
    w->saveIfDifferentRecord(w->session().shownRecord());
}

void showShownRecordAgain(EditorWindowController *w)
{
    w->session().reloadShownRecord();
}

void showRecordFromModel(EditorWindowController *w, const RecordDataPtr &record)
{
    // With no record, the one already shown or one no longer valid there is nothing to switch to,
    // so the current record is just reloaded.
    if (!record || record == w->session().shownRecord() || !w->session().isValidRecord(record)) {
        w->session().reloadShownRecord();
        return;
    }
    // As the shown record it is loaded without writing back the one before,
    // whose changes are in the model already.
    w->session().setShownRecord(record);
    w->session().reloadShownRecord();
    w->session().insertInViewedRecordList(record);
}

QStringList fieldIdentifiers(const EditorWindowController *w)
{
    QStringList identifiers;
    const plist::ArrayPtr fields = w->settings()->fields();
    identifiers.reserve(fields->size());
    // A definition without a string identifier still adds an empty entry, so positions match the
    // field list: three definitions with a bad second one give three entries.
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
    const auto catalog = w->session().catalog();
    if (!catalog)
        return records;
    const QStringList &identifiers = catalog->selectedIdentifiers();
    const auto collection = w->document() ? w->document()->datafileRecords() : nullptr;
    if (!collection)
        return records;
    // The collection is only read meanwhile: nothing else runs while the pieces do.
    std::vector<RecordDataPtr> found(size_t(identifiers.size()));
    // Each index is written by one piece only, into a vector sized beforehand, so the workers need
    // no lock.
    parallel::forPieces(found.size(), 16384, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            found[i] = collection->recordForIdentifier(identifiers.at(qsizetype(i)));
    });
    records.reserve(identifiers.size());
    // The index stays the position in the selection, gaps included: for A, B and C with no record
    // for B, A gets 0 and C gets 2.
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i])
            records.append({qint64(i), std::move(found[i])});
    }
    return records;
}

QString fieldValue(const RecordData &record, const QString &fieldIdentifier)
{
    const plist::Dictionary *fields = record.existingFields();
    const plist::Value *value = fields ? fields->find_ptr(fieldIdentifier) : nullptr;
    const QString *text = value ? value->stringIf() : nullptr;
    return text ? *text : QStringLiteral("");
}

bool setFieldValue(RecordData &record, const QString &fieldIdentifier, const QString &value)
{
    // Compared before the insert, which happens either way: storing "" over a missing field
    // returns false yet adds the entry.
    const bool changed = fieldValue(record, fieldIdentifier) != value;
    record.fields()->insert(fieldIdentifier, plist::Value(value));
    return changed;
}

// ---- a record's freeform text

void StoredFreeformText::storeInto(RecordData &record, bool isMobile) const
{
    record.setTextString(text);
    if (rich)
        record.setTextRTFD(rtfd);
    else if (!isMobile && !record.textRTFD().isEmpty())
        record.setTextRTFD(QByteArray());
}

RecordFreeformText::RecordFreeformText(const RecordData &record, bool isMobile) : m_plain(record.textString())
{
    if (!isMobile) {
        const QByteArray rtfd = record.textRTFD();
        // Into this thread's kept document, not a new one a record: see ScratchText.
        if (!rtfd.isEmpty() && !text::readRtfd(rtfd, m_rich.emplace().document(), &m_attributes))
            m_rich.reset();
    }
    if (!m_rich && (m_plain.contains(u'\r') || m_plain.contains(QChar(0x2029)))) {
        // The pair goes first; otherwise the "\r\n" in "a\r\nb" would become two line feeds.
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

void RecordFreeformText::remove(qsizetype at, qsizetype count)
{
    // Both values are clamped: with a length of 10, at 8 and count 5 remove 2 characters, and at
    // 12 removes none.
    const qsizetype from = std::clamp<qsizetype>(at, 0, length());
    const qsizetype n = std::clamp<qsizetype>(count, 0, length() - from);
    if (m_rich)
        m_rich->deleteCharacters({from, n});
    else
        m_plain.remove(from, n);
}

StoredFreeformText RecordFreeformText::stored() const
{
    if (m_rich)
        return {m_rich->string(), text::writeRtfd(*m_rich, m_attributes), true};
    // With rich false, storeInto() clears an RTFD the desktop record still has.
    return {m_plain, QByteArray(), false};
}

}  // namespace fieldcommands
