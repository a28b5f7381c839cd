#include "DelimitedText.h"

#include "platform/ParallelPieces.h"

#include <atomic>
#include <new>

namespace DelimitedText {

namespace {

const QChar kQuote = QLatin1Char('"');

bool isLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// The value with each doubled quote read as one quote.
QString withSingleQuotes(QStringView value)
{
    if (!value.contains(QLatin1String("\"\"")))
        return value.toString();
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        out.append(value[i]);
        if (value[i] == kQuote && i + 1 < value.size() && value[i + 1] == kQuote)
            ++i;
    }
    return out;
}

// The position of the quote that closes a quoted value opened at open (doubled
// quotes skipped), or -1 when the line holds none.
qsizetype closingQuote(QStringView line, qsizetype open)
{
    qsizetype j = open + 1;
    for (;;) {
        j = line.indexOf(kQuote, j);
        if (j < 0 || j + 1 >= line.size() || line[j + 1] != kQuote)
            return j;
        j += 2;
    }
}

// The terminators of the pieces from to to (of piece units each) into their
// slots of terminators: where each is, one or two units long.
void findTerminators(const char16_t *s, qsizetype n, qsizetype piece, size_t from, size_t to,
                     std::vector<std::vector<Range>> &terminators)
{
    for (size_t p = from; p < to; ++p) {
        qsizetype i = qsizetype(p) * piece;
        const qsizetype end = qMin(n, i + piece);
        // An LF just after the CR that ended the piece before is that CR's.
        if (i > 0 && s[i] == u'\n' && s[i - 1] == u'\r')
            ++i;
        std::vector<Range> &found = terminators[p];
        for (; i < end; ++i) {
            const char16_t c = s[i];
            // Every terminator is below U+000E or from U+0085 on: most units are neither.
            if ((c > u'\r' && c < 0x0085) || !isLineEnd(c))
                continue;
            const qsizetype length = c == u'\r' && i + 1 < n && s[i + 1] == u'\n' ? 2 : 1;
            found.push_back({i, length});
            i += length - 1;
        }
    }
}

}  // namespace

std::vector<Range> lineRanges(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t *s = text.utf16();
    // The terminators (where, and one or two units long), found a piece of the
    // text at a time: a large file's pieces on a few threads.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    const size_t pieces = size_t((n + kPiece - 1) / kPiece);
    std::vector<std::vector<Range>> terminators(pieces);
    std::atomic<bool> outOfMemory = false;
    parallel::forPieces(pieces, 4, [&](size_t from, size_t to) {
        try {
            findTerminators(s, n, kPiece, from, to, terminators);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    });
    // Told on the calling thread, as a short text tells it.
    if (outOfMemory)
        throw std::bad_alloc();
    size_t count = 1;
    for (const std::vector<Range> &found : terminators)
        count += found.size();
    std::vector<Range> lines;
    lines.reserve(count);
    qsizetype start = 0;
    for (const std::vector<Range> &found : terminators) {
        for (const Range &terminator : found) {
            lines.push_back({start, terminator.location - start});
            start = terminator.end();
        }
    }
    if (start < n)
        lines.push_back({start, n - start});
    return lines;
}

QStringView firstLine(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isLineEnd(text[i].unicode()))
            return text.first(i);
    return text;
}

namespace {

// csvValuesOfLine into values, which may have room reserved.
void appendCsvValues(QStringView line, QChar separator, QStringList &values)
{
    const qsizetype n = line.size();
    qsizetype p = 0;
    for (;;) {
        bool taken = false;
        if (p < n && line[p] == kQuote) {
            const qsizetype close = closingQuote(line, p);
            if (close < 0) {
                // The closing quote is on a later line: the value is the rest of this one.
                values.append(withSingleQuotes(line.sliced(p + 1)));
                p = n;
                taken = true;
            } else if (close + 1 == n || line[close + 1] == separator) {
                values.append(withSingleQuotes(line.sliced(p + 1, close - p - 1)));
                p = close + 1;
                taken = true;
            }
            // Otherwise text follows the closing quote: a value that merely starts
            // with a quote ("" of the export's doubling, say), read as unquoted.
        }
        if (!taken) {
            qsizetype end = line.indexOf(separator, p);
            if (end < 0)
                end = n;
            values.append(withSingleQuotes(line.sliced(p, end - p)));
            p = end;
        }
        if (p >= n)
            break;
        // At a separator: one more value follows, an empty one when the line ends here.
        ++p;
        if (p == n) {
            values.append(QString());
            break;
        }
    }
}

// The line's values repaired to count; returns the malformed instances.
quint64 repairedToCount(QStringList &values, qsizetype count)
{
    if (values.size() < count) {
        const quint64 missing = quint64(count - values.size());
        while (values.size() < count)
            values.append(missingFieldText());
        return missing;
    }
    if (values.size() > count) {
        // Folding the last two values, again and again, joins the tail in order.
        const qsizetype keep = count - 1;
        const quint64 extra = quint64(values.size() - count);
        QString joined = values.at(keep);
        for (qsizetype i = keep + 1; i < values.size(); ++i)
            joined += extraFieldSeparator() + values.at(i);
        values.resize(keep);
        values.append(joined);
        return extra;
    }
    return 0;
}

}  // namespace

