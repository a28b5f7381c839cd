#include "ImportTextReading.h"

#include "platform/ParallelPieces.h"
#include "platform/text/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <dirent.h>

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

}  // namespace

QByteArray readFileBytes(const QString &path, Status *status, qint64 limit, QString *reason)
{
    *status = Status::Unreadable;
    setReason(reason, QString());
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        setReason(reason, qt_error_string(EISDIR));
        return QByteArray();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(reason, file.errorString());
        return QByteArray();
    }
    // The size on disk is checked first; reading in pieces stops past the limit
    // too, for a file that grows or whose size is not known in advance.
    if (file.size() > limit) {
        *status = Status::TooLarge;
        return QByteArray();
    }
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
