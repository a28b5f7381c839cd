/*
 * Builds the styled pieces of an exported record as strings under a single character format,
 * except for text decoded from RTFD, which keeps its own formatting.
 */
#include "RichTextExport.h"

#include "text/Rtfd.h"

#include <QTextCharFormat>

namespace TextExport {

namespace {

QTextCharFormat inFont(const QFont &font)
{
    QTextCharFormat format;
    format.setFont(font);
    return format;
}

}  // namespace

text::AttributedString recordBody(const QStringList &names, const QStringList &values, const QFont &fieldsFont)
{
    // Without fields the marker line is left out too, so the record starts directly with its text.
    if (names.isEmpty())
        return text::AttributedString();
    return text::AttributedString(fieldLines(names, values) + QStringLiteral("\n*** Freeform Text Area ***\n\n"),
                                  inFont(fieldsFont));
}

text::AttributedString recordHeader(quint64 number, bool first, const QFont &fieldsFont)
{
    // A copy, so the caller's fields font stays as it was for the field lines.
    QFont bold = fieldsFont;
    bold.setBold(true);
    const QString header = QStringLiteral("____________________\nRecord number: %1\n\n").arg(number);
    return text::AttributedString(first ? header : QStringLiteral("\n\n") + header, inFont(bold));
}

text::AttributedString recordRichText(const QByteArray &rtfd, const QString &plain, const QFont &textFont)
{
    if (!rtfd.isEmpty()) {
        // RTFD that can't be decoded falls through to the plain text, so a damaged record still
        // exports something.
        if (std::optional<text::AttributedString> styled = text::attributedStringFromRtfd(rtfd))
            return std::move(*styled);
    }
    // A record without styled text (every record of a mobile datafile) still gives its text.
    return text::AttributedString(plain, inFont(textFont));
}

}  // namespace TextExport
