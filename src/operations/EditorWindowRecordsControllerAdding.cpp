// Adding records: New Record and its two quieter forms, and the auto-add
// content every new record gets.

#include "EditorWindowRecordsController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "ModalPresenter.h"
#include "NotificationCenter.h"
#include "text/AttributedString.h"
#include "text/TextAttributes.h"

#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <limits>

namespace {

// Adds records to a datafile and gives them their starting content. The three single-record
// commands run through add(), which branches on AddForm, while addNewRecordsAfter() makes a batch
// and leaves the shown record alone. On both paths a record is stored in the document first, then
// gets its auto-add field, and only then is announced by a notification naming the new identifiers
// and the one they follow. Showing the record, placing it and moving the focus come after that,
// because placing works on whichever record is shown.
const QString kDidAddRecord = QStringLiteral("DidAddRecordNotification");
const QString kNewIdentifier = QStringLiteral("NewIdentifier");
const QString kAfterIdentifier = QStringLiteral("AfterIdentifier");
const QString kBasic = QStringLiteral("Basic");

// Record goes through every step of add(). ForModification leaves out placing and focus, and
// NewOnly ends right after the insertion. NewOnly also ignores an empty shown record, so it makes
// a new one where the other two would reuse it.
enum class AddForm {
    Record,           // New Record
    ForModification,  // shown, not placed, no focus
    NewOnly,          // not shown
};

// A new record with the auto-add content, put after the record of afterIdentifier
// ("": at the end) by every window of the document.
RecordDataPtr insertNewRecord(EditorWindowController *w, DatafileDocument *document, const QString &afterIdentifier)
{
    const RecordDataPtr record = RecordData::record();
    // Stored and filled before the notification goes out, so an observer that looks the identifier
    // up in the document finds the record complete.
    document->datafileRecords()->setRecordForIdentifier(record, record->identifier());
    EditorWindowRecordsController::updateAutoAddContentField(w, record);
    auto userInfo = plist::Dictionary::make();
    userInfo->insert(kNewIdentifier, plist::Value(record->identifier()));
    userInfo->insert(kAfterIdentifier, plist::Value(afterIdentifier));
    NotificationCenter::defaultCenter().post(kDidAddRecord, document, userInfo);
    return record;
}

void add(EditorWindowController *w, AddForm form)
{
    // 1. and 2.
    if (!w || w->session().nowSyncing())
        return;
    // A clone refuses with a beep, whereas a sync in progress refuses silently.
    if (w->session().isClone()) {
        Workspace::beep();
        return;
    }
    DatafileDocument *document = w->document();
    if (!document || !document->datafileRecords())
        return;
    auto settings = w->settings();
    EditorTableController *table = w->editorTableController();

    // 3. and 4.
    w->saveIfDifferentRecord(nullptr);
    // Read before endEditing(), so the reuse branch tests the focus as it was while a cell could
    // still be in editing.
    const bool tableWasActive = w->tableViewActive();
    const qint64 fieldCount = w->session().fieldCount();
    if (fieldCount >= 1)
        w->endEditing();

    // 5. An empty shown record is the new record.
    const RecordDataPtr shown = w->session().shownRecord();
    // Reuse creates nothing: no notification is posted and no auto-add number is used up. The
    // write-back and the end of editing come first, so that text just typed is taken into account
    // when the record is judged empty.
    if (form != AddForm::NewOnly && shown && w->session().isEmpty(shown)) {
        if (tableWasActive && table)
            table->tableViewHit(nullptr);
        return;
    }

    // 6. to 9.
    const RecordDataPtr record =
        insertNewRecord(w, document, shown ? shown->identifier() : QStringLiteral(""));
    // The shown record, the last hit field and the focus stay as they were for this form.
    if (form == AddForm::NewOnly)
        return;

    // 10. to 12.
    w->session().autoSaveChanges(false);
    // Must come before placing, since placeNewRecord() moves the shown record and would otherwise
    // move the previous one.
    w->session().showRecord(record);
    w->session().insertInViewedRecordList(record);
    EditorWindowRecordsController::resetFreeformTextArea(w);

    // duplicateCurrentRecord() relies on ForModification stopping short of this: it fills the
    // shown record itself and then decides whether to move it.
    if (form == AddForm::Record)
        EditorWindowRecordsController::placeAndActivateNewRecord(w);

    // 16.
    w->session().setDatafileChanged();
    w->session().setLastHitField(DatafileSession::NoHitField);
}

}  // namespace

// Location 1 moves the shown record to the front and 2 to the end; with another value it stays
// where the insertion put it, after the record shown before.
void EditorWindowRecordsController::placeNewRecord(EditorWindowController *w)
{
    // The record is selected, so it lands first or last among the selected ones.
    switch (w->settings()->newRecordLocation()) {
    case 1:
        w->session().makeShownTheFirstRecord();
        break;
    case 2:
        w->session().makeShownTheLastRecord();
        break;
    default:
        break;
    }
}

void EditorWindowRecordsController::placeAndActivateNewRecord(EditorWindowController *w)
{
    placeNewRecord(w);
    // Row 0 is chosen before editing starts, so the first field is the one in editing.
    EditorTableController *table = w->editorTableController();
    // Without fields or a table there is no cell to edit, so the freeform text takes the focus
    // instead.
    if (w->session().fieldCount() == 0 || !table) {
        w->activateFreeformText(nullptr);
        return;
    }
    if (w->settings()->mode() == kBasic)
        table->selectRow(0);
    table->activateCurrentTable();
    table->tableViewHit(nullptr);
}

