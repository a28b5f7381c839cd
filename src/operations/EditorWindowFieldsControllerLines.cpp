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
#include "ParallelPieces.h"
#include "QKSheetController.h"
#include "Strings.h"
#include "text/AttributedString.h"

#include <QPointer>

#include <vector>

namespace {

const QString kFieldDataMayBeReplaced = QStringLiteral(
    "Current field data may be replaced by data from the Freeform Text Area.\n\n"
    "This change will become permanent the next time you save changes to the datafile.");

bool mayMoveLines(const EditorWindowController *w)
{
    return fieldcommands::mayChangeRecords(w) && w->session().fieldCount() >= 1;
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
    const RecordDataPtr shown = w->session().shownRecord();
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
            fieldcommands::setFieldValue(*shown, identifiers.at(j), lines.at(j));
            storage.deleteCharacters({0, k});
        }
    }
    // The window takes the change as an edit of the text: the record is stamped and written back with it.
    w->textDidChange();
    // 5.
    w->saveIfDifferentRecord(nullptr);
    w->session().setDatafileChanged();
    w->session().setLastHitField(DatafileSession::NoHitField);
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
    // The texts are cut on several threads, each on its own copies; the records
    // take the results here.
    const QList<fieldcommands::SelectedRecord> selected = fieldcommands::selectedRecords(w);
    struct Moved {
        bool changed = false;
        QStringList values;
        fieldcommands::StoredFreeformText text;
    };
    std::vector<Moved> moved(size_t(selected.size()));
    parallel::forPieces(moved.size(), fieldcommands::recordsPerWorker, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            fieldcommands::RecordFreeformText text(*selected.at(qsizetype(i)).record, mobile);
            if (text.length() == 0)
                continue;
            // Only the lines that go into fields are cut out of the text.
            const QString characters = text.string();
            Moved &m = moved[i];
            qsizetype start = 0;
            for (qsizetype j = 0; j < identifiers.size() && start <= characters.size(); ++j) {
                qsizetype end = characters.indexOf(u'\n', start);
                if (end < 0)
                    end = characters.size();
                m.values.append(fieldValueText(characters.mid(start, end - start)));
                start = end + 1;
            }
            text.removeFromStart(std::min(start, text.length()));
            m.text = text.stored();
            m.changed = true;
        }
    });
    for (size_t i = 0; i < moved.size(); ++i) {
        if (!moved[i].changed)
            continue;
        RecordData &record = *selected.at(qsizetype(i)).record;
        const plist::DictionaryPtr values = record.fields();
        for (qsizetype j = 0; j < moved[i].values.size(); ++j)
            values->insert(identifiers.at(j), plist::Value(moved[i].values.at(j)));
        moved[i].text.storeInto(record, mobile);
        record.modified();
    }
    // 3. The last selected record is shown, as after walking through them all.
    w->session().setDatafileChanged();
    w->session().setLastHitField(DatafileSession::NoHitField);
    fieldcommands::showRecordFromModel(w, selected.isEmpty() ? nullptr : selected.last().record);
}
