#include "ImportTextReading.h"

#include "text/RtfCodepages.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <new>
#include <optional>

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

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, kFlags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace

QByteArray readFileBytes(const QString &path, Status *status, qint64 limit)
{
    *status = Status::Unreadable;
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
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
            if (got < 0)
                return QByteArray();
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

QString decodeText(QByteArrayView bytes)
{
    for (const Mark &mark : kMarks) {
        if (bytes.startsWith(mark.bytes)) {
            // The mark decides; what does not decode in its encoding becomes U+FFFD.
            QStringDecoder decoder(mark.encoding, kFlags);
            return decoder.decode(bytes.sliced(mark.bytes.size()));
        }
    }
    if (std::optional<QString> text = strictUtf8(bytes))
        return *text;
    return text::CodepageDecoder().decode(bytes, 1252);
}

QString readTextFile(const QString &path, Status *status)
{
    const QByteArray bytes = readFileBytes(path, status);
    if (*status != Status::Read)
        return QString();
    try {
        return decodeText(bytes);
    } catch (const std::bad_alloc &) {
        *status = Status::TooLarge;
        return QString();
    }
}

}  // namespace ImportTextReading
