/*
 * Walks the template block by block and writes the expanded text in one pass. A block's line feed
 * is held back until the next block begins, because only then is it known whether the line
 * produced anything; two flags carry that state across fragments.
 */
#include "FreeformFormat.h"

#include <QTextBlock>
#include <QTextDocument>

namespace FreeformFormat {

QString expand(const QTextDocument &format, const Lookup &lookup)
{
    QString out;
    bool lineStart = true;
    bool dropLineFeed = false;
    for (QTextBlock block = format.begin(); block.isValid(); block = block.next()) {
        if (block != format.begin()) {
            lineStart = true;
            // For "A", an empty token and "B" on three lines, the feed after the token's line is
            // skipped, giving A, one line feed, B. A block with no content at all keeps its feed.
            if (!dropLineFeed)
                out += QLatin1Char('\n');
            dropLineFeed = false;
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat charFormat = fragment.charFormat();
            const bool token = charFormat.objectType() == kTokenObjectType;
            const bool object = charFormat.objectType() != QTextFormat::NoObject || charFormat.isImageFormat();
            // Neighbouring tokens of equal format can share one fragment, so each character is
            // looked up on its own.
            for (const QChar c : fragment.text()) {
                if (c == QChar::ObjectReplacementCharacter && object) {
                    // Any other object (a pasted picture) names no field.
                    const std::optional<QString> value =
                        token ? lookup(charFormat.property(NameProperty).toString()) : std::nullopt;
                    if (value) {
                        out += *value;
                        lineStart = dropLineFeed = false;
                    } else if (lineStart) {
                        dropLineFeed = true;
                    }
                    continue;
                }
                out += c;
                lineStart = dropLineFeed = false;
            }
        }
    }
    return out;
}

}  // namespace FreeformFormat
