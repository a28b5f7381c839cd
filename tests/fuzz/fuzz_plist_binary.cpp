// The binary property-list reader and the keyed-archive decoder on arbitrary bytes.
// Whatever the reader accepts must write out and read back to the same bytes.

#include "plist/KeyedArchive.h"
#include "plist/PropertyList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    plist::decodeKeyedArchive(bytes);
    plist::unarchiveColor(bytes);
    const auto value = plist::readBinary(bytes);
    if (!value)
        return 0;
    const QByteArray once = plist::writeBinary(*value);
    if (once.isEmpty())
        std::abort();
    const auto again = plist::readBinary(once);
    if (!again || plist::writeBinary(*again) != once)
        std::abort();
    const QByteArray xml = plist::writeXml(*value);
    if (xml.isEmpty() || !plist::readXml(xml))
        std::abort();
    return 0;
}
