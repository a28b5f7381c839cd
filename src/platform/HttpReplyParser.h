#pragma once

// Reads one HTTP/1.x reply as its bytes arrive, with no socket of its own: the
// status line, the header block (capped), and a body framed by Content-Length,
// by the chunked transfer coding or by the close of the connection. Interim
// 1xx replies are passed over. The body is capped: bytes past the cap are
// never kept.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <utility>

class HttpReplyParser {
public:
    enum class State { NeedMore, Complete, Failed };
    enum class Failure {
        None,
        NotHttp,    // not an HTTP reply, or one framed so that it cannot be read
        TooLarge,   // a body past the cap
        CutShort,   // the connection closed before the whole reply
    };

    // The status line and headers together; also each chunk-size line and the trailers.
    static constexpr qsizetype maxHeadBytes = 64 * 1024;

    explicit HttpReplyParser(qint64 maxBodyBytes) : m_maxBody(maxBodyBytes) {}

    // Takes the next bytes of the connection; bytes after a complete reply are ignored.
    State feed(QByteArrayView bytes);
    // The connection closed: a body that runs to the close is complete, anything else cut short fails.
    State closed();

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    // What went wrong, in a sentence (for a failure).
    QString failureText() const { return m_failureText; }
    // The final reply's status line and headers are in.
    bool headDone() const { return m_phase != Phase::Head; }
    int status() const { return m_status; }
    qint64 bodySize() const { return m_body.size(); }
    // The body moved out (once complete).
    QByteArray takeBody() { return std::exchange(m_body, QByteArray()); }

private:
    enum class Phase { Head, Length, ToClose, ChunkSize, ChunkData, ChunkDataEnd, Trailers, Done };

    State fail(Failure failure, const QString &text);
    State complete();
    // Takes one line of a head-like block from the bytes (its end kept for the next feed);
    // false when the line is not all in yet.
    bool takeLine(QByteArrayView &bytes, QByteArray *line);
    State headLine(const QByteArray &line);
    State headEnded();
    State chunkSizeLine(const QByteArray &line);
    bool appendBody(QByteArrayView bytes);

    qint64 m_maxBody;
    State m_state = State::NeedMore;
    Failure m_failure = Failure::None;
    QString m_failureText;
    Phase m_phase = Phase::Head;
    QByteArray m_line;          // a line not yet complete
    qsizetype m_blockBytes = 0; // of the head or trailer block so far
    bool m_statusSeen = false;
    int m_status = 0;
    qint64 m_contentLength = -1;
    bool m_transferCoded = false;     // a Transfer-Encoding came: it frames the body, not the length
    bool m_lastCodingChunked = false; // else the body runs to the close
    bool m_lastHeaderFrames = false;  // the last header line framed the body (a folded line may not extend it)
    qint64 m_left = 0;              // of the body by length, or of the chunk
    QByteArray m_body;
};
