// The reader of decimal field values on arbitrary text (UTF-8; a first byte
// below 0x80 chooses money or plain and the separator). Whatever it reads
// writes out as a total that reads back to the same number; adding a number
// and its negative gives zero; addition is the same in either order.

#include "formats/DecimalTotal.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool money = data[0] & 1;
    const QString separator = (data[0] & 2) ? QStringLiteral(",") : QStringLiteral(".");
    const int digits = money ? DecimalTotal::moneyFractionDigits : DecimalTotal::plainFractionDigits;
    const QString all = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype half = all.size() / 2;
    const QString first = all.left(half), second = all.mid(half);

    const DecimalTotal a = DecimalTotal::read(first, separator, digits);
    const DecimalTotal b = DecimalTotal::read(second, separator, digits);
    const QString written = a.text(separator, money);
    if (DecimalTotal::read(written, separator, digits).text(separator, money) != written)
        std::abort();

    DecimalTotal ab = a;
    ab.add(b);
    DecimalTotal ba = b;
    ba.add(a);
    if (ab.text(separator, money) != ba.text(separator, money))
        std::abort();

    DecimalTotal zero = a;
    zero.add(DecimalTotal::read(a.isNegative() ? written.mid(1) : QStringLiteral("-") + written, separator, digits));
    if (!zero.isZero() || zero.isNegative())
        std::abort();
    return 0;
}
