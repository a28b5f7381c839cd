#include "FreeformTextView.h"

#include "QKTextViewCategories.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

FreeformTextView::FreeformTextView(QWidget *parent) : GatedTextEdit(parent)
{
    setObjectName(QStringLiteral("freeformTextView"));
    setAcceptRichText(true);
    setTabChangesFocus(false);
}

FreeformTextView::~FreeformTextView() = default;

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

bool FreeformTextView::acceptsMimeData(const QMimeData *source) const
{
    if (!m_importsGraphics && source->hasImage() && !source->hasText())
        return false;
    return GatedTextEdit::acceptsMimeData(source);
}

void FreeformTextView::insertAcceptedMimeData(const QMimeData *source)
{
    if (!m_importsGraphics && (source->hasImage() || source->hasHtml())) {
        // A datafile without graphics takes the text only.
        if (source->hasText())
            textCursor().insertText(source->text());
        return;
    }
    GatedTextEdit::insertAcceptedMimeData(source);
}
