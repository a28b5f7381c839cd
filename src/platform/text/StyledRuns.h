#pragma once

// Styled characters gathered first and put into a document in one piece.

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <vector>

class QTextCursor;

namespace text {

struct StyledRuns {
    struct Run {
        qsizetype start;
        int format;  // in formats
    };
    // A paragraph separator (U+2029) ends each paragraph but the last.
    QString text;
    std::vector<QTextCharFormat> formats;
    // In order from 0; each reaches to the next.
    std::vector<Run> runs;
    // The attributes of the paragraphs that the text's separators start.
    std::vector<QTextBlockFormat> paragraphs;

    int addFormat(const QTextCharFormat &format)
    {
        formats.push_back(format);
        return int(formats.size()) - 1;
    }
    // The text appended next has this format.
    void startRun(int format)
    {
        if (runs.empty() || runs.back().format != format)
            runs.push_back({text.size(), format});
    }
};

// Puts the text in at the cursor at once with the attributes most of it has,
// then gives the other runs and the new paragraphs theirs: far cheaper for the
// document than inserting run by run, which makes it look up each run's
// attributes and its place. The cursor ends after the text.
void insertStyledRuns(QTextCursor &cursor, const StyledRuns &styled);

}  // namespace text
