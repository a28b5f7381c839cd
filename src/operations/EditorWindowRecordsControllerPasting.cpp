// New records whose freeform text is what the clipboard holds, styled or as
// plain text, and the New Record toolbar item whose modifier keys choose.

#include "EditorWindowRecordsController.h"

#include "Alert.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "ModalPresenter.h"
#include "Pasteboard.h"
#include "Strings.h"

#include <exception>

namespace {

enum class PasteForm { Styled, PlainText };

// What the text system could not take is reported, not passed on: the record
// stays added and the command goes on.
bool pasteInto(EditorWindowController *w, const QMimeData *data, PasteForm form, bool *failed)
{
    FreeformTextView *view = w->freeformTextView();
    if (!view || !data)
        return false;
    try {
        return form == PasteForm::PlainText ? view->pasteAsPlainText(data) : view->readSelectionFromPasteboard(data);
    } catch (const std::exception &) {
        *failed = true;
        EditorWindowRecordsController::memoryErrorSheet(w);
        return false;
    }
}

void reloadTable(EditorWindowController *w)
{
    if (EditorTableController *table = w->editorTableController())
        table->reload();
}

}  // namespace

void EditorWindowRecordsController::memoryErrorSheet(EditorWindowController *w)
{
    Alert alert;
    alert.setAlertStyle(Alert::Style::Critical);
    alert.setMessageText(localizedString(QStringLiteral("Memory Error.")));
    alert.setInformativeText(localizedString(QStringLiteral(
        "It appears that the contents of the clipboard that were just pasted into Norvane Pro may have caused a "
        "instability. We strongly suggest that you save changes, quit Norvane Pro, and relaunch it..")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.beginSheetModalForWindow(w->window(), [](int) {});
}

bool EditorWindowRecordsController::addRecordWithPasteboard(EditorWindowController *w, const QMimeData *data)
{
    if (!w || w->session().nowSyncing())
        return false;
    // A clone window adds no record, so nothing is pasted either.
    if (w->session().isClone()) {
        Workspace::beep();
        return false;
    }
    addRecord(w);
    bool failed = false;
    const bool read = pasteInto(w, data, PasteForm::Styled, &failed);
    w->saveIfDifferentRecord(nullptr);
    if (read)
        reloadTable(w);
    return read;
}

void EditorWindowRecordsController::addRecordWithPaste(EditorWindowController *w)
{
    addRecordWithPasteboard(w, Pasteboard::generalContents());
}

void EditorWindowRecordsController::addRecordWithPasteAsPlainText(EditorWindowController *w)
{
    addRecordWithToggle(w, Qt::AltModifier | Qt::ShiftModifier);
}

void EditorWindowRecordsController::addRecordWithToggle(EditorWindowController *w, Qt::KeyboardModifiers modifiers)
{
    if (!w || w->session().nowSyncing())
        return;
    if (w->session().isClone()) {
        Workspace::beep();
        return;
    }
    // The shown record if it is empty, else a new one after it.
    addRecordForModification(w);

    // Option pastes, Option and Shift as plain text; Shift alone pastes nothing.
    if (modifiers & Qt::AltModifier) {
        const PasteForm form = modifiers & Qt::ShiftModifier ? PasteForm::PlainText : PasteForm::Styled;
        bool failed = false;
        if (pasteInto(w, Pasteboard::generalContents(), form, &failed) || (form == PasteForm::PlainText && !failed))
            reloadTable(w);
    }

    placeAndActivateNewRecord(w);
    w->saveIfDifferentRecord(nullptr);
    w->session().setDatafileChanged();
    w->session().setLastHitField(DatafileSession::NoHitField);
}
