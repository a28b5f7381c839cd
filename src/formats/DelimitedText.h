#pragma once

// Reading delimited text into values: the lines of a text, the values of a CSV
// or SSV line, the pieces of a tab-delimited line and the pieces of a text cut
// at a delimiter the user types.
//
// Every record is one line. A CSV line is read as RFC 4180 reads a line: a
// value that starts with a quote and whose closing quote is followed by the
// separator or the end of the line is a quoted value, in which a doubled quote
// stands for one quote and the separator is ordinary text; any other value runs
// to the next separator, and a doubled quote in it also stands for one quote
// (the form this program's own CSV export writes). A quoted value whose closing
// quote is not on its line (a line break inside the quotes cuts the record in
// two) runs to the end of the line. Nothing is trimmed.
//
// Only reads: safe on any input, linear in its length.

#include "ImportTextReading.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace DelimitedText {

// The fixed texts of the repairs.
inline QString missingFieldText() { return QStringLiteral("<MISSING FIELD>"); }
inline QString extraFieldSeparator() { return QStringLiteral(" <EXTRA FIELD> "); }

struct Range {
    qsizetype location = 0;
    qsizetype length = 0;
    qsizetype end() const { return location + length; }
    friend bool operator==(const Range &a, const Range &b) { return a.location == b.location && a.length == b.length; }
};

// The contents of each line, terminators left out. A line ends at LF, CR,
// CR LF, U+0085, U+2028 or U+2029; a terminator at the very end starts no
// further line, and an empty line between two terminators is a line.
std::vector<Range> lineRanges(QStringView text);
// The contents of the first line (the whole text when it has no terminator).
QStringView firstLine(QStringView text);

// The values of one CSV (separator ",") or SSV (";") line; at least one (an
// empty line has one empty value).
QStringList csvValuesOfLine(QStringView line, QChar separator);

// A whole file of CSV or SSV: one record per line, repaired to the first line's
// number of values. A shorter line gets "<MISSING FIELD>" for each missing
// value; a longer one has its last values joined by " <EXTRA FIELD> " into its
// last value. Each value added and each join counts as one malformed instance.
struct Records {
    QList<QStringList> records;
    qsizetype incomingFieldCount = 0;  // the first line's number of values (at least 1)
    quint64 malformedCount = 0;
};
Records arrayOfRecords(QStringView text, QChar separator);

// arrayOfRecords of a file read a piece at a time: the same records, without
// the file's bytes, its text and its records ever held whole side by side.
// Each piece's lines are read on the thread that decoded it; a batch's records
// are repaired and joined in order once it has ended.
class RecordsInPieces : public ImportTextReading::TextPieceTaker {
public:
    explicit RecordsInPieces(QChar separator) : m_separator(separator) {}

    void beginBatch(size_t pieces) override;
    void takePiece(size_t index, QStringView text) override;
    void endBatch() override;
    void restart() override;

    // What the pieces so far made (left empty).
    Records takeRecords() { return std::move(m_records); }

private:
    QChar m_separator;
    bool m_counted = false;  // whether the first line has fixed the count
    std::vector<QList<QStringList>> m_batch;
    Records m_records;
};
// The records of a CSV or SSV file, read as readTextFile reads it, a piece at a
// time; status and reason as readTextFile answers them (no records when the
// file holds no text).
Records readRecordsOfFile(const QString &path, QChar separator, ImportTextReading::Status *status,
                          QString *reason = nullptr);

// The pieces of a tab-delimited line: one more than its tab characters; no quoting.
QList<QStringView> tabPiecesOfLine(QStringView line);
qsizetype tabPieceCount(QStringView line);
// The pieces of the text's first line, as names.
QStringList firstLineTabPieces(QStringView text);

// The non-empty pieces of a text cut at every occurrence of the delimiter
// (literal, case-sensitive, left to right); the delimiter belongs to no piece.
// An empty delimiter cuts nothing: the whole text is one piece.
std::vector<Range> delimitedPieces(QStringView text, QStringView delimiter);

}  // namespace DelimitedText
