// Sorting the lines of the Freeform Text Area, as one step of the document's
// undo history, and Edit > Undo and Redo when no text view of the window takes
// them itself.

#include "FreeformLineSort.h"

#include "DatafileSession.h"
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

void FreeformLineSort::installActions(EditorWindowController *w)
{
    w->addWindowAction(
        QStringLiteral("sortFreeformTextByLine:"), [w](QObject *s) { sortFreeformTextByLine(w, s); },
        [w](ValidatedItem &) { return canSortFreeformTextByLine(w); });
    w->addWindowAction(
        QStringLiteral("undo:"), [w](QObject *) { undoInWindow(w); },
        [w](ValidatedItem &) { return canUndoInWindow(w); });
    w->addWindowAction(
        QStringLiteral("redo:"), [w](QObject *) { redoInWindow(w); },
        [w](ValidatedItem &) { return canRedoInWindow(w); });
}

QList<text::AttributedString>
FreeformLineSort::componentsOfAttributedStringSeparatedByString(const text::AttributedString &string,
                                                                const QString &separator)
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

bool FreeformLineSort::canSortFreeformTextByLine(const EditorWindowController *w)
{
    const FreeformTextView *view = w->freeformTextView();
    // The sort changes the text as typing would, so only where typing may: not
    // in a clone, on a locked record, while synchronising, where edits cannot be
    // saved, nor on a text shown only in part.
    const DatafileSession &session = w->session();
    return session.shownRecord() && view && !session.isClone() && !session.nowSyncing() && view->editingAllowed() &&
           !view->isShownInPart();
}

void FreeformLineSort::sortFreeformTextByLine(EditorWindowController *w, QObject *sender)
{
    if (!canSortFreeformTextByLine(w))
        return;
    DatafileDocument *doc = w->document();
    if (!doc)
        return;
    const auto *item = qobject_cast<const MenuItem *>(sender);
    const bool descending = item && item->tag() == 1;
    // A cell being edited is committed before the text changes under it.
    w->endEditing();
    w->updateCurrentRecord();

    text::AttributedString unsorted = text::AttributedString::fromDocument(w->freeformTextView()->document());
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

    const QPointer<FreeformTextView> shown(w->freeformTextView());
    // Pushing it shows the sorted text.
    doc->undoManager()->push(
        new LineSortCommand(std::move(unsorted), std::move(sorted), [shown](const text::AttributedString &text) {
            if (shown)
                shown->replaceText([&text](QTextDocument *view) {
                    text.copyInto(view);
                    return true;
                });
        }));
    // The document counts as edited and the record as modified at once, not
    // through the text view's own change notice.
    doc->updateChangeCount(Document::ChangeType::Done);
    w->session().shownRecord()->modified();
}

void FreeformLineSort::endRedoOfDocument(DatafileDocument *doc)
{
    if (doc && doc->undoManager()->canRedo())
        doc->undoManager()->push(new EndOfRedoCommand);
}

// ---- Edit > Undo and Redo

// The Freeform Text Area's own steps come after the document's (a line sort
// clears them), so they are taken back first. Both change the shown record's
// text: only where typing into it may.
bool FreeformLineSort::canUndoInWindow(const EditorWindowController *w)
{
    DatafileDocument *doc = w->document();
    if (!canSortFreeformTextByLine(w) || !doc)
        return false;
    return w->freeformTextView()->document()->isUndoAvailable() || doc->undoManager()->canUndo();
}

bool FreeformLineSort::canRedoInWindow(const EditorWindowController *w)
{
    DatafileDocument *doc = w->document();
    if (!canSortFreeformTextByLine(w) || !doc)
        return false;
    return w->freeformTextView()->document()->isRedoAvailable() || doc->undoManager()->canRedo();
}

void FreeformLineSort::undoInWindow(EditorWindowController *w)
{
    if (!canUndoInWindow(w))
        return;
    if (w->freeformTextView()->document()->isUndoAvailable())
        w->freeformTextView()->undo();
    else
        w->document()->undoManager()->undo();
}

void FreeformLineSort::redoInWindow(EditorWindowController *w)
{
    if (!canRedoInWindow(w))
        return;
    if (w->freeformTextView()->document()->isRedoAvailable())
        w->freeformTextView()->redo();
    else
        w->document()->undoManager()->redo();
}
