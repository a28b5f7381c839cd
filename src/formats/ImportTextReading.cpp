#include "ImportTextReading.h"

#include "platform/ParallelPieces.h"
#include "platform/text/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace ImportTextReading {

namespace {

struct Mark {
    QByteArrayView bytes;
    QStringConverter::Encoding encoding;
};

// Longest first: the UTF-32 little-endian mark begins as the UTF-16 one does.
const Mark kMarks[] = {
    {QByteArrayView("\xFF\xFE\x00\x00", 4), QStringConverter::Utf32LE},
    {QByteArrayView("\x00\x00\xFE\xFF", 4), QStringConverter::Utf32BE},
    {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8},
    {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE},
    {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE},
};

// A second mark after the first is text (U+FEFF), not dropped.
constexpr auto kFlags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

const Mark *markOf(QByteArrayView bytes)
{
    for (const Mark &mark : kMarks) {
        if (bytes.startsWith(mark.bytes))
            return &mark;
    }
    return nullptr;
}

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, kFlags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isContinuation(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

// strictUtf8 a piece at a time, side by side, for a large file: UTF-8 is valid
// or not sequence by sequence, so pieces that begin where a sequence begins
// decode (and fail) as the whole would. Each piece decodes into room for the
// most it could make, and the pieces' texts are then moved together.
std::optional<QString> strictUtf8InPieces(QByteArrayView bytes)
{
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    const qsizetype n = bytes.size();
    const char *data = bytes.data();
    std::vector<qsizetype> starts{0};
    for (qsizetype at = kPiece; at < n; at += kPiece) {
        qsizetype start = at;
        while (start < n && start - at < 4 && isContinuation(data[start]))
            ++start;
        if (start > starts.back() && start < n)
            starts.push_back(start);
    }
    starts.push_back(n);
    const size_t pieces = starts.size() - 1;
    const QStringDecoder sizing(QStringConverter::Utf8, kFlags);
    std::vector<qsizetype> room(pieces + 1, 0), made(pieces, 0);
    for (size_t piece = 0; piece < pieces; ++piece)
        room[piece + 1] = room[piece] + sizing.requiredSpace(starts[piece + 1] - starts[piece]);
    QString text(room.back(), Qt::Uninitialized);
    QChar *out = text.data();
    std::atomic<bool> invalid = false;
    parallel::forPieces(pieces, 1, [&](size_t from, size_t to) {
        for (size_t piece = from; piece < to && !invalid; ++piece) {
            QStringDecoder decoder(QStringConverter::Utf8, kFlags);
            QChar *begin = out + room[piece];
            const QChar *end =
                decoder.appendToBuffer(begin, bytes.sliced(starts[piece], starts[piece + 1] - starts[piece]));
            made[piece] = end - begin;
            if (decoder.hasError())
                invalid = true;
        }
    });
    if (invalid)
        return std::nullopt;
    qsizetype length = 0;
    for (size_t piece = 0; piece < pieces; ++piece) {
        if (room[piece] != length)
            std::memmove(out + length, out + room[piece], size_t(made[piece]) * sizeof(QChar));
        length += made[piece];
    }
    text.resize(length);
    // Text of many multi-byte characters leaves much room unused.
    if (text.capacity() - length > length / 16)
        text.squeeze();
    return text;
}

// ---- reading in pieces

// A batch is what the threads share out at a time, an eighth of the file within
// these bounds: small beside the file (its bytes are held whole), large enough
// that starting the threads and reading between batches is little of the time.
// A piece is a few lines' worth for one thread, a few pieces a thread a batch.
constexpr qsizetype kSmallestBatchBytes = qsizetype(2) << 20;
constexpr qsizetype kLargestBatchBytes = qsizetype(16) << 20;
constexpr qsizetype kPiecesABatch = 64;
qsizetype s_pieceBytes = 0;
qsizetype s_batchBytes = 0;

// How the bytes after the mark are read: their encoding and the size and byte
// order of its units (a line ends only after a whole unit of LF or CR).
struct PieceEncoding {
    const Mark *mark = nullptr;  // none: UTF-8 while it is valid, else Windows-1252
    bool windows1252 = false;
    qsizetype unit = 1;
    bool bigEndian = false;
};

PieceEncoding pieceEncodingOf(const Mark *mark)
{
    PieceEncoding encoding;
    encoding.mark = mark;
    if (!mark)
        return encoding;
    switch (mark->encoding) {
    case QStringConverter::Utf16BE:
        encoding.bigEndian = true;
        [[fallthrough]];
    case QStringConverter::Utf16LE:
        encoding.unit = 2;
        break;
    case QStringConverter::Utf32BE:
        encoding.bigEndian = true;
        [[fallthrough]];
    case QStringConverter::Utf32LE:
        encoding.unit = 4;
        break;
    default:
        break;
    }
    return encoding;
}

char32_t unitAt(const char *at, const PieceEncoding &encoding)
{
    if (encoding.unit == 1)
        return uchar(*at);
    char32_t value = 0;
    for (qsizetype i = 0; i < encoding.unit; ++i)
        value = (value << 8) | uchar(at[encoding.bigEndian ? i : encoding.unit - 1 - i]);
    return value;
}

// Where a line that ends with the unit at p (an LF, or a CR that no LF follows)
// lets the bytes be cut: just after it; -1 when it ends no line or when it is a
// CR last in the bytes and ended says nothing may follow it.
qsizetype cutAfter(QByteArrayView bytes, qsizetype p, const PieceEncoding &encoding, bool ended)
{
    const qsizetype u = encoding.unit;
    const char32_t c = unitAt(bytes.data() + p, encoding);
    if (c == u'\n')
        return p + u;
    if (c != u'\r')
        return -1;
    if (p + 2 * u <= bytes.size())
        return unitAt(bytes.data() + p + u, encoding) == u'\n' ? p + 2 * u : p + u;
    return ended ? p + u : -1;
}

// The last cut after a line end among the units from from (where a unit starts)
// to before limit; -1 when there is none.
qsizetype lastCut(QByteArrayView bytes, qsizetype from, qsizetype limit, const PieceEncoding &encoding, bool ended)
{
    const qsizetype u = encoding.unit;
    for (qsizetype p = from + (limit - from) / u * u - u; p >= from; p -= u) {
        // An LF or a CR is one byte in the encodings of one byte a unit, and no
        // byte of any other character there.
        if (u == 1 && bytes[p] != '\n' && bytes[p] != '\r')
            continue;
        const qsizetype cut = cutAfter(bytes, p, encoding, ended);
        if (cut >= 0)
            return cut;
    }
    return -1;
}

qsizetype firstCut(QByteArrayView bytes, qsizetype from, const PieceEncoding &encoding, bool ended)
{
    const qsizetype u = encoding.unit;
    for (qsizetype p = from; p + u <= bytes.size(); p += u) {
        if (u == 1 && bytes[p] != '\n' && bytes[p] != '\r')
            continue;
        const qsizetype cut = cutAfter(bytes, p, encoding, ended);
        if (cut >= 0)
            return cut;
    }
    return -1;
}

// The batch's pieces, each about pieceBytes, ending where lines end: their ends.
std::vector<qsizetype> pieceEnds(QByteArrayView batch, qsizetype pieceBytes, const PieceEncoding &encoding)
{
    std::vector<qsizetype> ends;
    const qsizetype n = batch.size();
    for (qsizetype start = 0; start < n;) {
        qsizetype end = n;
        if (n - start > pieceBytes) {
            end = lastCut(batch, start, start + pieceBytes, encoding, true);
            if (end < 0)
                end = firstCut(batch, start + pieceBytes / encoding.unit * encoding.unit, encoding, true);
            if (end < 0)
                end = n;
        }
        // Less than a unit left (the file's last bytes) decodes only with what comes before it.
        if (n - end < encoding.unit)
            end = n;
        ends.push_back(end);
        start = end;
    }
    return ends;
}

// The text of one piece; none when it is not valid UTF-8 and should have been.
std::optional<QString> pieceText(QByteArrayView bytes, const PieceEncoding &encoding)
{
    if (encoding.mark) {
        QStringDecoder decoder(encoding.mark->encoding, kFlags);
        return decoder.decode(bytes);
    }
    if (encoding.windows1252)
        return text::decodeWindows1252(bytes);
    return strictUtf8(bytes);
}

// Appends bytes read from the device until the buffer holds at least size or the
// device has no more (atEnd). False after a read error.
bool fillTo(QIODevice &device, QByteArray &buffer, qsizetype size, bool &atEnd, qint64 &total)
{
    while (!atEnd && buffer.size() < size) {
        const qsizetype had = buffer.size();
        buffer.resize(size);
        const qint64 got = device.read(buffer.data() + had, size - had);
        if (got < 0) {
            buffer.resize(had);
            return false;
        }
        buffer.resize(had + qsizetype(got));
        total += got;
        if (got == 0)
            atEnd = true;
    }
    return true;
}

enum class BatchEnd { Taken, NotUtf8 };

// The batch's pieces decoded and taken side by side, then the batch ended.
BatchEnd takeBatch(QByteArrayView batch, const PieceEncoding &encoding, qsizetype pieceBytes, TextPieceTaker &taker)
{
    const std::vector<qsizetype> ends = pieceEnds(batch, pieceBytes, encoding);
    taker.beginBatch(ends.size());
    std::atomic<bool> invalid = false;
    std::atomic<bool> outOfMemory = false;
    parallel::forPieces(ends.size(), 1, [&](size_t from, size_t to) {
        for (size_t piece = from; piece < to && !invalid && !outOfMemory; ++piece) {
            const qsizetype start = piece ? ends[piece - 1] : 0;
            try {
                const std::optional<QString> text = pieceText(batch.sliced(start, ends[piece] - start), encoding);
                if (!text)
                    invalid = true;
                else
                    taker.takePiece(piece, *text);
            } catch (const std::bad_alloc &) {
                outOfMemory = true;
            }
        }
    });
    // Told on the calling thread, as a short file tells it.
    if (outOfMemory)
        throw std::bad_alloc();
    if (invalid)
        return BatchEnd::NotUtf8;
    taker.endBatch();
    return BatchEnd::Taken;
}

// readTextInPieces once through the device; none when bytes read as UTF-8
// turned out not to be UTF-8.
std::optional<Status> readPiecesOnce(QIODevice &device, bool windows1252, TextPieceTaker &taker, QString *reason)
{
    const qint64 size = device.isSequential() ? 0 : device.size();
    const qsizetype shippedBatch = qsizetype(std::clamp<qint64>(size / 8, kSmallestBatchBytes, kLargestBatchBytes));
    const qsizetype pieceBytes = s_pieceBytes > 0 ? s_pieceBytes : shippedBatch / kPiecesABatch;
    const qsizetype batchBytes = qMax(s_batchBytes > 0 ? s_batchBytes : shippedBatch, pieceBytes);
    QByteArray buffer;
    bool atEnd = false;
    qint64 total = 0;
    const auto readFailed = [&] {
        setReason(reason, device.errorString());
        return Status::Unreadable;
    };
    // Enough to tell a binary file by, and its mark.
    if (!fillTo(device, buffer, qMax(batchBytes, kTextCheckLength), atEnd, total))
        return readFailed();
    if (holdsBinaryData(buffer))
        return Status::NotText;
    PieceEncoding encoding = pieceEncodingOf(markOf(buffer));
    encoding.windows1252 = windows1252 && !encoding.mark;
    if (encoding.mark)
        buffer.remove(0, encoding.mark->bytes.size());
    const qsizetype u = encoding.unit;
    for (;;) {
        if (total > kMaximumFileSize)
            return Status::TooLarge;
        if (!fillTo(device, buffer, batchBytes, atEnd, total))
            return readFailed();
        if (buffer.isEmpty())
            return Status::Read;
        // A batch runs to the last line end in its bytes, or to the first after
        // them when they hold none, or to the end of the file.
        qsizetype cut = buffer.size();
        if (!atEnd || buffer.size() > batchBytes) {
            const qsizetype limit = qMin(buffer.size(), batchBytes);
            cut = lastCut(buffer, 0, limit, encoding, atEnd);
            for (qsizetype from = limit / u * u; cut < 0;) {
                cut = firstCut(buffer, from, encoding, atEnd);
                if (cut >= 0 || atEnd)
                    break;
                // A CR last in the buffer is looked at again once more follows it.
                from = qMax<qsizetype>(0, buffer.size() / u * u - u);
                if (!fillTo(device, buffer, buffer.size() + qMax(buffer.size(), batchBytes), atEnd, total))
                    return readFailed();
                if (total > kMaximumFileSize)
                    return Status::TooLarge;
            }
            if (cut < 0)
                cut = buffer.size();
            // Less than a unit after the cut is the file's end (a unit cut short),
            // which decodes only with what comes before it.
            if (buffer.size() - cut < u && !fillTo(device, buffer, cut + u, atEnd, total))
                return readFailed();
            if (buffer.size() - cut < u)
                cut = buffer.size();
        }
        if (takeBatch(QByteArrayView(buffer).first(cut), encoding, pieceBytes, taker) == BatchEnd::NotUtf8)
            return std::nullopt;
        buffer.remove(0, cut);
    }
}

// Opens the file to read, refusing a folder and a file whose size on disk is
// over the limit; when it does not open, the status and the reason say why.
bool openWithin(QFile &file, qint64 limit, Status *status, QString *reason)
{
    *status = Status::Unreadable;
    if (QFileInfo(file.fileName()).isDir()) {
        setReason(reason, qt_error_string(EISDIR));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(reason, file.errorString());
        return false;
    }
    if (file.size() > limit) {
        *status = Status::TooLarge;
        return false;
    }
    return true;
}

}  // namespace

QByteArray readFileBytes(const QString &path, Status *status, qint64 limit, QString *reason)
{
    setReason(reason, QString());
    QFile file(path);
    // Reading in pieces stops past the limit too, for a file that grows or
    // whose size is not known in advance.
    if (!openWithin(file, limit, status, reason))
        return QByteArray();
    try {
        constexpr qint64 kChunk = qint64(1) << 20;
        QByteArray bytes;
        bytes.reserve(qsizetype(file.size() + kChunk));
        for (;;) {
            const qsizetype had = bytes.size();
            bytes.resize(had + kChunk);
            const qint64 got = file.read(bytes.data() + had, kChunk);
            if (got < 0) {
                setReason(reason, file.errorString());
                return QByteArray();
            }
            bytes.resize(had + qsizetype(got));
            if (bytes.size() > limit) {
                *status = Status::TooLarge;
                return QByteArray();
            }
            if (got == 0)
                break;
        }
        *status = Status::Read;
        return bytes;
    } catch (const std::bad_alloc &) {
        *status = Status::TooLarge;
        return QByteArray();
    }
}

bool holdsBinaryData(QByteArrayView bytes)
{
    const Mark *mark = markOf(bytes);
    if (mark && mark->encoding != QStringConverter::Utf8)
        return false;
    return bytes.first(qMin(bytes.size(), kTextCheckLength)).contains('\0');
}

QString decodeText(QByteArrayView bytes)
{
    if (const Mark *mark = markOf(bytes)) {
        // The mark decides; what does not decode in its encoding becomes U+FFFD.
        QStringDecoder decoder(mark->encoding, kFlags);
        return decoder.decode(bytes.sliced(mark->bytes.size()));
    }
    // Files of a few megabytes and more are decoded on a few threads.
    std::optional<QString> text = bytes.size() >= qsizetype(4) << 20 ? strictUtf8InPieces(bytes) : strictUtf8(bytes);
    if (text)
        return *std::move(text);
    return text::decodeWindows1252(bytes);
}

QString readTextFile(const QString &path, Status *status, QString *reason)
{
    const QByteArray bytes = readFileBytes(path, status, kMaximumFileSize, reason);
    if (*status != Status::Read)
        return QString();
    if (holdsBinaryData(bytes)) {
        *status = Status::NotText;
        return QString();
    }
    try {
        return decodeText(bytes);
    } catch (const std::bad_alloc &) {
        *status = Status::TooLarge;
        return QString();
    }
}

Status readTextInPieces(QIODevice &device, TextPieceTaker &taker, QString *reason)
{
    setReason(reason, QString());
    try {
        if (std::optional<Status> status = readPiecesOnce(device, false, taker, reason))
            return *status;
        // Not UTF-8 after all: from the start again, as Windows-1252 reads it.
        taker.restart();
        if (!device.seek(0)) {
            setReason(reason, device.errorString());
            return Status::Unreadable;
        }
        return readPiecesOnce(device, true, taker, reason).value_or(Status::Unreadable);
    } catch (const std::bad_alloc &) {
        return Status::TooLarge;
    }
}

Status readTextFileInPieces(const QString &path, TextPieceTaker &taker, QString *reason)
{
    setReason(reason, QString());
    QFile file(path);
    Status status = Status::Unreadable;
    if (!openWithin(file, kMaximumFileSize, &status, reason))
        return status;
    return readTextInPieces(file, taker, reason);
}

void setPieceSizesForTesting(qsizetype pieceBytes, qsizetype batchBytes)
{
    s_pieceBytes = pieceBytes;
    s_batchBytes = batchBytes;
}

void SkippedFiles::count(Status status, const QString &reason)
{
    if (status == Status::NotText) {
        ++binary;
    } else if (status == Status::Unreadable) {
        ++unreadable;
        if (!reason.isEmpty() && !reasons.contains(reason))
            reasons.append(reason);
    }
}

bool canListFolder(const QString &path, QString *reason)
{
    // Opened as the listing opens it: a folder that lists nothing says why here.
    DIR *folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder) {
        setReason(reason, qt_error_string(errno));
        return false;
    }
    ::closedir(folder);
    setReason(reason, QString());
    return true;
}

}  // namespace ImportTextReading