QStringList csvValuesOfLine(QStringView line, QChar separator)
{
    QStringList values;
    appendCsvValues(line, separator, values);
    return values;
}

Records arrayOfRecords(QStringView text, QChar separator)
{
    Records result;
    const std::vector<Range> lines = lineRanges(text);
    if (lines.empty())
        return result;
    const auto lineAt = [&](size_t i) { return text.sliced(lines[i].location, lines[i].length); };
    QStringList first = csvValuesOfLine(lineAt(0), separator);
    result.incomingFieldCount = first.size();
    result.records.resize(qsizetype(lines.size()));
    // Lines are read independently: a large file is shared out over a few threads,
    // each writing only its own lines' records.
    QStringList *records = result.records.data();
    records[0] = std::move(first);
    const qsizetype count = result.incomingFieldCount;
    std::atomic<quint64> malformed = 0;
    std::atomic<bool> outOfMemory = false;
    parallel::forPieces(lines.size() - 1, 20000, [&](size_t from, size_t to) {
        quint64 repaired = 0;
        try {
            for (size_t i = from + 1; i < to + 1; ++i) {
                QStringList &values = records[i];
                values.reserve(count);
                appendCsvValues(lineAt(i), separator, values);
                repaired += repairedToCount(values, count);
            }
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
        malformed += repaired;
    });
    if (outOfMemory)
        throw std::bad_alloc();
    result.malformedCount = malformed;
    return result;
}

void RecordsInPieces::beginBatch(size_t pieces)
{
    m_batch.clear();
    m_batch.resize(pieces);
}

void RecordsInPieces::takePiece(size_t index, QStringView text)
{
    const std::vector<Range> lines = lineRanges(text);
    QList<QStringList> &rows = m_batch[index];
    rows.reserve(qsizetype(lines.size()));
    // Read only: the count is fixed between batches.
    const qsizetype count = m_counted ? m_records.incomingFieldCount : 0;
    for (const Range &line : lines) {
        QStringList values;
        values.reserve(count);
        appendCsvValues(text.sliced(line.location, line.length), m_separator, values);
        rows.append(std::move(values));
    }
}

void RecordsInPieces::endBatch()
{
    for (QList<QStringList> &rows : m_batch) {
        for (QStringList &values : rows) {
            if (!m_counted) {
                m_records.incomingFieldCount = values.size();
                m_counted = true;
            } else {
                m_records.malformedCount += repairedToCount(values, m_records.incomingFieldCount);
            }
            m_records.records.append(std::move(values));
        }
        // Each piece's rows go as they are joined.
        rows = QList<QStringList>();
    }
    m_batch.clear();
}

void RecordsInPieces::restart()
{
    m_batch.clear();
    m_counted = false;
    m_records = Records();
}

Records readRecordsOfFile(const QString &path, QChar separator, ImportTextReading::Status *status, QString *reason)
{
    RecordsInPieces records(separator);
    *status = ImportTextReading::readTextFileInPieces(path, records, reason);
    if (*status != ImportTextReading::Status::Read)
        return Records();
    return records.takeRecords();
}

QList<QStringView> tabPiecesOfLine(QStringView line)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (;;) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
        if (tab < 0) {
            pieces.append(line.sliced(start));
            return pieces;
        }
        pieces.append(line.sliced(start, tab - start));
        start = tab + 1;
    }
}

qsizetype tabPieceCount(QStringView line)
{
    return line.count(QLatin1Char('\t')) + 1;
}

QStringList firstLineTabPieces(QStringView text)
{
    QStringList names;
    for (QStringView piece : tabPiecesOfLine(firstLine(text)))
        names.append(piece.toString());
    return names;
}

std::vector<Range> delimitedPieces(QStringView text, QStringView delimiter)
{
    std::vector<Range> pieces;
    const qsizetype n = text.size();
    if (delimiter.isEmpty()) {
        if (n > 0)
            pieces.push_back({0, n});
        return pieces;
    }
    qsizetype position = 0;
    while (position < n) {
        const qsizetype found = text.indexOf(delimiter, position);
        const qsizetype end = found < 0 ? n : found;
        if (end > position)
            pieces.push_back({position, end - position});
        if (found < 0)
            break;
        position = found + delimiter.size();
    }
    return pieces;
}

}  // namespace DelimitedText
