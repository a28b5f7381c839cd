#pragma once

// Making and ordering styled texts. Reading RTF and RTFD data is the text
// layer's own work (src/platform/text): callers use its readers directly.

#include "text/AttributedString.h"

#include <QString>
#include <QTextCharFormat>

namespace QKAttributedStringCategories {

// An empty styled text.
text::AttributedString attributedString();
// The plain text without attributes.
text::AttributedString attributedStringWithString(const QString &string);
// The text with the attributes over its whole length.
text::AttributedString attributedStringWithStringAttributes(const QString &string, const QTextCharFormat &attributes);
// The order (-1, 0, 1) of the two plain texts compared case-insensitively: the
// order in which lines of the freeform text are sorted.
int compare(const text::AttributedString &string, const text::AttributedString &other);

}  // namespace QKAttributedStringCategories
