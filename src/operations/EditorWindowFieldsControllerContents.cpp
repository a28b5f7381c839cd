// Fill Empty Fields, Replace Field Contents and Transfer Field Contents: one
// field of every selected record filled where empty, replaced, or copied or
// moved into the record's freeform text.

#include "EditorWindowFieldsController.h"

#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "FieldContentsSheets.h"
#include "ModalPresenter.h"
#include "ParallelPieces.h"

#include <QPointer>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Begins the sheet of class Sheet on the window with the datafile's fields; its
// did-end runs with the pooled sheet on OK while window and sheet still exist.
template <class Sheet, class Begin, class DidEnd>
void beginFieldSheet(EditorWindowController *w, Begin begin, DidEnd didEnd)
{
    // Repeats the validator's main conditions, because the command can be started without it; the
    // sheet also needs at least one field to offer.
    if (!fieldcommands::mayChangeRecords(w) || w->session().fieldCount() < 1) {
        Workspace::beep();
        return;
    }
    Sheet *sheet = QKSheetController::controller<Sheet>();
    // The sheet ends after this function has returned, so the callback holds window and sheet
    // weakly and keeps neither alive.
    const QPointer<EditorWindowController> guard(w);
    const QPointer<Sheet> sheetGuard(sheet);
    (sheet->*begin)(w->window(), w->settings()->fields(), w,
                    [guard, sheetGuard, didEnd](QWidget *, int code, const QVariant &) {
                        // The return code is handed on as it came; replace and transfer test it
                        // with actsOn().
                        if (guard && sheetGuard)
                            didEnd(guard.data(), sheetGuard.data(), code);
                    },
                    QVariant());
}

// The common start of the did-ends: the shown record written back, then the
// chosen field; "<none>" beeps and gives nothing.
QString chosenField(EditorWindowController *w, FieldChoiceSheetController *sheet)
{
    if (!fieldcommands::mayChangeRecords(w)) {
        Workspace::beep();
        return QString();
    }
    fieldcommands::writeBackShownRecord(w);
    const QString field = sheet->selectedFieldIdentifier();
    if (field.isEmpty())
        Workspace::beep();
    return field;
}

// Any other code makes replace and transfer return before the shown record is written back.
bool actsOn(int returnCode)
{
    return returnCode == QKSheetController::NSModalResponseOK || returnCode == 1000;
}

// What a transfer puts into the freeform text, and whether at its start.
QString transferredText(const QString &value, int placement, bool *atStart)
{
    using T = TransferFieldContentsSheetController;
    *atStart = placement < T::EndSpace;
    // The separator always stands between the value and the existing text: after the value at the
    // start, before it at the end. "Paris" with EndLine becomes a line break and "Paris", with
    // StartTwoLines "Paris" and two line breaks. The comparison above relies on the start
    // placements having smaller numbers than EndSpace.
    switch (placement) {
    case T::StartLine:
        return value + QStringLiteral("\n");
    case T::StartTwoLines:
        return value + QStringLiteral("\n\n");
    case T::EndSpace:
        return QStringLiteral(" ") + value;
    case T::EndLine:
        return QStringLiteral("\n") + value;
    case T::EndTwoLines:
        return QStringLiteral("\n\n") + value;
    default:
        *atStart = true;
        // Any placement without a case goes to the start, followed by a space. The flag is set
        // again because a number above the end placements would have made it false.
        return value + QStringLiteral(" ");
    }
}

}  // namespace

// Characters are replaced one for one, so the length stays the same: a carriage return with a line
// feed becomes two spaces, not one.
QString EditorWindowFieldsController::fieldValueText(const QString &text)
{
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x2028) || c == QChar(0x2029);
    };
    // The usual text without breaks is returned as it is, sharing its data instead of being
    // copied.
    if (std::none_of(text.cbegin(), text.cend(), isBreak))
        return text;
    QString value = text;
    // The non-const begin() detaches the copy, so the caller's text stays unchanged.
    std::replace_if(value.begin(), value.end(), isBreak, QChar(u' '));
    return value;
}

// ---- fill

void EditorWindowFieldsController::fillEmptyFields(EditorWindowController *w)
{
    beginFieldSheet<FillEmptyFieldsSheetController>(
        w, &FillEmptyFieldsSheetController::beginFillEmptyFieldsForWindow,
        [](EditorWindowController *window, FillEmptyFieldsSheetController *sheet, int) {
            fillEmptyFieldsDidEnd(window, sheet);
        });
}

