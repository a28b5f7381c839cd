// Links to files and folders, links removed from the text or the field being
// edited, link text turned into links, and the text focused at its end.

#include "EditorWindowLinksController.h"

#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FieldEditor.h"
#include "FilePanel.h"
#include "FreeformLinks.h"
#include "FreeformTextView.h"
#include "ModalPresenter.h"
#include "Strings.h"
#include "text/AttributedString.h"

#include <QFileInfo>
#include <QTextCursor>
#include <QUrl>

namespace {

// The file address of a chosen item; a folder's ends in "/".
QString fileAddress(const QString &path)
{
    QString address = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    if (QFileInfo(path).isDir() && !address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address;
}

// The field editor of the field being edited, or null.
FieldEditor *editedField(EditorWindowController *w)
{
    EditorTableController *table = w->editorTableController();
    FieldEditor *editor = table ? table->fieldEditor() : nullptr;
    // An open editor alone is not enough. While the freeform text or the search field is active,
    // typing goes there, so the cell is not taken as the target.
    return editor && table->isEditing() && !w->freeformTextAreaActive() && !w->searchFieldAreaActive() ? editor
                                                                                                      : nullptr;
}

}  // namespace

// Asks for one file or folder, then puts it into whichever text is active. The freeform text gets
// a real link over the selection or over the inserted file name; a field being edited gets the
// bare address as text. With neither active, the choice has no effect.
void EditorWindowLinksController::insertFileLink(EditorWindowController *w)
{
    if (!w || w->session().nowSyncing() || w->session().isClone() || w->isMobile())
        return;
    OpenPanel panel;
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(true);
    panel.setAllowsMultipleSelection(false);
    panel.setResolvesAliases(true);
    panel.setPrompt(localizedString(QStringLiteral("Select")));
    if (panel.runModal() != SavePanel::OK || panel.path().isEmpty())
        return;
    const QString path = panel.path();
    const QString address = fileAddress(path);

    FreeformTextView *view = w->freeformTextView();
    if (view && w->freeformTextAreaActive()) {
        // Checked after the panel closes, so a locked text answers with a beep and not with
        // silence.
        if (!view->editingAllowed()) {
            Workspace::beep();
            return;
        }
        QTextCursor cursor = view->textCursor();
        // With nothing selected, the file name becomes the text to link. After the insertion the
        // anchor stands behind the name; moving only the position back to the start selects it.
        // "a.txt" inserted at 10 leaves the anchor at 15 and gives the range {10, 5}.
        if (!cursor.hasSelection()) {
            const int at = cursor.position();
            cursor.insertText(QFileInfo(path).fileName());
            cursor.setPosition(at, QTextCursor::KeepAnchor);
        }
        // Built from selectionStart and selectionEnd, not from anchor and position, because a
        // selection made backwards would otherwise give a negative length.
        const text::TextRange range{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        text::TextStorage(view->document()).addLink(address, range);
        if (w->settings()->automaticallyEnableLinks())
            FreeformLinks::activateFreeformLinks(w);
        return;
    }
    if (FieldEditor *field = editedField(w)) {
        if (!field->editingAllowed()) {
            Workspace::beep();
            return;
        }
        // insertText replaces a selection in the field if there is one.
        field->textCursor().insertText(address);
    }
}

void EditorWindowLinksController::activateLinks(EditorWindowController *w)
{
    if (w && !w->session().nowSyncing() && !w->session().isClone())
        FreeformLinks::activateFreeformLinks(w);
}

void EditorWindowLinksController::removeLink(EditorWindowController *w)
{
    FreeformTextView *view = w ? w->freeformTextView() : nullptr;
    if (!view || !view->editingAllowed())
        return;
    const QTextCursor cursor = view->textCursor();
    if (!cursor.hasSelection())
        return;
    // Only the link attributes inside the selection are taken off; the characters stay.
    text::TextStorage(view->document())
        .removeLinks({cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
}

void EditorWindowLinksController::deactivateFieldLink(EditorWindowController *w)
{
    FieldEditor *field = w ? editedField(w) : nullptr;
    if (!field || !field->editingAllowed())
        return;
    // The value stays as it is: the record is not changed by it.
    FieldEditor::ProgrammaticEdit guard(field);
    // Works on the field's whole text, from 0 to its length, whatever is selected. The guard above
    // lives to the end of the method and so covers the removal.
    text::TextStorage storage(field->document());
    storage.removeLinks({0, storage.length()});
}

void EditorWindowLinksController::activateFTA(EditorWindowController *w, bool append)
{
    FreeformTextView *view = w ? w->freeformTextView() : nullptr;
    if (!view)
        return;
    if (append) {
        // The guard's block ends before the focus changes, so only the two line ends count as a
        // programmatic edit. They carry an empty character format, not that of the text before
        // them.
        FreeformTextView::ProgrammaticEdit guard(view);
        text::TextStorage(view->document()).appendString(QStringLiteral("\n\n"), QTextCharFormat());
    }
    view->setFocus(Qt::OtherFocusReason);
    // A fresh cursor on the document has no selection, so typing goes on at the end and replaces
    // nothing.
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    view->ensureCursorVisible();
}
