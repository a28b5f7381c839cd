#pragma once

// What the peer reads from the network: HTTP/1.1 requests (read as bytes
// arrive, with caps on the head and the body), the multipart form of an upload,
// and datafile names, which are taken only as bare file names.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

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

    // keepBody false: the body is not kept in the request, only handed on by freshBody().
    explicit HttpRequestReader(qint64 maxBodyBytes = qint64(1) << 30, bool keepBody = true)
        : m_maxBody(maxBodyBytes), m_keepBody(keepBody)
    {
    }

    // Takes the next bytes of the connection.
    State feed(const QByteArray &bytes);
    // Whether the request's head is read (its method, target and headers are known).
    bool headRead() const { return m_headDone; }
    State state() const { return m_state; }
    // For Failed: the status to answer (400, 413, 501) and why.
    int failureStatus() const { return m_failureStatus; }
    QString failureText() const { return m_failureText; }
    const HttpRequest &request() const { return m_request; }
    // The body's bytes the last feed brought.
    const QByteArray &freshBody() const { return m_fresh; }
    // Bytes of the body received so far (a request cut off mid-body).
    qint64 bodyBytesReceived() const { return m_bodyReceived; }

private:
    State fail(int status, const QString &text);
    State parseHead(const QByteArray &head);

    qint64 m_maxBody;
    bool m_keepBody;
    qint64 m_bodyReceived = 0;
    QByteArray m_fresh;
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
// The head of a form's part (before its blank line) names a file: it says
// "Content-Type: application/octet-stream"; *fileName is then the file name of
// its Content-Disposition.
bool isFilePartHead(QByteArrayView head, QString *fileName);

// The name a request target names: the leading slashes dropped, the rest
// percent-decoded as UTF-8. Empty when it does not decode.
QString nameFromTarget(const QByteArray &target);
// A bare file name: not empty, at most 255 bytes in UTF-8, no "/", "\\", NUL or
// other control character, not "." or "..", no leading dot.
bool isBareFileName(const QString &name);

}  // namespace peer
