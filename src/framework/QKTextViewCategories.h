#pragma once

// Reading and replacing the text of a text view, plain or styled.

#include <QString>
#include <QTextDocumentFragment>

class QTextEdit;

struct QKTextRange {
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const QKTextRange &a, const QKTextRange &b)
    {
        return a.location == b.location && a.length == b.length;
    }
};

namespace QKTextViewCategories {

qsizetype length(const QTextEdit *view);
QKTextRange allRange(const QTextEdit *view);

// The text as typed: paragraph breaks read as line feeds, every other character
// (no-break spaces included) as it is.
QString stringValue(const QTextEdit *view);
QTextDocumentFragment attributedStringValue(const QTextEdit *view);
QString selectedStringValue(const QTextEdit *view);
QTextDocumentFragment selectedAttributedStringValue(const QTextEdit *view);
QString selectedOrAllStringValue(const QTextEdit *view);
QTextDocumentFragment selectedOrAllAttributedStringValue(const QTextEdit *view);

// Appends at the end: plain text without attributes, or styled text.
void appendStringValue(QTextEdit *view, const QString &text);
void appendAttributedStringValue(QTextEdit *view, const QTextDocumentFragment &text);
// Replaces the whole text; a null value changes nothing.
void setStringValue(QTextEdit *view, const QString &text);
void setAttributedStringValue(QTextEdit *view, const QTextDocumentFragment &text);

// A document's characters as the text view's string: paragraph separators become line feeds.
QString stringOfRawText(const QString &raw);

}  // namespace QKTextViewCategories
