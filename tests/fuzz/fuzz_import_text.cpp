// The readers of import files on arbitrary bytes: the text of the bytes, then
// that text as CSV, as SSV, as tab-delimited lines and cut at a delimiter (its
// first characters). What they answer must hold together: every record has the
// first line's number of values, no value holds a line end, a line without
// quotes is its values joined again, tab pieces join back to their line, and
// typed-delimiter pieces are non-empty, in order and free of the delimiter.
// The bytes read a piece at a time (pieces and batches of a few bytes, by the
// input's size) give the records and the answer that the whole text gives.

#include "formats/DelimitedText.h"
#include "formats/ImportTextReading.h"

#include <QBuffer>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool holdsLineEnd(const QString &value)
{
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

void checkDelimited(const QString &text, QChar separator)
{
    const DelimitedText::Records parsed = DelimitedText::arrayOfRecords(text, separator);
    const std::vector<DelimitedText::Range> lines = DelimitedText::lineRanges(text);
    check(size_t(parsed.records.size()) == lines.size());
    check(parsed.records.isEmpty() || parsed.incomingFieldCount >= 1);
    for (qsizetype i = 0; i < parsed.records.size(); ++i) {
        const QStringList &values = parsed.records.at(i);
        check(values.size() == parsed.incomingFieldCount);
        for (const QString &value : values)
            check(!holdsLineEnd(value));
        const QStringView line = QStringView(text).sliced(lines[size_t(i)].location, lines[size_t(i)].length);
        if (i > 0 || line.contains(QLatin1Char('"')))
            continue;
        // The first line is never repaired: without quotes it is its values joined.
        check(values.join(separator) == line);
    }
}

void checkInPieces(const QByteArray &bytes, const QString &text, QChar separator, size_t size)
{
    ImportTextReading::setPieceSizesForTesting(qsizetype(1 + size % 7), qsizetype(1 + size % 23));
    QBuffer device;
    device.setData(bytes);
    check(device.open(QIODevice::ReadOnly));
    DelimitedText::RecordsInPieces records(separator);
    const ImportTextReading::Status status = ImportTextReading::readTextInPieces(device, records);
    ImportTextReading::setPieceSizesForTesting(0, 0);
    const DelimitedText::Records parsed = records.takeRecords();
    if (ImportTextReading::holdsBinaryData(bytes)) {
        check(status == ImportTextReading::Status::NotText);
        return;
    }
    check(status == ImportTextReading::Status::Read);
    const DelimitedText::Records whole = DelimitedText::arrayOfRecords(text, separator);
    check(parsed.records == whole.records);
    check(parsed.incomingFieldCount == whole.incomingFieldCount);
    check(parsed.malformedCount == whole.malformedCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = ImportTextReading::decodeText(bytes);
    // A file refused as binary has a NUL among its first bytes.
    if (ImportTextReading::holdsBinaryData(bytes))
        check(bytes.first(qMin(bytes.size(), ImportTextReading::kTextCheckLength)).contains('\0'));

    checkDelimited(text, QLatin1Char(','));
    checkDelimited(text, QLatin1Char(';'));
    checkInPieces(bytes, text, size % 2 ? QLatin1Char(',') : QLatin1Char(';'), size);

    for (const DelimitedText::Range &range : DelimitedText::lineRanges(text)) {
        const QStringView line = QStringView(text).sliced(range.location, range.length);
        const QList<QStringView> pieces = DelimitedText::tabPiecesOfLine(line);
        check(pieces.size() == DelimitedText::tabPieceCount(line));
        QString joined;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i)
                joined += QLatin1Char('\t');
            joined += pieces.at(i);
        }
        check(joined == line);
    }

    const QString delimiter = text.left(1 + int(size % 3));
    qsizetype after = 0;
    for (const DelimitedText::Range &piece : DelimitedText::delimitedPieces(text, delimiter)) {
        check(piece.length > 0 && piece.location >= after && piece.end() <= text.size());
        check(delimiter.isEmpty() || !QStringView(text).sliced(piece.location, piece.length).contains(delimiter));
        after = piece.end();
    }
    return 0;
}
