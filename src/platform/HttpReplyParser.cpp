/*
 * Turns the bytes of a reply into a status and a body with a state machine: feed() loops over what
 * it was given, and m_phase says whether a line or body data comes next. The line phases go
 * through takeLine(), which keeps an unfinished line in m_line between calls, so the reply may be
 * split anywhere. headEnded() picks how the body is framed, and body bytes pass through
 * appendBody(), which holds the cap. Once complete() or fail() has moved m_state on from NeedMore,
 * feed() and closed() change nothing more.
 */
#include "HttpReplyParser.h"

#include <QList>

#include <algorithm>

namespace {

// A large body is reserved once from its claimed length, but only so far:
// a claim costs little until the bytes come.
constexpr qint64 kMostReserved = qint64(256) << 20;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The first bytes of a status line, as far as they go.
bool mayBeStatusLine(const QByteArray &part)
{
    // Compares only as many bytes as both have: "HTT" may still become a status line, "<ht"
    // cannot.
    const QByteArrayView prefix("HTTP/1.");
    return prefix.startsWith(QByteArrayView(part).first(qMin(part.size(), prefix.size())));
}

// A Content-Length value: digits, or a list of the same digits ("10, 10"); -1 when it is not one.
qint64 contentLengthOf(const QByteArray &value)
{
    qint64 length = -1;
    for (const QByteArray &piece : value.split(',')) {
        const QByteArray digits = piece.trimmed();
        // Eighteen digits fit a qint64, so toLongLong() cannot overflow. One empty piece, as in
        // "10,", spoils the whole value.
        if (digits.isEmpty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), isDigit))
            return -1;
        const qint64 n = digits.toLongLong();
        // "10, 10" passes as 10; "10, 11" is refused, as nothing tells which number frames the
        // body.
        if (length >= 0 && n != length)
            return -1;
        length = n;
    }
    return length;
}

}  // namespace

// Drops the partial line and the body read so far, so takeBody() has nothing to give after a
// failure. Phase Done makes headDone() true here too, even when the head never ended.
HttpReplyParser::State HttpReplyParser::fail(Failure failure, const QString &text)
{
    m_state = State::Failed;
    m_failure = failure;
    m_failureText = text;
    m_phase = Phase::Done;
    m_line.clear();
    m_body.clear();
    return m_state;
}

HttpReplyParser::State HttpReplyParser::complete()
{
    m_state = State::Complete;
    m_phase = Phase::Done;
    m_line.clear();
    return m_state;
}

// The cap is tested before the bytes are stored, so m_line never outgrows maxHeadBytes. A partial
// line is used up whole: "HTTP/1.1 2" returns false, and "00 OK" with its line end then yields
// "HTTP/1.1 200 OK". On a failure the view is not advanced, and it is m_state that ends feed()'s
// loop.
bool HttpReplyParser::takeLine(QByteArrayView &bytes, QByteArray *line)
{
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype taken = end < 0 ? bytes.size() : end + 1;
    m_blockBytes += taken;
    if (m_blockBytes > maxHeadBytes) {
        fail(Failure::NotHttp, QStringLiteral("The answer's header block is larger than %1 bytes.").arg(maxHeadBytes));
        return false;
    }
    m_line.append(bytes.first(taken));
    bytes = bytes.sliced(taken);
    if (end < 0)
        return false;
    *line = std::exchange(m_line, QByteArray());
    // The line feed goes first; the carriage return before it is optional, so a bare line feed
    // also ends a line.
    line->chop(1);
    if (line->endsWith('\r'))
        line->chop(1);
    return true;
}

