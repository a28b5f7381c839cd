/*
 * Reads, appends and replaces the text of a QTextEdit through its document and cursors. The plain
 * readings go through stringOfRawText(), so lengths and strings agree on one character per
 * paragraph break. The functions that prefer a selection fall back to the whole text when there is
 * none. A null view is accepted throughout: it reads as nothing and is not written to.
 */
#include "QKTextViewCategories.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace QKTextViewCategories {

QString stringOfRawText(const QString &raw)
{
    QString s = raw;
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

qsizetype length(const QTextEdit *view)
{
    return view ? stringValue(view).size() : 0;
}

QKTextRange allRange(const QTextEdit *view)
{
    return QKTextRange{0, length(view)};
}

QString stringValue(const QTextEdit *view)
{
    // toRawText() is used because toPlainText() would turn no-break spaces into ordinary ones.
    return view ? stringOfRawText(view->document()->toRawText()) : QString();
}

QTextDocumentFragment attributedStringValue(const QTextEdit *view)
{
    return view ? QTextDocumentFragment(view->document()) : QTextDocumentFragment();
}

QString selectedStringValue(const QTextEdit *view)
{
    if (!view || !view->textCursor().hasSelection())
        return QStringLiteral("");
    // Qt separates selected paragraphs with U+2029 too, so the same conversion applies.
    return stringOfRawText(view->textCursor().selectedText());
}

QTextDocumentFragment selectedAttributedStringValue(const QTextEdit *view)
{
    if (!view || !view->textCursor().hasSelection())
        return QTextDocumentFragment();
    return view->textCursor().selection();
}

QString selectedOrAllStringValue(const QTextEdit *view)
{
    if (view && view->textCursor().hasSelection())
        return selectedStringValue(view);
    return stringValue(view);
}

QTextDocumentFragment selectedOrAllAttributedStringValue(const QTextEdit *view)
{
    if (view && view->textCursor().hasSelection())
        return selectedAttributedStringValue(view);
    return attributedStringValue(view);
}

void appendStringValue(QTextEdit *view, const QString &text)
{
    if (!view || text.isEmpty())
        return;
    // A cursor of its own, because inserting through the view's cursor would replace a selection.
    QTextCursor c(view->document());
    c.movePosition(QTextCursor::End);
    // The empty format keeps the new text from taking over the style of the text before it.
    c.insertText(text, QTextCharFormat());
}

void appendAttributedStringValue(QTextEdit *view, const QTextDocumentFragment &text)
{
    if (!view || text.isEmpty())
        return;
    QTextCursor c(view->document());
    c.movePosition(QTextCursor::End);
    c.insertFragment(text);
}

void setStringValue(QTextEdit *view, const QString &text)
{
    // An empty text that is not null passes this test and clears the view.
    if (!view || text.isNull())
        return;
    view->setPlainText(text);
}

void setAttributedStringValue(QTextEdit *view, const QTextDocumentFragment &text)
{
    if (!view)
        return;
    // A copy: the fragment stays the caller's.
    view->clear();
    QTextCursor c(view->document());
    c.insertFragment(text);
}

}  // namespace QKTextViewCategories
