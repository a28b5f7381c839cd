/*
 * Turns the character set numbers of RTF into code pages, and bytes in a code page into text. Code
 * pages are looked up by codec name through QStringDecoder, and whatever has no usable decoder is
 * read as Windows-1252, so decoding yields text for an unknown number too.
 */
#include "RtfCodepages.h"

#include "Windows1252.h"

#include <QStringDecoder>

namespace text {

namespace {

// The switch holds the names that follow no pattern; the rest are built from the number: 1251
// gives "windows-1251", 850 gives "IBM850", 1361 gives "cp1361". A name need not exist as a codec,
// since decode checks that.
QByteArray codecName(int codepage)
{
    switch (codepage) {
    case 10000:
        return "macintosh";
    case 10006:
        return "x-mac-greek";
    case 10007:
        return "x-mac-cyrillic";
    case 10029:
        return "x-mac-centraleurroman";
    case 10081:
        return "x-mac-turkish";
    case 932:
        return "windows-31j";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 20127:
        return "US-ASCII";
    case 28591:
        return "ISO-8859-1";
    case 65001:
        return "UTF-8";
    default:
        break;
    }
    if (codepage == 874 || (codepage >= 1250 && codepage <= 1258))
        return "windows-" + QByteArray::number(codepage);
    if (codepage >= 437 && codepage <= 869)
        return "IBM" + QByteArray::number(codepage);
    return "cp" + QByteArray::number(codepage);
}

}  // namespace

int codepageForCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 83: return 10005;
    case 84: return 10004;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

int windows1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xa0 && c <= 0xff))
        return c;
    // The upper table is searched by character, and the index gives the byte: a hit at 5 is 0x85.
    // Characters U+0080 to U+009F are refused even where the table holds the same code, so they
    // give -1.
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] == c && !(c >= 0x80 && c < 0xa0))
            return 0x80 + i;
    }
    return -1;
}

// Defined here because the header only declares QStringDecoder, and destroying the map needs the
// full type.
CodepageDecoder::CodepageDecoder() = default;
CodepageDecoder::~CodepageDecoder() = default;

QString CodepageDecoder::decode(QByteArrayView bytes, int codepage)
{
    if (codepage == 1252 || codepage <= 0)
        return decodeWindows1252(bytes);
    auto it = m_decoders.find(codepage);
    if (it == m_decoders.end()) {
        // Stateless, because the decoder is reused for unrelated runs: a run that ends inside a
        // multi-byte character must not affect the next one.
        auto d = std::make_unique<QStringDecoder>(codecName(codepage).constData(), QStringConverter::Flag::Stateless);
        // A null entry records that the code page has no codec, so the lookup is not repeated for
        // each run.
        it = m_decoders.emplace(codepage, d->isValid() ? std::move(d) : nullptr).first;
    }
    if (!it->second)
        return decodeWindows1252(bytes);
    return it->second->decode(bytes);
}

}  // namespace text
