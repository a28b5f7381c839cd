/*
 * Reads and edits a text view's document as plain text, with reads passing through stringOfRawText
 * so that lengths, ranges and selections count characters alike.
 */
#include "QKTextViewCategories.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace QKTextViewCategories {

QString stringOfRawText(const QString &raw)
{
    QString s = raw;
    // One character replaces one, so offsets in the result still match positions in the document.
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

qsizetype length(const QTextEdit *view)
{
    return view ? stringValue(view).size() : 0;
}

text::TextRange allRange(const QTextEdit *view)
{
    return text::TextRange{0, length(view)};
}

QString stringValue(const QTextEdit *view)
{
    return view ? stringOfRawText(view->document()->toRawText()) : QString();
}

QString selectedStringValue(const QTextEdit *view)
{
    if (!view || !view->textCursor().hasSelection())
        return QStringLiteral("");
    return stringOfRawText(view->textCursor().selectedText());
}

QString selectedOrAllStringValue(const QTextEdit *view)
{
    if (view && view->textCursor().hasSelection())
        return selectedStringValue(view);
    return stringValue(view);
}

void appendStringValue(QTextEdit *view, const QString &string)
{
    if (!view || string.isEmpty())
        return;
    QTextCursor c(view->document());
    c.movePosition(QTextCursor::End);
    // The empty format keeps the new text from taking on the style of the text before it.
    c.insertText(string, QTextCharFormat());
}

void setStringValue(QTextEdit *view, const QString &string)
{
    if (!view || string.isNull())
        return;
    QTextCursor c(view->document());
    // Replacing through a cursor keeps the undo history, which QTextEdit::setPlainText would
    // clear.
    c.select(QTextCursor::Document);
    c.insertText(string);
}

}  // namespace QKTextViewCategories
