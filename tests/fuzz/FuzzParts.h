#pragma once

// An input made of parts, for the targets whose input is more than one piece
// (a folder's files, the forms of one copy on the clipboard). Each part is
//
//   HEADER "\n" SIZE "\n" BYTES
//
// a header line, the number of its bytes in decimal, and that many bytes. The
// first part that does not follow that form ends the input; those before it
// are kept.

#include <QByteArray>

#include <vector>

namespace fuzz {

struct Part {
    QByteArray header;
    QByteArray bytes;
};

inline std::vector<Part> partsOf(const QByteArray &input, size_t most = 64)
{
    std::vector<Part> parts;
    qsizetype at = 0;
    while (parts.size() < most) {
        const qsizetype headerEnd = input.indexOf('\n', at);
        const qsizetype sizeEnd = headerEnd < 0 ? -1 : input.indexOf('\n', headerEnd + 1);
        if (sizeEnd < 0)
            break;
        bool ok = false;
        const qsizetype size = input.mid(headerEnd + 1, sizeEnd - headerEnd - 1).toLongLong(&ok);
        if (!ok || size < 0 || size > input.size() - sizeEnd - 1)
            break;
        parts.push_back({input.mid(at, headerEnd - at), input.mid(sizeEnd + 1, size)});
        at = sizeEnd + 1 + size;
    }
    return parts;
}

}  // namespace fuzz
