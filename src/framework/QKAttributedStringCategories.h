#pragma once

// Making and ordering styled texts. Header-only: the framework library does not
// link the text layer, so these build into the code that includes them (which
// links norvane_platform_text). Reading RTF and RTFD data is the text layer's
// own work: callers use its readers directly.

#include "text/AttributedString.h"

#include <QString>
#include <QTextCharFormat>

namespace QKAttributedStringCategories {

// An empty styled text.
inline text::AttributedString attributedString()
{
    return text::AttributedString();
}

// The plain text without attributes.
inline text::AttributedString attributedStringWithString(const QString &string)
{
    return text::AttributedString(string);
}

// The text with the attributes over its whole length.
inline text::AttributedString attributedStringWithStringAttributes(const QString &string,
                                                                   const QTextCharFormat &attributes)
{
    return text::AttributedString(string, attributes);
}

// The order (-1, 0, 1) of the two plain texts compared case-insensitively: the
// order in which lines of the freeform text are sorted.
inline int compare(const text::AttributedString &string, const text::AttributedString &other)
{
    const int order = QString::compare(string.string(), other.string(), Qt::CaseInsensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace QKAttributedStringCategories