void EditorWindowRecordsController::addRecord(EditorWindowController *windowController)
{
    add(windowController, AddForm::Record);
}

void EditorWindowRecordsController::addRecordForModification(EditorWindowController *windowController)
{
    add(windowController, AddForm::ForModification);
}

void EditorWindowRecordsController::addNewRecord(EditorWindowController *windowController)
{
    add(windowController, AddForm::NewOnly);
}

QStringList EditorWindowRecordsController::addNewRecordsAfter(EditorWindowController *w, qint64 count,
                                                             const QString &afterIdentifier)
{
    // Stays empty when a check fails or count is zero or negative; otherwise it holds the new
    // identifiers in the order of creation. Unlike add(), a clone gets no beep here.
    QStringList identifiers;
    if (!w || w->session().nowSyncing() || w->session().isClone() || !w->document() ||
        !w->document()->datafileRecords() || count <= 0)
        return identifiers;
    DatafileDocument *document = w->document();
    identifiers.reserve(count);
    auto batch = plist::Array::make();
    batch->reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const RecordDataPtr record = RecordData::record();
        document->datafileRecords()->setRecordForIdentifier(record, record->identifier());
        // Called once per record, so numbers run on through the batch: with numbering on and a
        // last number of 7, three records get 8, 9 and 10.
        updateAutoAddContentField(w, record);
        identifiers.append(record->identifier());
        batch->append(plist::Value(record->identifier()));
    }
    // One notification for all: every window puts them into its catalog at once.
    auto userInfo = plist::Dictionary::make();
    // The batch has its own key holding an array, so an observer of this notification has to
    // handle both this key and the single NewIdentifier.
    userInfo->insert(QStringLiteral("NewIdentifiers"), plist::Value(batch));
    userInfo->insert(kAfterIdentifier, plist::Value(afterIdentifier));
    NotificationCenter::defaultCenter().post(kDidAddRecord, document, userInfo);
    return identifiers;
}

// Pads with zeros up to digitCount places, the minus sign included: 7 with 4 gives 0007 and -7
// with 4 gives -007. Longer numbers are not cut, and a digitCount of zero or less means no
// padding.
QString EditorWindowRecordsController::paddedNumber(qint64 n, qint64 digitCount)
{
    const bool negative = n < 0;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart and negating it
    // as signed would overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(n) : quint64(n);
    QString digits = QString::number(magnitude);
    const qint64 width = digitCount - (negative ? 1 : 0);
    if (digitCount > 0 && digits.size() < width)
        digits.prepend(QString(qsizetype(width - digits.size()), QLatin1Char('0')));
    return negative ? QLatin1Char('-') + digits : digits;
}

// Joins prefix, number and suffix into one field. With prefix "A-", last number 41, 4 digits and
// suffix "x", the field gets "A-0042x" and 42 is remembered. Each call with numbering on uses up a
// number, so call it once per new record.
void EditorWindowRecordsController::updateAutoAddContentField(EditorWindowController *windowController,
                                                              const RecordDataPtr &record)
{
    if (!windowController || !record)
        return;
    auto settings = windowController->settings();
    const QString fieldIdentifier = settings->autoAddContentFieldID();
    // Leaves before the number is touched, so without a chosen field the counter does not move.
    if (fieldIdentifier.isEmpty())
        return;
    QString value;
    value.append(settings->autoAddPrefix());
    if (settings->autoAddNumber()) {
        const qint64 last = settings->lastAutoAddInteger();
        // At the largest qint64 the number repeats instead of overflowing.
        const qint64 n = last < std::numeric_limits<qint64>::max() ? last + 1 : last;
        value.append(EditorWindowRecordsController::paddedNumber(n, settings->autoAddDigitCount()));
        settings->setLastAutoAddInteger(n);
    }
    value.append(settings->autoAddSuffix());
    record->fields()->insert(fieldIdentifier, plist::Value(value));
}

void EditorWindowRecordsController::resetFreeformTextArea(EditorWindowController *windowController)
{
    FreeformTextView *view = windowController ? windowController->freeformTextView() : nullptr;
    if (!view)
        return;
    auto settings = windowController->settings();
    FreeformTextView::ProgrammaticEdit guard(view);
    QTextDocument *document = view->document();
    // A single character first, so the attributes to remove have somewhere to be.
    view->setRawString(QStringLiteral(" "));
    {
        // The inner scope ends the storage's life before the text is replaced again below.
        text::TextStorage storage(document);
        storage.removeAttribute(text::Attribute::Link, {0, storage.length()});
        storage.removeAttribute(text::Attribute::BackgroundColor, {0, storage.length()});
    }
    view->setRawString(QString());

    const QFont font = settings->textFont();
    document->setDefaultFont(font);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(QColor(Qt::black));
    // The default font serves text without a format of its own; this format is for what is typed
    // next into the emptied view.
    view->setCurrentCharFormat(format);
    QTextCursor cursor(document);
    QTextBlockFormat blockFormat = cursor.blockFormat();
    text::setAlignment(blockFormat, text::Alignment::Natural);
    cursor.setBlockFormat(blockFormat);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, settings->backgroundFTAcolor());
    view->setPalette(palette);
}
