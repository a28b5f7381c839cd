#pragma once

// The 8-bit character sets RTF text may be written in.

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <unordered_map>

class QStringDecoder;

namespace text {

// The Windows code page of an RTF \fcharset value; 0 when it follows the document's \ansicpg.
int codepageForCharset(int charset);

// The Windows-1252 byte of a character, or -1 when it has none.
int windows1252Byte(char16_t c);

// Decodes byte runs in a code page, keeping one decoder per code page.
class CodepageDecoder {
public:
    CodepageDecoder();
    ~CodepageDecoder();
    QString decode(QByteArrayView bytes, int codepage);

private:
    std::unordered_map<int, std::unique_ptr<QStringDecoder>> m_decoders;
};

}  // namespace text
