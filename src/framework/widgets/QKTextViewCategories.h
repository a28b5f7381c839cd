#pragma once

// Reading and replacing the plain text of a text view. The styled forms (styled
// text, RTF, RTFD) are in QKTextViewRTFCategories.h.

#include "platform/text/TextAttributes.h"

#include <QString>

class QTextEdit;

namespace QKTextViewCategories {

qsizetype length(const QTextEdit *view);
text::TextRange allRange(const QTextEdit *view);

// The text as typed: paragraph breaks read as line feeds, every other character
// (no-break spaces included) as it is.
QString stringValue(const QTextEdit *view);
// The selection ("" without one).
QString selectedStringValue(const QTextEdit *view);
// The selection, or the whole text without one.
QString selectedOrAllStringValue(const QTextEdit *view);

// Appends plain text, without attributes, at the end.
void appendStringValue(QTextEdit *view, const QString &string);
// Replaces the whole text; a null string changes nothing.
void setStringValue(QTextEdit *view, const QString &string);

// A document's raw characters as the view's string: paragraph separators become line feeds.
QString stringOfRawText(const QString &raw);

}  // namespace QKTextViewCategories
