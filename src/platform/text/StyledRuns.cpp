/*
 * Inserts the whole text in one call with the format that covers the most characters, then
 * revisits only the runs and paragraphs that differ. Later steps count from the cursor's starting
 * position and may move the cursor freely, because setting formats shifts no characters.
 */
#include "StyledRuns.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace text {

void insertStyledRuns(QTextCursor &cursor, const StyledRuns &styled)
{
    if (styled.text.isEmpty() || styled.runs.empty())
        return;
    const qsizetype at = cursor.position();
    const auto endOf = [&](size_t run) {
        return run + 1 < styled.runs.size() ? styled.runs[run + 1].start : styled.text.size();
    };
    // Characters per format, added up over its runs. With 10 characters and runs at 0 (A), 4 (B)
    // and 6 (A), A covers 8 and B 2, so A becomes the base and only 4 to 6 is changed afterwards.
    // On a tie the earlier format wins.
    std::vector<qsizetype> covered(styled.formats.size(), 0);
    for (size_t run = 0; run < styled.runs.size(); ++run)
        covered[size_t(styled.runs[run].format)] += endOf(run) - styled.runs[run].start;
    const size_t base = size_t(std::max_element(covered.begin(), covered.end()) - covered.begin());
    // Formats equal to the main one, though kept apart, need no change either.
    std::vector<char> likeBase(styled.formats.size(), 0);
    for (size_t format = 0; format < styled.formats.size(); ++format)
        likeBase[format] = format == base || (covered[format] > 0 && styled.formats[format] == styled.formats[base]);

    // Taken before the insertion, which moves the cursor on to the last new paragraph.
    const QTextBlock first = cursor.block();
    cursor.insertText(styled.text, styled.formats[base]);
    for (size_t run = 0; run < styled.runs.size(); ++run) {
        const qsizetype start = styled.runs[run].start, end = endOf(run);
        if (likeBase[size_t(styled.runs[run].format)] || start >= end)
            continue;
        cursor.setPosition(int(at + start));
        cursor.setPosition(int(at + end), QTextCursor::KeepAnchor);
        cursor.setCharFormat(styled.formats[size_t(styled.runs[run].format)]);
    }
    QTextBlock paragraph = first;
    for (const QTextBlockFormat &format : styled.paragraphs) {
        // Step on before setting: paragraphs[0] belongs to the block after the first separator,
        // and the block the text went into keeps its format.
        paragraph = paragraph.next();
        if (!paragraph.isValid())
            break;
        if (paragraph.blockFormat() != format) {
            cursor.setPosition(paragraph.position());
            cursor.setBlockFormat(format);
        }
    }
    cursor.setPosition(int(at + styled.text.size()));
}

}  // namespace text
