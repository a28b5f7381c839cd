#pragma once

// Windows-1252, which reads every byte: header-only, so that the readers above
// the text layer decode it without linking the layer (and its widgets).

#include <QByteArrayView>
#include <QString>

namespace text {

// Windows-1252 from 0x80 to 0x9F; the rest of the upper half is Latin-1.
inline constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

inline QString decodeWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *d++ = QChar(u >= 0x80 && u < 0xa0 ? kWindows1252High[u - 0x80] : char16_t(u));
    }
    return out;
}

}  // namespace text
