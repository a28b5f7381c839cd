#include "FreeformTextView.h"

#include "QKTextViewCategories.h"
#include "text/TextViewSupport.h"

#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

FreeformTextView::FreeformTextView(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("freeformTextView"));
    setAcceptRichText(true);
    setTabChangesFocus(false);
    m_support = new text::TextViewSupport(this);
    connect(document(), &QTextDocument::contentsChange, this, &FreeformTextView::documentContentsChanged);
}

FreeformTextView::~FreeformTextView() = default;

FreeformTextView::ProgrammaticEdit::ProgrammaticEdit(FreeformTextView *view) : m_view(view)
{
    ++m_view->m_programmatic;
}

FreeformTextView::ProgrammaticEdit::~ProgrammaticEdit()
{
    --m_view->m_programmatic;
}

bool FreeformTextView::editingAllowed() const
{
    return !isReadOnly() && (!m_gate || m_gate());
}

QString FreeformTextView::rawString() const
{
    return QKTextViewCategories::stringValue(this);
}

void FreeformTextView::setRawString(const QString &text)
{
    ProgrammaticEdit guard(this);
    // Starts from a clean document: nothing of the previous record's styles stays.
    setPlainText(text);
}

void FreeformTextView::setCaretLocation(int location)
{
    QTextCursor cursor(document());
    cursor.setPosition(qBound(0, location, qMax(0, document()->characterCount() - 1)));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void FreeformTextView::documentContentsChanged(int position, int removed, int added)
{
    Q_UNUSED(position);
    if (m_programmatic > 0)
        return;
    // Typing, pasting, dropping, undo and styling all arrive here; the window's
    // own changes are wrapped in a ProgrammaticEdit.
    if (removed == 0 && added == 0)
        return;
    Q_EMIT textDidChange();
}

bool FreeformTextView::isEditingKey(const QKeyEvent *event)
{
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
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
               event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
               event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord);
    }
    return true;
}

void FreeformTextView::keyPressEvent(QKeyEvent *event)
{
    if (isEditingKey(event) && !editingAllowed()) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void FreeformTextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!editingAllowed()) {
        event->accept();
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

bool FreeformTextView::canInsertFromMimeData(const QMimeData *source) const
{
    if (!editingAllowed())
        return false;
    if (!m_importsGraphics && source->hasImage() && !source->hasText())
        return false;
    return QTextEdit::canInsertFromMimeData(source);
}

void FreeformTextView::insertFromMimeData(const QMimeData *source)
{
    if (!editingAllowed())
        return;
    if (!m_importsGraphics && (source->hasImage() || source->hasHtml())) {
        // A datafile without graphics takes the text only.
        if (source->hasText())
            textCursor().insertText(source->text());
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

void FreeformTextView::dropEvent(QDropEvent *event)
{
    if (!editingAllowed()) {
        event->ignore();
        return;
    }
    QTextEdit::dropEvent(event);
}
