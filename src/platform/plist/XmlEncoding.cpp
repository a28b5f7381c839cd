#include "XmlEncoding.h"

#include <QStringDecoder>

#include <cstring>
#include <optional>

namespace plist::xml {

namespace {

bool startsWith(const QByteArray &data, const char *bytes, qsizetype n)
{
    return data.size() >= n && std::memcmp(data.constData(), bytes, size_t(n)) == 0;
}

// The encoding that the first bytes show without a declaration: a byte-order
// mark, or "<?" in UTF-16 or UTF-32. Nothing for ASCII-compatible bytes.
std::optional<QStringConverter::Encoding> encodingByShape(const QByteArray &data)
{
    using E = QStringConverter::Encoding;
    if (startsWith(data, "\xFF\xFE\0\0", 4) || startsWith(data, "<\0\0\0", 4))
        return E::Utf32LE;
    if (startsWith(data, "\0\0\xFE\xFF", 4) || startsWith(data, "\0\0\0<", 4))
        return E::Utf32BE;
    if (startsWith(data, "\xFF\xFE", 2) || startsWith(data, "<\0?\0", 4))
        return E::Utf16LE;
    if (startsWith(data, "\xFE\xFF", 2) || startsWith(data, "\0<\0?", 4))
        return E::Utf16BE;
    return std::nullopt;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The name in encoding="..." of an XML declaration at the very start; empty when
// there is none.
QByteArray declaredEncoding(const QByteArray &data)
{
    if (!data.startsWith("<?xml") || data.size() < 6 || !isSpace(data[5]))
        return {};
    const qsizetype end = data.indexOf("?>");
    if (end < 0)
        return {};
    const QByteArray declaration = data.left(end);
    qsizetype at = 5;
    while ((at = declaration.indexOf("encoding", at)) >= 0) {
        qsizetype p = at + 8;
        const bool separated = isSpace(declaration[at - 1]);
        at = p;
        if (!separated)
            continue;
        while (p < declaration.size() && isSpace(declaration[p]))
            ++p;
        if (p >= declaration.size() || declaration[p] != '=')
            continue;
        ++p;
        while (p < declaration.size() && isSpace(declaration[p]))
            ++p;
        if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\''))
            continue;
        const qsizetype close = declaration.indexOf(declaration[p], p + 1);
        if (close < 0)
            return {};
        return declaration.mid(p + 1, close - p - 1);
    }
    return {};
}

QByteArray toUtf8(const QString &text, bool *replaced)
{
    // A lone surrogate has no UTF-8 form and would become U+FFFD.
    if (!text.isValidUtf16())
        *replaced = true;
    return text.toUtf8();
}

}  // namespace

Decoding decodeToUtf8(const QByteArray &data, QByteArray *utf8, bool *replaced, QString *reason)
{
    if (const auto shape = encodingByShape(data)) {
        QStringDecoder decoder(*shape);
        const QString text = decoder.decode(data);
        const qsizetype unit = *shape == QStringConverter::Utf32LE || *shape == QStringConverter::Utf32BE ? 4 : 2;
        if (decoder.hasError() || data.size() % unit != 0)
            *replaced = true;
        *utf8 = toUtf8(text, replaced);
        return Decoding::Converted;
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        return Decoding::AsItStands;
    const QByteArray name = declaredEncoding(data);
    if (name.isEmpty())
        return Decoding::AsItStands;
    const auto known = QStringConverter::encodingForName(name.constData());
    if (known == QStringConverter::Utf8)
        return Decoding::AsItStands;
    // Qt's own names for whatever the machine uses are no file's encoding, and a
    // UTF-16 or UTF-32 document would not have read as ASCII up to here.
    const bool usable = !known || *known == QStringConverter::Latin1;
    QStringDecoder decoder(name.constData());
    if (!usable || !decoder.isValid()) {
        *reason = QStringLiteral("The data is not a property list: it declares the encoding \u201C%1\u201D, which cannot be read.")
                      .arg(QString::fromLatin1(name.left(64)));
        return Decoding::Refused;
    }
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        *replaced = true;
    *utf8 = toUtf8(text, replaced);
    return Decoding::Converted;
}

}  // namespace plist::xml
