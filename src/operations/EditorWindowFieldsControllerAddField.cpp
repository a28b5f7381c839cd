// Add Field with Content: a new first field filled in every selected record
// with a prefix, a sequential number and a suffix, optionally with the records
// the numbers need added first and the field made the auto-add content field.

#include "EditorWindowFieldsController.h"

#include "AddFieldWithContentSheetController.h"
#include "Alert.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "ModalPresenter.h"
#include "NotificationCenter.h"
#include "Strings.h"

#include <QPointer>

namespace {

// Carries Add Field with Content from the command to the filled field. Unsaved changes are settled
// first, then the sheet opens, and its OK leads to addFieldWithContentDidEnd2(), which does the
// work. There the order is fixed: records are added before the values are counted, and the field
// is made before the values and settings that need its identifier. The right to add a field is
// tested before the sheet and again after it.
void refuse()
{
    Workspace::beep();
}

// The same sync ID rule as in validateAction(), repeated because the command can be started
// without its validator.
bool mayAddField(const EditorWindowController *w)
{
    return fieldcommands::mayChangeRecords(w) && !w->hasSyncID();
}

// Only informs; the caller has to give up by itself.
void tooManyRecordsAlert(qint64 needed)
{
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("Too many records to add.")));
    alert.setInformativeText(Strings::localizedFormat(
        QStringLiteral("The numbers need %lld new records; at most %lld can be added at a time."),
        QStringLiteral("Localizable"), needed, qint64(AddFieldWithContentSheetController::maximumAddedRecords)));
    alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.runModal();
}

}  // namespace