HttpReplyParser::State HttpReplyParser::headLine(const QByteArray &line)
{
    if (!m_statusSeen) {
        // "HTTP/1.x NNN" and then the end or a space and the reason.
        const bool ok = line.size() >= 12 && line.startsWith("HTTP/1.") && isDigit(line.at(7)) && line.at(8) == ' ' &&
                        line.at(9) >= '1' && line.at(9) <= '9' && isDigit(line.at(10)) && isDigit(line.at(11)) &&
                        (line.size() == 12 || line.at(12) == ' ');
        if (!ok)
            return fail(Failure::NotHttp, QStringLiteral("The answer is not HTTP."));
        m_status = line.mid(9, 3).toInt();
        m_statusSeen = true;
        return m_state;
    }
    if (line.isEmpty())
        return headEnded();
    if (line.startsWith(' ') || line.startsWith('\t')) {
        // A folded line only adds to a header this reader does not need.
        if (m_lastHeaderFrames)
            return fail(Failure::NotHttp, QStringLiteral("The answer's length is folded over lines."));
        return m_state;
    }
    // No colon gives -1 and a leading colon 0; both leave the name empty and fail.
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = colon > 0 ? line.left(colon).trimmed() : QByteArray();
    if (name.isEmpty())
        return fail(Failure::NotHttp, QStringLiteral("A header line of the answer has no name."));
    const QByteArray value = line.mid(colon + 1).trimmed();
    m_lastHeaderFrames = false;
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        m_lastHeaderFrames = true;
        const qint64 length = contentLengthOf(value);
        // A second Content-Length line is accepted only when it repeats the first; -1 means none
        // came yet.
        if (length < 0 || (m_contentLength >= 0 && length != m_contentLength))
            return fail(Failure::NotHttp, QStringLiteral("The answer's length is not a number."));
        m_contentLength = length;
    } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
        m_lastHeaderFrames = true;
        // The flags carry over from one Transfer-Encoding line to the next, so the last coding of
        // all decides: "gzip, chunked" is read by chunks, "chunked, gzip" to the close.
        for (const QByteArray &piece : value.split(',')) {
            const QByteArray coding = piece.trimmed();
            if (coding.isEmpty())
                continue;
            m_transferCoded = true;
            m_lastCodingChunked = coding.compare("chunked", Qt::CaseInsensitive) == 0;
        }
    }
    return m_state;
}

HttpReplyParser::State HttpReplyParser::headEnded()
{
    if (m_status < 200 && m_status != 101) {
        // An interim reply ("100 Continue"): the real one follows.
        m_statusSeen = false;
        m_status = 0;
        // A length left over from the interim head would clash with the final reply's own in
        // headLine().
        m_contentLength = -1;
        m_transferCoded = m_lastCodingChunked = m_lastHeaderFrames = false;
        m_blockBytes = 0;
        return m_state;
    }
    m_blockBytes = 0;
    // These have no body whatever their headers say: a 304 with a Content-Length of 500 would
    // otherwise wait for bytes that do not come.
    if (m_status == 101 || m_status == 204 || m_status == 304)
        return complete();
    if (m_transferCoded) {
        m_phase = m_lastCodingChunked ? Phase::ChunkSize : Phase::ToClose;
        return m_state;
    }
    if (m_contentLength < 0) {
        m_phase = Phase::ToClose;
        return m_state;
    }
    if (m_contentLength > m_maxBody)
        return fail(Failure::TooLarge, QStringLiteral("The answer is larger than %1 bytes.").arg(m_maxBody));
    // Must end here: feed() runs the Length phase only while it has bytes, so an empty body would
    // wait for one that need not come.
    if (m_contentLength == 0)
        return complete();
    m_body.reserve(qsizetype(qMin(m_contentLength, kMostReserved)));
    m_left = m_contentLength;
    m_phase = Phase::Length;
    return m_state;
}

