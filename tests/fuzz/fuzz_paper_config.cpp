// The system's paper configuration (/etc/papersize, the file PAPERCONF names, or
// PAPERSIZE): any bytes. The name it gives is one trimmed line, neither blank
// nor a comment, found in the text; a name that stands for a paper gives a
// sheet of positive size, in either letter case.

#include "platform/SystemPaper.h"

#include <QSizeF>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = SystemPaper::nameInConfig(text);
    if (name.contains(QLatin1Char('\n')) || name != name.trimmed() || name.startsWith(QLatin1Char('#')))
        std::abort();
    if (!name.isEmpty() && !QString::fromUtf8(text).contains(name))
        std::abort();
    const std::optional<QPageSize> paper = SystemPaper::fromName(name);
    if (paper) {
        const QSizeF points = paper->size(QPageSize::Point);
        if (!(points.width() > 0 && points.height() > 0))
            std::abort();
        if (SystemPaper::fromName(name.toUpper()) != paper)
            std::abort();
    }
    return 0;
}
