// The first lines of the freeform text moved into the fields, line 1 into the
// first field of the list and so on, each line cut from the text: in the shown
// record, or in every selected record.

#include "EditorWindowFieldsController.h"

#include "Alert.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "FreeformTextView.h"
#include "ModalPresenter.h"
#include "QKSheetController.h"
#include "Strings.h"
#include "text/AttributedString.h"

#include <QPointer>

namespace {

const QString kFieldDataMayBeReplaced = QStringLiteral(
    "Current field data may be replaced by data from the Freeform Text Area.\n\n"
    "This change will become permanent the next time you save changes to the datafile.");

bool mayMoveLines(const EditorWindowController *w)
{
    return fieldcommands::mayChangeRecords(w) && w->currentRecordNumberOfFields() >= 1;
}

// The cell in editing is committed, and the tables show what the records hold.
void prepareToAsk(EditorWindowController *w)
{
    fieldcommands::writeBackShownRecord(w);
    if (EditorTableController *table = w->editorTableController())
        table->reload();
}

}  // namespace

// ---- the shown record

void EditorWindowFieldsController::moveCurrentFreeformTextIntoFields(EditorWindowController *w)
{
    if (!mayMoveLines(w)) {
        Workspace::beep();
        return;
    }
    prepareToAsk(w);
    if (!currentRecordHasFieldContent(w)) {
        moveCurrentFreeformTextIntoFieldsDidEnd(w, QKSheetController::NSModalResponseOK);
        return;
    }
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral(
        "Some records have fields that already contain data. Are you sure that you want to move Freeform Text Area data into fields?")));
    alert.setInformativeText(localizedString(kFieldDataMayBeReplaced));
    alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    const QPointer<EditorWindowController> guard(w);
    if (alert.runModal() == Alert::FirstButtonReturn && guard)
        moveCurrentFreeformTextIntoFieldsDidEnd(guard, QKSheetController::NSModalResponseOK);
}

void EditorWindowFieldsController::moveCurrentFreeformTextIntoFieldsDidEnd(EditorWindowController *w, int returnCode)
{
    if (!w || returnCode != QKSheetController::NSModalResponseOK || !mayMoveLines(w))
        return;
    // 1.
    w->endEditing();
    const RecordDataPtr shown = w->currentRecord();
    FreeformTextView *view = w->freeformTextView();
    if (!shown || !view)
        return;
    // 2.
    const QString copy = view->rawString();
    if (copy.isEmpty())
        return;
    // 3. and 4. Carriage returns stay in their lines; a final empty piece after a
    // closing line feed leaves its field alone.
    const QStringList identifiers = fieldcommands::fieldIdentifiers(w);
    const QStringList lines = copy.split(QLatin1Char('\n'));
    const qsizetype m = std::min(lines.size(), identifiers.size());
    {
        FreeformTextView::ProgrammaticEdit edit(view);
        text::TextStorage storage(view->document());
        for (qsizetype j = 0; j < m; ++j) {
            const qsizetype k = std::min(lines.at(j).size() + 1, storage.length());
            if (k <= 0)
                continue;
            fieldcommands::setFieldValue(shown, identifiers.at(j), lines.at(j));
            storage.deleteCharacters({0, k});
        }
    }
    // The window takes the change as an edit of the text: the record is stamped and written back with it.
    w->textDidChange();
    // 5.
    w->saveIfDifferentRecord(nullptr);
    w->setDatafileChanged();
    w->setLastHitField(EditorWindowController::NoHitField);
    fieldcommands::showShownRecordAgain(w);
}

// ---- every selected record

void EditorWindowFieldsController::moveAllFreeformTextIntoFields(EditorWindowController *w)
{
    if (!mayMoveLines(w)) {
        Workspace::beep();
        return;
    }
    prepareToAsk(w);
    Alert alert;
    if (datafileHasFieldContent(w)) {
        alert.setMessageText(localizedString(QStringLiteral(
            "Some records have fields that already contain data. Are you sure that you want to move Freeform Text Area data into fields in all records?")));
        alert.setInformativeText(localizedString(kFieldDataMayBeReplaced));
    } else {
        alert.setMessageText(localizedString(
            QStringLiteral("Are you sure that you want to move Freeform Text Area data into fields in all records?")));
        alert.setInformativeText(localizedString(
            QStringLiteral("This change will become permanent the next time you save changes to the datafile.")));
    }
    alert.addButtonWithTitle(QStringLiteral("OK"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    const QPointer<EditorWindowController> guard(w);
    alert.beginSheetModalForWindow(w->window(), [guard](int code) {
        if (guard && code == Alert::FirstButtonReturn)
            moveAllFreeformTextIntoFieldsDidEnd(guard, QKSheetController::NSModalResponseOK);
    });
}

void EditorWindowFieldsController::moveAllFreeformTextIntoFieldsDidEnd(EditorWindowController *w, int returnCode)
{
    if (!w || returnCode != QKSheetController::NSModalResponseOK || !mayMoveLines(w))
        return;
    // 1.
    fieldcommands::writeBackShownRecord(w);
    const QStringList identifiers = fieldcommands::fieldIdentifiers(w);
    const bool mobile = w->isMobile();
    // 2. Every line is set, also an empty one and a final empty piece after a
    // closing line feed; the lines are those the window shows. Tabs and
    // separators in a line become spaces, as the window's write-back makes them.
    const QList<fieldcommands::SelectedRecord> selected = fieldcommands::selectedRecords(w);
    for (const fieldcommands::SelectedRecord &s : selected) {
        fieldcommands::RecordFreeformText text(s.record, mobile);
        if (text.length() == 0)
            continue;
        const QStringList lines = text.string().split(QLatin1Char('\n'));
        const qsizetype m = std::min(lines.size(), identifiers.size());
        qsizetype moved = 0;
        for (qsizetype j = 0; j < m; ++j) {
            fieldcommands::setFieldValue(s.record, identifiers.at(j), fieldValueText(lines.at(j)));
            moved += lines.at(j).size() + 1;
        }
        text.removeFromStart(std::min(moved, text.length()));
        text.store();
        s.record->modified();
    }
    // 3. The last selected record is shown, as after walking through them all.
    w->setDatafileChanged();
    w->setLastHitField(EditorWindowController::NoHitField);
    fieldcommands::showRecordFromModel(w, selected.isEmpty() ? nullptr : selected.last().record);
}
