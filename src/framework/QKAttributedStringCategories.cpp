/*
 * Builds styled texts with the text::AttributedString constructors, and orders two of them by
 * their characters alone.
 */
#include "QKAttributedStringCategories.h"

namespace QKAttributedStringCategories {

text::AttributedString attributedString()
{
    return text::AttributedString();
}

text::AttributedString attributedStringWithString(const QString &string)
{
    return text::AttributedString(string);
}

text::AttributedString attributedStringWithStringAttributes(const QString &string, const QTextCharFormat &attributes)
{
    return text::AttributedString(string, attributes);
}

int compare(const text::AttributedString &string, const text::AttributedString &other)
{
    const int order = QString::compare(string.string(), other.string(), Qt::CaseInsensitive);
    // QString::compare promises no more than the sign, so the result is reduced: "abc" against
    // "ABD" gives -1, "abc" against "ABC" gives 0.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace QKAttributedStringCategories
