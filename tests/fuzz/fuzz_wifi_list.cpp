// The decoder of the phone's list reply on arbitrary bytes: whatever it
// accepts is a list of dictionaries with string titles, sorted, and the titles
// it lets through as downloadable are bare file names.

#include "formats/PhoneProtocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto list = phone::decodeWiFiList(bytes);
    if (!list)
        return 0;
    QString previous;
    for (const plist::DictionaryPtr &entry : *list) {
        if (!entry || !entry->value(QStringLiteral("title")).isString())
            std::abort();
        const QString title = entry->string(QStringLiteral("title"));
        if (!previous.isNull() && QString::compare(previous, title, Qt::CaseInsensitive) > 0)
            std::abort();
        previous = title;
        if (phone::isDownloadableTitle(title) &&
            (title.contains(QLatin1Char('/')) || title.contains(QChar(0)) || title.startsWith(QLatin1Char('.'))))
            std::abort();
    }
    return 0;
}
