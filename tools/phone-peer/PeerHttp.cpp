/*
 * Turns raw bytes into checked requests, form files and file names, without touching sockets or
 * disk. HttpRequestReader is a small state machine: feed() buffers up to the blank line, has
 * parseHead() fill in the request and the body length, then counts body bytes until it is Complete
 * or Failed, and neither of those states is left again. The free functions work on what it yields:
 * multipartBoundary() gives the delimiter for the form search, and nameFromTarget() decodes a name
 * that still has to pass isBareFileName() before it can serve as a path.
 */
#include "PeerHttp.h"

#include <QUrl>

namespace peer {

// A header sent with an empty value looks the same as a missing one.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

// What was already parsed into m_request stays, so a failure after the request line still has a
// method and target to log.
HttpRequestReader::State HttpRequestReader::fail(int status, const QString &text)
{
    m_state = State::Failed;
    m_failureStatus = status;
    m_failureText = text;
    m_buffer.clear();
    return m_state;
}

// Returns NeedMore on success even when there is no body; feed() decides on Complete once it has
// counted the bytes.
HttpRequestReader::State HttpRequestReader::parseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    QByteArray requestLine = lines.value(0);
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    // Exactly three parts are needed, so a request line with two spaces in a row splits into four
    // and is refused.
    if (parts.size() != 3 || parts.at(0).isEmpty() || parts.at(1).isEmpty() || !parts.at(2).startsWith("HTTP/1."))
        return fail(400, QStringLiteral("bad request line"));
    for (char c : parts.at(0)) {
        if (c < 'A' || c > 'Z')
            return fail(400, QStringLiteral("bad method"));
    }
    m_request.method = parts.at(0);
    m_request.target = parts.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // Covers a missing colon (-1) and an empty name (0). Only the first colon splits, so
        // "Host: a:80" gives "Host" and "a:80".
        if (colon <= 0)
            return fail(400, QStringLiteral("bad header line"));
        m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // The end of a body is found by Content-Length alone, so a body framed another way is refused
    // up front.
    if (!m_request.header("Transfer-Encoding").isEmpty())
        return fail(501, QStringLiteral("chunked bodies are not read"));
    const QByteArray length = m_request.header("Content-Length");
    if (!length.isEmpty()) {
        bool ok = false;
        m_contentLength = length.toLongLong(&ok);
        if (!ok || m_contentLength < 0)
            return fail(400, QStringLiteral("bad Content-Length"));
        if (m_contentLength > m_maxBody)
            return fail(413, QStringLiteral("body too large"));
    }
    m_headDone = true;
    return State::NeedMore;
}

HttpRequestReader::State HttpRequestReader::feed(const QByteArray &bytes)
{
    // Cleared on every call, so a piece is not handed on twice; callers must use freshBody()
    // before they feed again.
    m_fresh.clear();
    if (m_state != State::NeedMore)
        return m_state;
    if (!m_headDone) {
        m_buffer.append(bytes);
        // The whole buffer is searched, because the blank line can be split between two pieces.
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > maxHeadBytes)
                return fail(431, QStringLiteral("head too large"));
            return State::NeedMore;
        }
        // The blank line can arrive in the very piece that takes the head over the cap, so the
        // size is checked here too.
        if (end > maxHeadBytes)
            return fail(431, QStringLiteral("head too large"));
        if (parseHead(m_buffer.left(end)) == State::Failed)
            return m_state;
        const QByteArray rest = m_buffer.mid(end + 4);
        m_buffer.clear();
        // Bytes past the declared length are dropped: with Content-Length 5 and 8 bytes after the
        // head, 5 are kept. The reservation below stops at 256 MiB, so a large declared length
        // does not claim more memory by itself.
        m_fresh = rest.left(qsizetype(m_contentLength));
        // A large body is not copied as it grows.
        if (m_keepBody)
            m_request.body.reserve(qsizetype(qMin<qint64>(m_contentLength, qint64(256) << 20)));
    } else {
        // Whole, an arriving piece is shared, not copied.
        m_fresh = bytes.left(qsizetype(m_contentLength - m_bodyReceived));
    }
    m_bodyReceived += m_fresh.size();
    if (m_keepBody)
        m_request.body.append(m_fresh);
    // With a length of 10, pieces of 4 and 6 bytes give NeedMore, then Complete. Without a
    // Content-Length the count is 0 and the request is complete as soon as its head is.
    if (m_bodyReceived >= m_contentLength)
        m_state = State::Complete;
    return m_state;
}

