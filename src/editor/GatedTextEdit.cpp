/*
 * Sorts changes to a text view into the user's and the window's, and refuses the user's while the
 * view is read-only or its gate says no. Keys, input methods, pastes and drops each ask
 * editingAllowed before they reach QTextEdit. Whatever does change the document arrives in
 * documentContentsChanged, which counts it and emits textDidChange unless a ProgrammaticEdit is
 * alive. Mouse presses and releases are paired to report clicks on links.
 */
#include "GatedTextEdit.h"

#include "platform/widgets/TextViewSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextDocument>

GatedTextEdit::GatedTextEdit(QWidget *parent) : QTextEdit(parent)
{
    m_support = new text::TextViewSupport(this);
    // Tied to the document the view has now; changes in one set later would be neither counted nor
    // reported.
    connect(document(), &QTextDocument::contentsChange, this, &GatedTextEdit::documentContentsChanged);
}

GatedTextEdit::~GatedTextEdit() = default;

GatedTextEdit::ProgrammaticEdit::ProgrammaticEdit(GatedTextEdit *view) : m_view(view)
{
    // A count, not a flag, so guards can nest: when an inner one ends, the outer one still marks
    // changes as the window's.
    ++m_view->m_programmatic;
}

GatedTextEdit::ProgrammaticEdit::~ProgrammaticEdit()
{
    --m_view->m_programmatic;
}

bool GatedTextEdit::editingAllowed() const
{
    // A view without a gate is held back only by being read-only.
    return !isReadOnly() && (!m_gate || m_gate());
}

void GatedTextEdit::documentContentsChanged(int position, int removed, int added)
{
    Q_UNUSED(position);
    if (removed == 0 && added == 0)
        return;
    // Counted before the guard is looked at, so the window's own changes raise the revision too.
    ++m_revision;
    // Typing, pasting, dropping, undo and styling all arrive here; the window's
    // own changes are wrapped in a ProgrammaticEdit.
    if (m_programmatic > 0)
        return;
    Q_EMIT textDidChange();
}

bool GatedTextEdit::isEditingKey(const QKeyEvent *event) const
{
    // Answered first, so copying and selecting all work in a text that cannot be edited, however
    // the platform binds them.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll))
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Escape:
        return false;
    default:
        break;
    }
    // With Control or Meta held, only these commands count as edits. Backspace, Delete and Return
    // without them fall through to isEditingPlainKey.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
               event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
               event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord);
    }
    return isEditingPlainKey(event);
}

bool GatedTextEdit::isEditingPlainKey(const QKeyEvent *event) const
{
    Q_UNUSED(event);
    return true;
}

bool GatedTextEdit::event(QEvent *event)
{
    // Undo and Redo keys with nothing of the text's own to take back or bring
    // back go on to the menu command, which may take a step of the document's.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->matches(QKeySequence::Undo) && !document()->isUndoAvailable()) ||
            (key->matches(QKeySequence::Redo) && !document()->isRedoAvailable())) {
            // An accepted override would claim the key for this view; ignoring it leaves the key
            // to the menu shortcut.
            event->ignore();
            return false;
        }
    }
    return QTextEdit::event(event);
}

void GatedTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (isEditingKey(event) && !editingAllowed()) {
        // Accepted although nothing is done, so the refused key does not travel on to the parent
        // widget.
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void GatedTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text arrives without passing through keyPressEvent, so it needs its own check.
    if (!editingAllowed()) {
        event->accept();
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

bool GatedTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return editingAllowed() && acceptsMimeData(source);
}

void GatedTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Asked again at the moment of insertion, since the gate's answer may have changed since
    // canInsertFromMimeData.
    if (!editingAllowed())
        return;
    insertAcceptedMimeData(source);
}

bool GatedTextEdit::acceptsMimeData(const QMimeData *source) const
{
    // Names the base class on purpose: the unqualified call would come back here through the
    // override above.
    return QTextEdit::canInsertFromMimeData(source);
}

void GatedTextEdit::insertAcceptedMimeData(const QMimeData *source)
{
    QTextEdit::insertFromMimeData(source);
}

void GatedTextEdit::dropEvent(QDropEvent *event)
{
    if (!editingAllowed()) {
        // Ignored, not accepted, so the drag's source is not told that its text was taken.
        event->ignore();
        return;
    }
    QTextEdit::dropEvent(event);
}

void GatedTextEdit::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->position().toPoint();
    QTextEdit::mousePressEvent(event);
}

void GatedTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Pressed at (40, 12) and released at (43, 14), the mouse moved 3 + 2 = 5, a click if drags
    // start at 10.
    const bool click = event->button() == Qt::LeftButton && m_pressPosition.x() >= 0 &&
                       (at - m_pressPosition).manhattanLength() < QApplication::startDragDistance();
    // Each press serves one release: the second release of a double click finds -1 and reports no
    // link.
    m_pressPosition = QPoint(-1, -1);
    // Qt handles the release first, so the selection tested below is the final one.
    QTextEdit::mouseReleaseEvent(event);
    if (!click || textCursor().hasSelection())
        return;
    const QString link = anchorAt(at);
    if (link.isEmpty())
        return;
    Q_EMIT linkClicked(link, cursorForPosition(at).position());
}
