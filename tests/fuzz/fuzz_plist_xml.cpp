// The XML property-list reader on arbitrary bytes. Whatever it accepts must write
// out, read back and write out again to the very same text, in both forms; what
// we write reads back with nothing replaced and no keys merged.

#include "plist/PropertyList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto value = plist::readXml(bytes);
    if (!value)
        return 0;
    const QByteArray once = plist::writeXml(*value);
    if (once.isEmpty())
        std::abort();
    plist::ReadNotes notes;
    const auto again = plist::readXml(once, nullptr, &notes);
    if (!again || plist::writeXml(*again) != once || notes.replacedCharacters || notes.collidingKeys)
        std::abort();
    const auto binary = plist::readBinary(plist::writeBinary(*value));
    if (!binary || plist::writeXml(*binary) != once)
        std::abort();
    return 0;
}
