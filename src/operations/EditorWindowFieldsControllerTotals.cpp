// Total Field Contents: the ticked fields of the selected records added up
// exactly into a new summary record after the last selected record. Earlier
// summary records are left out of the sums; a value that is no clean number
// gets an alert of its own (the alerts wait on the window one after another)
// and is added as far as it reads.

#include "EditorWindowFieldsController.h"

#include "Alert.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "FreeformTextView.h"
#include "ModalPresenter.h"
#include "Strings.h"
#include "TotalFieldContentsSheetController.h"
#include "formats/DecimalTotal.h"

#include <QLocale>
#include <QPointer>

namespace {

// Both addNumberString and totalFieldContentsDidEnd get their precision here. A total and the
// values read into it must use the same number of places, which is why addValue asks the total
// itself for them.
int fractionDigits(bool money)
{
    return money ? DecimalTotal::moneyFractionDigits : DecimalTotal::plainFractionDigits;
}

// Takes the field's identifier and looks up its name, so that the alert shows what the user knows
// the field by. The three arguments fill the placeholders in order: record number, name, value as
// it stands in the record.
void nonNumericAlert(EditorWindowController *w, quint64 recordNumber, const QString &fieldIdentifier,
                     const QString &value)
{
    Alert alert;
    alert.setMessageText(Strings::localizedFormat(
        QStringLiteral("Non-numeric data found in:\n\tRecord #: %lu\n\tField: \"%@\"\n\tData: %@"),
        QStringLiteral("Localizable"), recordNumber, w->session().fieldNameForIdentifier(fieldIdentifier), value));
    // The empty handler means that the answer changes nothing: the value has already been added
    // when the alert is put up.
    alert.beginSheetModalForWindow(w->window(), [](int) {});
}

// The value added to the total; a value that is no clean number is reported.
void addValue(EditorWindowController *w, DecimalTotal &total, const QString &value, const QString &separator,
              quint64 recordNumber, const QString &fieldIdentifier)
{
    // Starts as true, and read is given its address to report a value that isn't a clean number.
    // The sum is updated before the flag is looked at, so a reported value still counts as far as
    // it was read.
    bool numeric = true;
    total.add(DecimalTotal::read(value, separator, total.fractionDigits(), &numeric));
    if (!numeric)
        nonNumericAlert(w, recordNumber, fieldIdentifier, value);
}

}  // namespace

// Text for the reader alone. Later totals recognise a summary record by its isSum mark, so
// translating or editing this wording doesn't bring the record back into the sums.
QString EditorWindowFieldsController::summaryRecordText()
{
    return localizedString(QStringLiteral(
        "This record contains the result of summing one or more columns in other records.\n"
        "Its contents will be ignored when summing columns in the future."));
}

// One step of a running sum kept as text: the total is read, the value added, and the result
// written with the same separator and money setting. No flag is passed when the total is read, so
// an alert can come from the value but not from the total.
QString EditorWindowFieldsController::addNumberString(EditorWindowController *w, const QString &total,
                                                      const QString &value, const QString &decimalSeparator,
                                                      bool treatAsMoney, quint64 recordNumber,
                                                      const QString &fieldIdentifier)
{
    DecimalTotal sum = DecimalTotal::read(total, decimalSeparator, fractionDigits(treatAsMoney));
    addValue(w, sum, value, decimalSeparator, recordNumber, fieldIdentifier);
    return sum.text(decimalSeparator, treatAsMoney);
}

void EditorWindowFieldsController::totalFieldContents(EditorWindowController *w)
{
    if (!fieldcommands::mayChangeRecords(w) || w->session().fieldCount() < 1) {
        Workspace::beep();
        return;
    }
    auto *sheet = QKSheetController::controller<TotalFieldContentsSheetController>();
    // The sheet ends after this method has returned, and the window or the sheet may be gone by
    // then. Guarded pointers turn null in that case, and the handler does nothing.
    const QPointer<EditorWindowController> guard(w);
    const QPointer<TotalFieldContentsSheetController> sheetGuard(sheet);
    sheet->beginTotalFieldContentsForWindow(w->window(), w->settings()->fields(), w,
                                            [guard, sheetGuard](QWidget *, int code, const QVariant &) {
                                                if (guard && sheetGuard)
                                                    totalFieldContentsDidEnd(guard, sheetGuard, code);
                                            });
}

void EditorWindowFieldsController::totalFieldContentsDidEnd(EditorWindowController *w,
                                                           TotalFieldContentsSheetController *sheet, int returnCode)
{
    if (!w || !sheet || (returnCode != QKSheetController::NSModalResponseOK && returnCode != 1000))
        return;
    // Asked again, because the answer may have changed while the sheet was open.
    if (!fieldcommands::mayChangeRecords(w)) {
        Workspace::beep();
        return;
    }
    // 1. and 2.
    const bool money = sheet->treatAsMoney();
    const QList<plist::DictionaryPtr> ticked = sheet->fieldsToTotal();
    // Must come before the summary record is added, so that ticking nothing leaves the datafile as
    // it was.
    if (ticked.isEmpty())
        return;
    const QString separator = QLocale().decimalPoint();

    // 3. The summary record goes after the last selected record.
    fieldcommands::writeBackShownRecord(w);
    // The order matters: the last record is shown first, then the new one is added, and
    // shownRecord() below picks up the new one.
    w->session().goToLastRecord();
    EditorWindowRecordsController::addRecordForModification(w);
    const RecordDataPtr summary = w->session().shownRecord();
    if (!summary)
        return;

    // 4. and 5. Every selected record but the summary record itself and earlier ones.
    const QList<fieldcommands::SelectedRecord> selected = fieldcommands::selectedRecords(w);
    for (const plist::DictionaryPtr &definition : ticked) {
        const QString field = definition->value(QStringLiteral("Identifier")).toString();
        DecimalTotal total(fractionDigits(money));
        bool added = false;
        for (const fieldcommands::SelectedRecord &s : selected) {
            // The new record gets its isSum mark after this loop, so here it has to be recognised
            // by comparing pointers.
            if (s.record == summary || s.record->isSum())
                continue;
            // The index counts from 0 and the alert's record number from 1: index 4 is reported as
            // record 5.
            addValue(w, total, fieldcommands::fieldValue(*s.record, field), separator, quint64(s.index + 1), field);
            added = true;
        }
        // When every selected record was skipped, the field gets the fixed text "0.0", whatever
        // the separator and the money setting.
        fieldcommands::setFieldValue(*summary, field, added ? total.text(separator, money) : QStringLiteral("0.0"));
    }

    // 6. to 9.
    summary->setIsSum(true);
    // With a text view the text goes in as an edit of the window, so view and record agree;
    // without one it is set on the record directly.
    if (FreeformTextView *view = w->freeformTextView()) {
        view->setRawString(summaryRecordText());
        w->textDidChange();
    } else {
        summary->setTextString(summaryRecordText());
    }
    summary->modified();
    w->session().setShownRecordDirty(true);
    w->session().setDatafileChanged();
    w->updateCurrentRecord();
    // 10.
    fieldcommands::showShownRecordAgain(w);
}
