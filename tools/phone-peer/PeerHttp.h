#pragma once

// What the peer reads from the network: HTTP/1.1 requests (read as bytes
// arrive, with caps on the head and the body), the multipart form of an upload,
// and datafile names, which are taken only as bare file names.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <utility>

namespace peer {

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent, still percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;  // the first of that name (any case), else empty
};

class HttpRequestReader {
public:
    enum class State { NeedMore, Complete, Failed };

    static constexpr qsizetype maxHeadBytes = 16 * 1024;

    explicit HttpRequestReader(qint64 maxBodyBytes = qint64(1) << 30) : m_maxBody(maxBodyBytes) {}

    // Takes the next bytes of the connection.
    State feed(const QByteArray &bytes);
    State state() const { return m_state; }
    // For Failed: the status to answer (400, 413, 501) and why.
    int failureStatus() const { return m_failureStatus; }
    QString failureText() const { return m_failureText; }
    const HttpRequest &request() const { return m_request; }
    // The body moved out of the request, which keeps none.
    QByteArray takeBody() { return std::exchange(m_request.body, QByteArray()); }
    // Bytes of the body received so far (a request cut off mid-body).
    qint64 bodyBytesReceived() const { return m_request.body.size(); }

private:
    State fail(int status, const QString &text);
    State parseHead(const QByteArray &head);

    qint64 m_maxBody;
    State m_state = State::NeedMore;
    bool m_headDone = false;
    qint64 m_contentLength = 0;
    QByteArray m_buffer;
    HttpRequest m_request;
    int m_failureStatus = 0;
    QString m_failureText;
};

struct UploadedFile {
    QString fileName;
    QByteArray bytes;
};

// The boundary of a "multipart/form-data; boundary=..." content type; empty for another type.
QByteArray multipartBoundary(const QByteArray &contentType);
// The part of the form whose header block is complete and says
// "Content-Type: application/octet-stream", with the file name of its
// Content-Disposition. False when there is none.
bool readUploadedFile(const QByteArray &body, const QByteArray &boundary, UploadedFile *file);
// The same, the file's bytes taken out of body in place (a large upload is not
// copied); body is left empty when there is a file.
bool takeUploadedFile(QByteArray &&body, const QByteArray &boundary, UploadedFile *file);

// The name a request target names: the leading slashes dropped, the rest
// percent-decoded as UTF-8. Empty when it does not decode.
QString nameFromTarget(const QByteArray &target);
// A bare file name: not empty, at most 255 bytes in UTF-8, no "/", "\\", NUL or
// other control character, not "." or "..", no leading dot.
bool isBareFileName(const QString &name);

}  // namespace peer