HttpReplyParser::State HttpReplyParser::chunkSizeLine(const QByteArray &line)
{
    // Whatever follows a semicolon is ignored: "1a;x=1" is a chunk of 26 bytes.
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isHexDigit))
        return fail(Failure::NotHttp, QStringLiteral("A chunk of the answer has no size."));
    qsizetype leadingZeros = 0;
    while (leadingZeros + 1 < digits.size() && digits.at(leadingZeros) == '0')
        ++leadingZeros;
    // Fifteen hex digits are 60 bits and fit a qint64. Leading zeros do not count, so a padded
    // size is not taken for a huge one.
    if (digits.size() - leadingZeros > 15)
        return fail(Failure::TooLarge, QStringLiteral("The answer is larger than %1 bytes.").arg(m_maxBody));
    const qint64 size = digits.toLongLong(nullptr, 16);
    // Starts the count anew, so the head cap holds for a single size line and not for the sum of
    // them over a long body.
    m_blockBytes = 0;
    if (size == 0) {
        m_phase = Phase::Trailers;
        return m_state;
    }
    // Subtracting avoids a sum that could overflow. With a cap of 100 and 60 bytes kept, size "28"
    // (40 bytes) passes and "29" (41) fails.
    if (size > m_maxBody - m_body.size())
        return fail(Failure::TooLarge, QStringLiteral("The answer is larger than %1 bytes.").arg(m_maxBody));
    m_left = size;
    m_phase = Phase::ChunkData;
    return m_state;
}

bool HttpReplyParser::appendBody(QByteArrayView bytes)
{
    if (bytes.size() > m_maxBody - m_body.size()) {
        fail(Failure::TooLarge, QStringLiteral("The answer is larger than %1 bytes.").arg(m_maxBody));
        return false;
    }
    m_body.append(bytes);
    return true;
}

HttpReplyParser::State HttpReplyParser::feed(QByteArrayView bytes)
{
    // Each pass uses up at least one byte or changes m_state, so the loop ends.
    while (!bytes.isEmpty() && m_state == State::NeedMore) {
        QByteArray line;
        switch (m_phase) {
        case Phase::Head:
            // takeLine() also returns false when it has failed itself; the test of m_state below
            // keeps that failure from being replaced.
            if (takeLine(bytes, &line))
                headLine(line);
            else if (m_state == State::NeedMore && !m_statusSeen && !mayBeStatusLine(m_line))
                // Known by its first bytes, so a page or a stream of noise is not waited on.
                return fail(Failure::NotHttp, QStringLiteral("The answer is not HTTP."));
            break;
        case Phase::ChunkSize:
            if (takeLine(bytes, &line))
                chunkSizeLine(line);
            break;
        // The line end after a chunk's data is read as a line of its own. With size 5, "hello"
        // leaves an empty line and the next size follows; "hello!" leaves "!" and fails.
        case Phase::ChunkDataEnd:
            if (takeLine(bytes, &line)) {
                if (!line.isEmpty())
                    return fail(Failure::NotHttp, QStringLiteral("A chunk of the answer is longer than its size."));
                m_blockBytes = 0;
                m_phase = Phase::ChunkSize;
            }
            break;
        // Trailer lines are dropped. Their count is not reset in between, so together they share
        // one cap.
        case Phase::Trailers:
            if (takeLine(bytes, &line) && line.isEmpty())
                complete();
            break;
        case Phase::Length:
        case Phase::ChunkData: {
            const qsizetype n = qsizetype(qMin<qint64>(m_left, bytes.size()));
            if (!appendBody(bytes.first(n)))
                return m_state;
            bytes = bytes.sliced(n);
            m_left -= n;
            if (m_left == 0) {
                if (m_phase == Phase::Length)
                    return complete();
                m_phase = Phase::ChunkDataEnd;
            }
            break;
        }
        // Only closed() can complete this body; until then feed() answers NeedMore unless the cap
        // is passed.
        case Phase::ToClose:
            appendBody(bytes);
            bytes = QByteArrayView();
            break;
        case Phase::Done:
            return m_state;
        }
    }
    return m_state;
}

// A close inside the head, a counted body or the chunked phases is a failure: after 80 of 100
// bytes it is CutShort, and the 80 are dropped.
HttpReplyParser::State HttpReplyParser::closed()
{
    if (m_state != State::NeedMore)
        return m_state;
    if (m_phase == Phase::ToClose)
        return complete();
    return fail(Failure::CutShort, QStringLiteral("The connection closed before the whole answer came."));
}
