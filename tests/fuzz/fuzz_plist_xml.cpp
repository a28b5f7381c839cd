// The XML property-list reader on arbitrary bytes. Whatever it accepts must write
// out, read back and write out again to the very same text, in both forms; what
// we write reads back with nothing replaced and no keys merged. Read with the
// strings of a key held as UTF-8, it writes the same text.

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
    for (const char *key : {"TextString", "a"}) {
        const auto held = plist::readXml(bytes, nullptr, nullptr, plist::ReadOptions{QString::fromLatin1(key)});
        if (!held || plist::writeXml(*held) != once)
            std::abort();
    }
    return 0;
}
