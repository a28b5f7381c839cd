/*
 * Decodes percent escapes and completes short web addresses. Decoding goes through UTF-8 bytes and
 * gives a null string on failure. Completion splits the text into scheme, host and path, fills in
 * what is missing and joins them again.
 */
#include "QKInternetStringCategories.h"

#include <QByteArray>
#include <QStringDecoder>

namespace QKInternetStringCategories {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

QString stringByReplacingPercentEscapes(const QString &string)
{
    // An escape stands for one byte, not one character: "%C3%A9" is two bytes that together form a
    // single letter, so text is decoded after all bytes are gathered.
    const QByteArray encoded = string.toUtf8();
    QByteArray decoded;
    decoded.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c != '%') {
            decoded.append(c);
            continue;
        }
        // Two digits must follow: "%4" fails, while "%41" gives 4 * 16 + 1 = 65, an "A".
        if (i + 2 >= encoded.size())
            return QString();
        const int high = hexValue(encoded.at(i + 1));
        const int low = hexValue(encoded.at(i + 2));
        if (high < 0 || low < 0)
            return QString();
        decoded.append(char(high * 16 + low));
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = toUtf16.decode(decoded);
    if (toUtf16.hasError())
        return QString();
    // Null is kept for failure, so a null decoding result is replaced by a string that is not
    // null.
    if (result.isNull())
        result = QString(QLatin1String(""));
    return result;
}

QString stringByCleaningURL(const QString &string)
{
    return stringByCleaningURLWithDefaultScheme(string, QString());
}

QString stringByCleaningURLWithDefaultScheme(const QString &string, const QString &defaultScheme)
{
    if (string.isEmpty())
        return string;
    const QString separator = QStringLiteral("://");
    QString scheme;
    QString rest;
    const qsizetype schemeEnd = string.indexOf(separator);
    if (schemeEnd >= 0) {
        // The scheme keeps its "://", so a default scheme must be passed with it as well.
        scheme = string.left(schemeEnd + separator.size());
        rest = string.mid(schemeEnd + separator.size());
    } else {
        scheme = defaultScheme;
        rest = string;
    }
    QString host;
    QString path;
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    // "word/x" splits into the host "word" and the path "/x", which keeps its slash.
    if (slash >= 0) {
        host = rest.left(slash);
        path = rest.mid(slash);
    } else {
        host = rest;
        path = QStringLiteral("/");
    }
    // A host with a dot is taken as complete.
    if (!host.contains(QLatin1Char('.')) && scheme != QLatin1String("file://"))
        host = QStringLiteral("www.%1.com").arg(host);
    // Filled in only now, after the file test above has seen the given or default scheme.
    if (scheme.isEmpty())
        scheme = QStringLiteral("http://");
    return scheme + host + path;
}

}  // namespace QKInternetStringCategories
