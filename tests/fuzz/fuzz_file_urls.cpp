// The reading of a file URL into a local path, on arbitrary text (the URLs of
// the defaults, of links in a datafile, of the desktop), each line read as
// UTF-8 and the whole as UTF-16. A path it answers is absolute, without a final
// "/" or a NUL, reads as itself, and comes back from the URL forms this
// application and Qt write for it.

#include "framework/QKFilePathStringCategories.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

namespace {

using QKFilePathStringCategories::pathForFileURL;

bool holdsSupplementaryNoncharacter(const QString &text)
{
    for (const char32_t c : text.toUcs4())
        if (c > 0xFFFF && (c & 0xFFFE) == 0xFFFE)
            return true;
    return false;
}

void check(const QString &url)
{
    const QString path = pathForFileURL(url);
    if (path.isEmpty())
        return;
    if (!path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path.endsWith(QLatin1Char('/'))) ||
        path.contains(QChar(u'\0')))
        std::abort();
    if (pathForFileURL(path) != path)
        std::abort();
    // Only text that UTF-8 holds can be written into a URL and read back.
    if (QString::fromUtf8(path.toUtf8()) != path)
        return;
    const QString stored = QStringLiteral("file://localhost") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) +
                           QLatin1Char('/');
    if (pathForFileURL(stored) != path)
        std::abort();
    // Qt's own form; a path that starts with "//" is another machine's share to it.
    // Qt 6.4 writes a noncharacter beyond the first plane (U+1FFFE, U+FFFFF...)
    // as half a surrogate pair, which is no UTF-8: that form names no path.
    if (!path.startsWith(QLatin1String("//")) && !holdsSupplementaryNoncharacter(path) &&
        pathForFileURL(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)) != path)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &line : bytes.split('\n'))
        check(QString::fromUtf8(line));
    QString utf16(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < utf16.size(); ++i)
        utf16[i] = QChar(char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8)));
    check(utf16);
    return 0;
}
