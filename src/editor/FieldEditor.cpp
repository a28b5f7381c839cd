/*
 * Turns the keys, pastes and drops that reach a table cell's editor into either a change of its
 * text or a request to end editing. A key press is first mapped to a movement code; a code of 0 or
 * more goes out as textDidEndEditing and the text stays untouched, while -1 passes the key on to
 * GatedTextEdit as ordinary typing. Text set from code runs under a ProgrammaticEdit guard, and
 * pasted or dropped text is flattened to one line before it is inserted. The same editor serves
 * one cell after another, so setString has to clear what the previous cell left behind.
 */
#include "FieldEditor.h"

#include "QKTextViewCategories.h"
#include "text/ControlCharacters.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// Replaces one character by one space, so offsets into the text stay valid: "a\r\nb" becomes "a",
// two spaces and "b".
QString FieldEditor::cleanedText(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x2028 || u == 0x2029)
            c = QChar(u' ');
    }
    return text;
}

FieldEditor::FieldEditor(QWidget *parent) : GatedTextEdit(parent)
{
    setObjectName(QStringLiteral("fieldEditor"));
    setAcceptRichText(false);
    setTabChangesFocus(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(1);
    // The text stays where the cell drew it.
    setViewportMargins(2, 0, 0, 0);
    setUndoRedoEnabled(true);
}

FieldEditor::~FieldEditor()
{
    Q_EMIT aboutToBeDestroyed();
}

QString FieldEditor::string() const
{
    return QKTextViewCategories::stringValue(this);
}

void FieldEditor::setString(const QString &text)
{
    // The guard lives to the end of the method, so it covers the caret move as well as the new
    // text.
    ProgrammaticEdit guard(this);
    // The new text takes nothing of the old one's attributes (a link where the caret was).
    setCurrentCharFormat(QTextCharFormat());
    // setPlainText also clears the undo history, so Undo cannot bring back the text of the cell
    // edited before.
    setPlainText(text);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
}

// Start and length only: which end the caret was on is lost, and setSelectedRange puts it at the
// end.
text::TextRange FieldEditor::selectedRange() const
{
    const QTextCursor c = textCursor();
    return text::TextRange{c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

void FieldEditor::setSelectedRange(text::TextRange range)
{
    // characterCount includes the final paragraph separator, so "abc" counts 4 and has length 3. A
    // range at 2 of length 5 then selects just "c", and one starting past the end becomes a caret
    // at the end.
    const qsizetype length = qMax(0, document()->characterCount() - 1);
    const qsizetype start = qBound<qsizetype>(0, range.location, length);
    const qsizetype end = qBound<qsizetype>(start, range.end(), length);
    QTextCursor c(document());
    c.setPosition(int(start));
    c.setPosition(int(end), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void FieldEditor::setWrapsLines(bool wraps)
{
    setLineWrapMode(wraps ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setWordWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
}

bool FieldEditor::isEditingPlainKey(const QKeyEvent *event) const
{
    return !event->text().isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
}

// Returns -1 for a key that does not end editing; 0 would already count as a movement for
// keyPressEvent.
int FieldEditor::movementForKey(const QKeyEvent *event) const
{
    // Arrow keys can carry the keypad flag on some platforms, which would make the NoModifier test
    // below fail.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ReturnTextMovement;
    case Qt::Key_Tab:
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return -1;
        return (mods & Qt::ShiftModifier) ? BacktabTextMovement : TabTextMovement;
    case Qt::Key_Backtab:
        return BacktabTextMovement;
    case Qt::Key_Escape:
        return CancelTextMovement;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (mods != Qt::NoModifier)
            return -1;
        // Out of the first or last line only; inside a wrapped value the caret moves.
        QTextCursor c = textCursor();
        const bool up = event->key() == Qt::Key_Up;
        // textCursor() returns a copy, so this only tries the move; the visible caret stays put. A
        // failed move means there is no line further that way.
        if (c.movePosition(up ? QTextCursor::Up : QTextCursor::Down))
            return -1;
        return up ? UpTextMovement : DownTextMovement;
    }
    default:
        return -1;
    }
}

bool FieldEditor::event(QEvent *event)
{
    // Tab and Shift-Tab end editing here rather than moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // QWidget's own event handling would look at these keys for focus changes before
        // keyPressEvent. They count as handled here even when a modifier makes movementForKey
        // return -1.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return GatedTextEdit::event(event);
}

void FieldEditor::keyPressEvent(QKeyEvent *event)
{
    const int movement = movementForKey(event);
    if (movement >= 0) {
        // An accepted key does not travel on to the parent widget, where the table could act on it
        // too.
        event->accept();
        Q_EMIT textDidEndEditing(movement);
        return;
    }
    GatedTextEdit::keyPressEvent(event);
}

bool FieldEditor::acceptsMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void FieldEditor::insertAcceptedMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    // Plain text only, and never a line break: one cell holds one line.
    textCursor().insertText(cleanedText(text::storableText(source->text())));
}

// Refuses at the start of the drag what could not be dropped: data without text, or any data while
// the gate is closed.
void FieldEditor::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText() || !editingAllowed()) {
        event->ignore();
        return;
    }
    GatedTextEdit::dragEnterEvent(event);
}
