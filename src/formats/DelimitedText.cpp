#include "DelimitedText.h"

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

}  // namespace

std::vector<Range> lineRanges(QStringView text)
{
    std::vector<Range> lines;
    const qsizetype n = text.size();
    const char16_t *s = text.utf16();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!isLineEnd(s[i]))
            continue;
        lines.push_back({start, i - start});
        if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        start = i + 1;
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

QStringList csvValuesOfLine(QStringView line, QChar separator)
{
    QStringList values;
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
    return values;
}

Records arrayOfRecords(QStringView text, QChar separator)
{
    Records result;
    const std::vector<Range> lines = lineRanges(text);
    result.records.reserve(qsizetype(lines.size()));
    for (const Range &range : lines) {
        QStringList values = csvValuesOfLine(text.sliced(range.location, range.length), separator);
        if (result.records.isEmpty()) {
            result.incomingFieldCount = values.size();
        } else if (values.size() < result.incomingFieldCount) {
            result.malformedCount += quint64(result.incomingFieldCount - values.size());
            while (values.size() < result.incomingFieldCount)
                values.append(missingFieldText());
        } else if (values.size() > result.incomingFieldCount) {
            // Folding the last two values, again and again, joins the tail in order.
            const qsizetype keep = result.incomingFieldCount - 1;
            result.malformedCount += quint64(values.size() - result.incomingFieldCount);
            QString joined = values.at(keep);
            for (qsizetype i = keep + 1; i < values.size(); ++i)
                joined += extraFieldSeparator() + values.at(i);
            values.resize(keep);
            values.append(joined);
        }
        result.records.append(std::move(values));
    }
    return result;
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