void EditorWindowFieldsController::addFieldWithContent(EditorWindowController *w)
{
    if (!mayAddField(w)) {
        refuse();
        return;
    }
    DatafileDocument *document = w->document();
    // Without unsaved changes there is nothing to ask, and the sheet opens at once.
    if (!document->isDocumentEdited()) {
        addFieldWithContent2(w);
        return;
    }
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("Save changes or Revert to previously saved state before proceeding?")));
    alert.setInformativeText(localizedString(QStringLiteral(
        "After the new field is added, it will be filled with the values that you specify, which must then be saved.")));
    // The return codes go by the order of adding: Save is the first button, Cancel the second,
    // Revert the third. Reordering these lines means changing the cases below. Cancel has no case
    // of its own and ends the command through the default.
    alert.addButtonWithTitle(localizedString(QStringLiteral("Save Changes")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Revert")));
    // If the window is destroyed during the alert, the save or the revert, this becomes null and
    // no sheet is opened.
    const QPointer<EditorWindowController> guard(w);
    switch (alert.runModal()) {
    case Alert::FirstButtonReturn:
        document->saveDocument(nullptr);
        break;
    case Alert::ThirdButtonReturn: {
        w->session().goToNextRecord();
        const QString type = document->isMobile() ? DatafileDocument::mobileTypeName : DatafileDocument::desktopTypeName;
        // A revert that fails leaves the datafile as it is; the sheet opens on it.
        QString error;
        document->revertToContentsOfURLOfTypeError(document->fileURL(), type, &error);
        break;
    }
    default:
        return;
    }
    if (guard)
        addFieldWithContent2(guard);
}

void EditorWindowFieldsController::addFieldWithContent2(EditorWindowController *w)
{
    auto *sheet = QKSheetController::controller<AddFieldWithContentSheetController>();
    // The sheet ends after this method has returned. The callback holds window and sheet weakly
    // and does nothing when either is gone.
    const QPointer<EditorWindowController> guard(w);
    const QPointer<AddFieldWithContentSheetController> sheetGuard(sheet);
    sheet->beginAddFieldSheetForWindow(w->window(), w, [guard, sheetGuard](QWidget *, int code, const QVariant &) {
        if (guard && sheetGuard)
            addFieldWithContentDidEnd2(guard, sheetGuard, code);
    });
}

void EditorWindowFieldsController::addFieldWithContentDidEnd2(EditorWindowController *w,
                                                             AddFieldWithContentSheetController *sheet, int returnCode)
{
    if (!w || !sheet || returnCode != QKSheetController::NSModalResponseOK)
        return;
    // The window may have changed while the sheet was up.
    if (!mayAddField(w)) {
        refuse();
        return;
    }
    // 1.
    fieldcommands::writeBackShownRecord(w);
    // The answers are copied out of the sheet before the datafile's records and fields are
    // changed. Adding records and padding count only together with sequential numbers.
    const QString name = sheet->fieldName();
    const bool sequential = sheet->useSequentialNumber();
    const qint64 start = sheet->startingNumber();
    const qint64 end = sheet->endingNumber();
    const bool adding = sequential && sheet->addRecords();
    const bool padding = sequential && sheet->padWithZeroes();
    const qint64 digitCount = sheet->digitCount();
    const bool usePrefix = sheet->useStaticPrefix();
    const QString prefix = sheet->staticPrefix();
    const bool useSuffix = sheet->useStaticSuffix();
    const QString suffix = sheet->staticSuffix();
    const bool autoAdd = sheet->autoAddContent();

    // 2. and 3. The count of records to add is taken after the moves, which may
    // delete an empty record; the new records follow each other in the numbers' order.
    qint64 n = w->session().selectedRecordCount();
    // This first count only decides whether records are needed at all; the number really added is
    // worked out again below.
    if (adding && AddFieldWithContentSheetController::recordsToAdd(start, end, n) > 0) {
        if (n >= 2) {
            // Ends on the last selected record, since the new ones go in after the shown record.
            // Passing through the first makes sure the shown record is left even if it was the
            // last already.
            w->session().goToFirstRecord();
            w->session().goToLastRecord();
        }
        n = w->session().selectedRecordCount();
        const qint64 k = AddFieldWithContentSheetController::recordsToAdd(start, end, n);
        // Giving up here comes before any record or field is added.
        if (k > AddFieldWithContentSheetController::maximumAddedRecords) {
            tooManyRecordsAlert(k);
            return;
        }
        w->startIndeterminateProgressPanel(localizedString(QStringLiteral("Adding new records...")));
        EditorWindowRecordsController::addNewRecordsAfter(
            w, k, w->session().shownRecord() ? w->session().shownRecord()->identifier() : QStringLiteral(""));
        w->endIndeterminateProgressPanel();
        // Read again so that the added records get values too.
        n = w->session().selectedRecordCount();
    }

    // 4. and 5. Rebuilding the List view's columns selects its first row: the
    // record shown now is shown again at the end.
    const RecordDataPtr shown = w->session().shownRecord();
    const QString identifier = addNewFieldWithName(w, name);
    // Posted here because addNewFieldWithName() neither posts nor marks anything; the datafile is
    // marked changed further down.
    NotificationCenter::defaultCenter().post(QStringLiteral("DatafileFieldFormatChangedNotification"), w->document());

    // 6.
    QStringList values;
    values.reserve(n);
    // Value i belongs to the record at selection index i. With a start of 8, the third record (i =
    // 2) gets the number 10 between prefix and suffix. Without sequential numbers all values are
    // alike.
    for (qint64 i = 0; i < n; ++i) {
        QString value;
        if (usePrefix)
            value += prefix;
        if (sequential)
            value += EditorWindowRecordsController::paddedNumber(start + i, padding ? digitCount : 0);
        if (useSuffix)
            value += suffix;
        values.append(value);
    }

    // 7.
    if (autoAdd) {
        auto settings = w->settings();
        settings->setAutoAddContentFieldID(identifier);
        settings->setAutoAddPrefix(prefix);
        settings->setAutoAddSuffix(suffix);
        settings->setAutoAddDigitCount(digitCount);
        // The last number given out: a start of 8 over 3 records gives 8 + 3 - 1 = 10. It is 0
        // when no numbers were used or no record is selected.
        settings->setLastAutoAddInteger(sequential && n > 0 ? start + n - 1 : 0);
        settings->setAutoAddNumber(sequential);
    }

    // 8. to 11.: the values go in, then the shown record is shown again with its own.
    addFieldContentToField(w, values, identifier);
    w->session().setDatafileChanged();
    fieldcommands::showRecordFromModel(w, shown);
    const qint64 fieldCount = w->session().fieldCount();
    // Row numbers start at 0, so with 3 fields row 2 is selected. A single field leaves the
    // selection alone.
    if (w->settings()->mode() == QLatin1String("Basic") && fieldCount > 1 && w->editorTableController())
        w->editorTableController()->selectRow(fieldCount - 1);
}

void EditorWindowFieldsController::addFieldContentToField(EditorWindowController *w, const QStringList &values,
                                                         const QString &fieldIdentifier)
{
    if (!w)
        return;
    for (const fieldcommands::SelectedRecord &selected : fieldcommands::selectedRecords(w)) {
        // With fewer values than records, the remaining records keep what they have. Stopping
        // instead of skipping relies on the indexes rising through the list.
        if (selected.index >= values.size())
            break;
        // A record is stamped only when setFieldValue() returns true. Marking the datafile changed
        // is left to the caller.
        if (fieldcommands::setFieldValue(*selected.record, fieldIdentifier, values.at(qsizetype(selected.index))))
            selected.record->modified();
    }
}
