#pragma once

// One HTTP exchange with a server on the local network, run on the event loop:
// the caller's window keeps working (and shows its progress sheet) while it
// runs, and the completion comes back on the main thread. It speaks HTTP/1.1
// over a socket of its own, one exchange per connection, with no proxy and no
// cookies; a large body goes out as it is, never copied or joined.
//
// What counts: a reply that arrived, whatever its status code, or a transport
// failure. Redirects are never followed, the reply is read only up to a cap
// (larger ones are a failure, and the bytes are not kept), and three clocks end
// a silent or dripping server: no answer while connecting, no bytes for a
// while, and an overall deadline.

#include "HttpReplyParser.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QSocketNotifier;
class QTcpSocket;
class QTimer;

struct HttpTimeouts {
    int connectMs = 15000;         // until the server takes the request (sends back or reads bytes)
    int idleMs = 60000;            // without a byte either way
    int deadlineMs = 10 * 60000;   // the whole exchange
};

struct HttpRequestSpec {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Sent after body, in order and never joined (a large body in a few parts
    // costs no copy); Content-Length counts them all.
    QList<QByteArray> bodyPieces;
    qint64 maxReplyBytes = qint64(1) << 30;
    HttpTimeouts timeouts = HttpTimeouts();
};

struct HttpResult {
    bool arrived = false;  // a reply came without a transport failure
    int status = 0;        // its HTTP status (0 when none)
    QByteArray body;       // the reply's bytes (only when it arrived)
    // For a failure: the error's number, what happened, and why in a few words.
    qint64 errorCode = 0;
    QString description;
    QString reason;
    bool cancelled = false;    // the failure is cancel()'s
    qint64 bytesReceived = 0;  // of the reply, whether or not it arrived whole
};

class HttpExchange : public QObject {
    Q_OBJECT
public:
    // Failures are numbered as QNetworkReply::NetworkError numbers them (1 refused,
    // 2 closed, 3 host not found, 99 another network fault, 301 not an http
    // address, 399 not HTTP); beside them, our clocks' and our cap's.
    static constexpr qint64 TimedOut = 4;       // as the network layer numbers a time-out
    static constexpr qint64 Cancelled = 5;      // and a cancel
    static constexpr qint64 ReplyTooLarge = 299;

    // Starts the exchange; done runs once, on the main thread, unless the exchange
    // is aborted first or context is gone. The exchange deletes itself afterwards.
    static HttpExchange *start(const HttpRequestSpec &spec, QObject *context,
                               std::function<void(const HttpResult &)> done);
    // Ends it without calling done.
    void abort();
    // Ends it at once, the connection closed; done runs before this returns,
    // with a failure marked cancelled.
    void cancel();

    // The clocks new requests start with (tests shorten them).
    static HttpTimeouts defaultTimeouts();
    static void setDefaultTimeouts(const HttpTimeouts &timeouts);
    // The exchanges under way.
    static int runningCount();

private:
    HttpExchange(const HttpRequestSpec &spec, QObject *context, std::function<void(const HttpResult &)> done);
    ~HttpExchange() override;
    void begin();
    void sendRequest();
    // The request goes out from our own buffers, not through the socket's: the
    // socket closes itself on a failed write, and with it the reply a server
    // sent before it closed (one that refuses an upload early).
    void sendSome();
    void stopSending();
    void readSome();
    // Delivers once the reply is read or cannot be.
    void settle();
    void socketFailed();
    void fail(qint64 code, const QString &description, const QString &reason);
    void deliver(const HttpResult &result);

    HttpRequestSpec m_spec;
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    std::function<void(const HttpResult &)> m_done;
    QTcpSocket *m_socket = nullptr;
    int m_descriptor = -1;  // ours, for the same connection, while the request goes out
    QSocketNotifier *m_writeNotifier = nullptr;
    QList<QByteArray> m_outgoing;  // the head, the body and its pieces, each let go of once sent
    qsizetype m_outIndex = 0;
    qsizetype m_outOffset = 0;
    HttpReplyParser m_parser;
    qint64 m_bytesReceived = 0;
    QTimer *m_connectTimer = nullptr;
    QTimer *m_idleTimer = nullptr;
    QTimer *m_deadlineTimer = nullptr;
    bool m_delivered = false;
};