void EditorWindowFieldsController::fillEmptyFieldsDidEnd(EditorWindowController *w, FillEmptyFieldsSheetController *sheet)
{
    if (!w || !sheet)
        return;
    const QString field = chosenField(w, sheet);
    if (field.isEmpty())
        return;
    const QString text = fieldValueText(sheet->replacementText());
    qint64 filled = 0;
    for (const fieldcommands::SelectedRecord &selected : fieldcommands::selectedRecords(w)) {
        // A field that already holds something is left alone, and its record is not stamped.
        if (!fieldcommands::fieldValue(*selected.record, field).isEmpty())
            continue;
        if (fieldcommands::setFieldValue(*selected.record, field, text))
            selected.record->modified();
        ++filled;
    }
    // When no selected record had the field empty, the datafile is not marked changed here.
    if (filled > 0)
        w->session().setDatafileChanged();
    fieldcommands::showShownRecordAgain(w);
}

// ---- replace

void EditorWindowFieldsController::replaceFieldContents(EditorWindowController *w)
{
    beginFieldSheet<ReplaceFieldContentSheetController>(
        w, &ReplaceFieldContentSheetController::beginReplaceFieldContentsForWindow, &replaceFieldContentsDidEnd);
}

void EditorWindowFieldsController::replaceFieldContentsDidEnd(EditorWindowController *w,
                                                             ReplaceFieldContentSheetController *sheet, int returnCode)
{
    if (!w || !sheet || !actsOn(returnCode))
        return;
    const QString field = chosenField(w, sheet);
    if (field.isEmpty())
        return;
    const QString text = fieldValueText(sheet->replacementText());
    // Unlike fill, this does not look at the old value: full and empty fields alike get the text,
    // and an empty text clears the field.
    for (const fieldcommands::SelectedRecord &selected : fieldcommands::selectedRecords(w)) {
        if (fieldcommands::setFieldValue(*selected.record, field, text))
            selected.record->modified();
    }
    w->session().setDatafileChanged();
    fieldcommands::showShownRecordAgain(w);
}

// ---- transfer

void EditorWindowFieldsController::transferFieldContents(EditorWindowController *w)
{
    beginFieldSheet<TransferFieldContentsSheetController>(
        w, &TransferFieldContentsSheetController::beginTransferFieldContentsForWindow, &transferFieldContentsDidEnd);
}

void EditorWindowFieldsController::transferFieldContentsDidEnd(EditorWindowController *w,
                                                              TransferFieldContentsSheetController *sheet,
                                                              int returnCode)
{
    if (!w || !sheet || !actsOn(returnCode))
        return;
    const QString field = chosenField(w, sheet);
    if (field.isEmpty())
        return;
    const bool move = sheet->transferMethod() == TransferFieldContentsSheetController::Move;
    const int placement = sheet->placement();
    const bool mobile = w->isMobile();
    // The texts are made on several threads, each on its own copies; the records take them here.
    const QList<fieldcommands::SelectedRecord> selected = fieldcommands::selectedRecords(w);
    // One slot for each selected record, under the same index as in the list. A slot left empty
    // means that the record had no value to transfer. The vector has its full size from the start,
    // so the threads never make it grow.
    std::vector<std::optional<fieldcommands::StoredFreeformText>> texts(size_t(selected.size()));
    // The threads only read the records and write the slots of their own range. The records are
    // changed in the loop afterwards, on the calling thread.
    parallel::forPieces(texts.size(), fieldcommands::recordsPerWorker, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const RecordData &record = *selected.at(qsizetype(i)).record;
            const QString value = fieldcommands::fieldValue(record, field);
            // Skipped so that an empty value does not put a lone separator into the text.
            if (value.isEmpty())
                continue;
            bool atStart = true;
            const QString inserted = transferredText(value, placement, &atStart);
            fieldcommands::RecordFreeformText text(record, mobile);
            // Position 0 is the start and the length is the end: "Paris" placed with EndSpace
            // after "Hello" gives "Hello Paris".
            text.insert(atStart ? 0 : text.length(), inserted);
            texts[i] = text.stored();
        }
    });
    for (size_t i = 0; i < texts.size(); ++i) {
        // A record without a transferred value keeps its text, its field and its modification
        // stamp.
        if (!texts[i])
            continue;
        RecordData &record = *selected.at(qsizetype(i)).record;
        texts[i]->storeInto(record, mobile);
        // A move empties the field only after the text holding its value has been stored. The
        // field's key stays in the record with an empty string; a copy leaves the value in place.
        if (move)
            record.fields()->insert(field, plist::Value(QStringLiteral("")));
        record.modified();
    }
    w->session().setDatafileChanged();
    // The shown record's text comes from the model first, so that leaving it keeps the transfer.
    fieldcommands::showShownRecordAgain(w);
    w->session().goToFirstRecord();
}