QByteArray multipartBoundary(const QByteArray &contentType)
{
    const QList<QByteArray> pieces = contentType.split(';');
    if (pieces.isEmpty() || pieces.first().trimmed().toLower() != "multipart/form-data")
        return QByteArray();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces.at(i).trimmed();
        // The name is matched in lower case, but the value is cut from the original piece because
        // the case of a boundary matters.
        if (piece.toLower().startsWith("boundary=")) {
            QByteArray b = piece.mid(9);
            if (b.size() >= 2 && b.startsWith('"') && b.endsWith('"'))
                b = b.mid(1, b.size() - 2);
            return b;
        }
    }
    return QByteArray();
}

namespace {

QString fileNameOf(const QByteArray &disposition)
{
    const QByteArray key = "filename=\"";
    const qsizetype at = disposition.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype start = at + key.size();
    const qsizetype end = disposition.indexOf('"', start);
    if (end < 0)
        return QString();
    return QString::fromUtf8(disposition.mid(start, end - start));
}

}  // namespace

bool isFilePartHead(QByteArrayView head, QString *fileName)
{
    bool octets = false;
    QString name;
    // Only the part's head is copied out of a large body.
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        const QByteArray lower = line.toLower();
        if (lower.startsWith("content-type:") && lower.mid(13).trimmed() == "application/octet-stream")
            octets = true;
        else if (lower.startsWith("content-disposition:"))
            name = fileNameOf(line);
    }
    // Written only for a file part, so other parts leave the caller's value alone. The name waits
    // until all lines are read because the two headers can come in either order.
    if (octets)
        *fileName = name;
    return octets;
}

namespace {

// Where the file of the form is in body: its name, first byte and size.
bool findUploadedFile(const QByteArray &body, const QByteArray &boundary, QString *fileName, qsizetype *start,
                      qsizetype *size)
{
    if (boundary.isEmpty())
        return false;
    // For boundary B and the body "--B\r\nH\r\n\r\nabc\r\n--B--", partStart is 5, next 13 and
    // headEnd 6; were H a file part's head, start would be 10 and size 13 - 6 - 4 = 3.
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        qsizetype partStart = at + delimiter.size();
        if (body.mid(partStart, 2) == "--")
            return false;  // the closing delimiter
        if (body.mid(partStart, 2) == "\r\n")
            partStart += 2;
        // A delimiter line is the boundary followed by a line end, or by "--" for the last.
        qsizetype next = body.indexOf("\r\n" + delimiter, partStart);
        // File bytes may hold the delimiter followed by something else, such as "\r\n--Bx"; that
        // is data, and the search goes on behind it.
        while (next >= 0) {
            const QByteArray after = body.mid(next + 2 + delimiter.size(), 2);
            if (after == "\r\n" || after == "--")
                break;
            next = body.indexOf("\r\n" + delimiter, next + 1);
        }
        if (next < 0)
            return false;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", partStart);
        // The blank line must come before the next delimiter, or it belongs to a later part. An
        // empty file has headEnd + 4 equal to next.
        if (headEnd >= 0 && headEnd + 4 <= next &&
            isFilePartHead(QByteArrayView(body).sliced(partStart, headEnd - partStart), fileName)) {
            *start = headEnd + 4;
            *size = next - headEnd - 4;
            return true;
        }
        at = next + 2;
    }
    return false;
}

}  // namespace

bool readUploadedFile(const QByteArray &body, const QByteArray &boundary, UploadedFile *file)
{
    qsizetype start = 0;
    qsizetype size = 0;
    if (!findUploadedFile(body, boundary, &file->fileName, &start, &size))
        return false;
    file->bytes = body.mid(start, size);
    return true;
}

QString nameFromTarget(const QByteArray &target)
{
    QByteArray path = target;
    // The query is cut before decoding, so an encoded "%3F" stays in the name: "/a%20b%3F.nv3?x=1"
    // gives "a b?.nv3".
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == '/')
        ++start;
    const QByteArray decoded = QByteArray::fromPercentEncoding(path.mid(start));
    const QString name = QString::fromUtf8(decoded);
    // Invalid UTF-8 decodes to replacement characters, which encode back to different bytes.
    if (name.toUtf8() != decoded)
        return QString();  // not UTF-8
    return name;
}

bool isBareFileName(const QString &name)
{
    // The length is counted in bytes, not characters: 128 two-byte letters make 256 and are
    // refused.
    if (name.isEmpty() || name.toUtf8().size() > 255 || name.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

}  // namespace peer
