// Sorting the lines of the Freeform Text Area, as one step of the document's
// undo history, and Edit > Undo and Redo when no text view of the window takes
// them itself.

#include "EditorWindowController.h"

#include "DatafileDocument.h"
#include "FreeformTextView.h"
#include "MenuItem.h"
#include "QKAttributedStringCategories.h"
#include "Strings.h"
#include "text/AttributedString.h"

#include <QPointer>
#include <QTextDocument>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>

namespace {

// The text before and after one line sort. Pushing it shows the sorted text;
// undoing and redoing show one or the other.
class LineSortCommand : public QUndoCommand {
public:
    using Show = std::function<void(const text::AttributedString &text)>;
    LineSortCommand(text::AttributedString unsorted, text::AttributedString sorted, Show show)
        : QUndoCommand(localizedString(QStringLiteral("FTA Sort"))), m_unsorted(std::move(unsorted)),
          m_sorted(std::move(sorted)), m_show(std::move(show))
    {
    }
    void undo() override { m_show(m_unsorted); }
    void redo() override { m_show(m_sorted); }

private:
    text::AttributedString m_unsorted;
    text::AttributedString m_sorted;
    Show m_show;
};

// Pushed to drop what could be redone; it stays on no stack.
class EndOfRedoCommand : public QUndoCommand {
public:
    void redo() override { setObsolete(true); }
};

}  // namespace

QList<text::AttributedString> EditorWindowController::componentsOfAttributedStringSeparatedByString(
    const text::AttributedString &string, const QString &separator)
{
    QList<text::AttributedString> pieces;
    const QString plain = string.string();
    if (separator.isEmpty()) {
        pieces.append(string);
        return pieces;
    }
    qsizetype start = 0;
    while (true) {
        const qsizetype at = plain.indexOf(separator, start);
        const qsizetype end = at < 0 ? plain.size() : at;
        pieces.append(string.attributedSubstring({start, end - start}));
        if (at < 0)
            break;
        start = at + separator.size();
    }
    return pieces;
}

bool EditorWindowController::canSortFreeformTextByLine() const
{
    // The sort changes the text as typing would, so only where typing may: not
    // in a clone, on a locked record, while synchronising, where edits cannot be
    // saved, nor on a text shown only in part.
    return m_session->shownRecord() && m_freeformTextView && !m_session->isClone() && !m_session->nowSyncing() &&
           m_freeformTextView->editingAllowed() && !m_freeformTextView->isShownInPart();
}

void EditorWindowController::sortFreeformTextByLine(QObject *sender)
{
    if (!canSortFreeformTextByLine())
        return;
    DatafileDocument *doc = document();
    if (!doc)
        return;
    const auto *item = qobject_cast<const MenuItem *>(sender);
    const bool descending = item && item->tag() == 1;
    // A cell being edited is committed before the text changes under it.
    endEditing();
    updateCurrentRecord();

    text::AttributedString unsorted = text::AttributedString::fromDocument(m_freeformTextView->document());
    QList<text::AttributedString> lines = componentsOfAttributedStringSeparatedByString(unsorted, QStringLiteral("\n"));
    std::stable_sort(lines.begin(), lines.end(), [](const text::AttributedString &a, const text::AttributedString &b) {
        return QKAttributedStringCategories::compare(a, b) < 0;
    });
    if (descending)
        std::reverse(lines.begin(), lines.end());
    text::AttributedString sorted;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            sorted.appendString(QStringLiteral("\n"), QTextCharFormat());
        sorted.append(lines.at(i));
    }

    const QPointer<EditorWindowController> self(this);
    // Pushing it shows the sorted text.
    doc->undoManager()->push(new LineSortCommand(std::move(unsorted), std::move(sorted),
                                                 [self](const text::AttributedString &text) {
                                                     if (self)
                                                         self->showLineSortedText(text);
                                                 }));
    // The document counts as edited and the record as modified at once, not
    // through the text view's own change notice.
    doc->updateChangeCount(Document::ChangeType::Done);
    m_session->shownRecord()->modified();
}

void EditorWindowController::showLineSortedText(const text::AttributedString &text)
{
    if (!m_freeformTextView)
        return;
    m_freeformTextView->replaceText([&text](QTextDocument *view) {
        text.copyInto(view);
        return true;
    });
}

void EditorWindowController::endRedoOfDocument()
{
    DatafileDocument *doc = document();
    if (doc && doc->undoManager()->canRedo())
        doc->undoManager()->push(new EndOfRedoCommand);
}

// ---- Edit > Undo and Redo

// The Freeform Text Area's own steps come after the document's (a line sort
// clears them), so they are taken back first. Both change the shown record's
// text: only where typing into it may.
bool EditorWindowController::canUndoInWindow() const
{
    DatafileDocument *doc = document();
    if (!canSortFreeformTextByLine() || !doc)
        return false;
    return m_freeformTextView->document()->isUndoAvailable() || doc->undoManager()->canUndo();
}

bool EditorWindowController::canRedoInWindow() const
{
    DatafileDocument *doc = document();
    if (!canSortFreeformTextByLine() || !doc)
        return false;
    return m_freeformTextView->document()->isRedoAvailable() || doc->undoManager()->canRedo();
}

void EditorWindowController::undoInWindow()
{
    if (!canUndoInWindow())
        return;
    if (m_freeformTextView->document()->isUndoAvailable())
        m_freeformTextView->undo();
    else
        document()->undoManager()->undo();
}

void EditorWindowController::redoInWindow()
{
    if (!canRedoInWindow())
        return;
    if (m_freeformTextView->document()->isRedoAvailable())
        m_freeformTextView->redo();
    else
        document()->undoManager()->redo();
}
