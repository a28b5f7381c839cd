/*
 * Carries one HTTP/1.1 request over its own TCP connection and reports the outcome once, through a
 * callback. The constructor starts the timers and queues begin, which connects. sendRequest then
 * lays out the parts, sendSome writes them, readSome feeds what arrives to the parser, and settle
 * turns the parser's state into a result. Results, good or bad, go through deliver, which sets
 * m_delivered; the handlers test that flag first, so later events are ignored. The object is a
 * child of the application and deletes itself after delivery.
 */
#include "HttpExchange.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

HttpTimeouts g_defaultTimeouts;
// Exchanges built and not yet ended. The constructor adds one; deliver takes it off, or the
// destructor when nothing was delivered, with m_delivered keeping it from being taken off twice.
int g_running = 0;

// Relies on QNetworkReply grouping its error codes by hundreds. HostNotFoundError is 3 and gives
// the connection text; ProtocolUnknownError is 301 and gives the HTTP text.
QString reasonFor(qint64 code)
{
    if (code < 100)
        return QStringLiteral("The connection failed.");
    if (code < 200)
        return QStringLiteral("The proxy failed.");
    if (code < 300)
        return QStringLiteral("The content could not be had.");
    if (code < 400)
        return QStringLiteral("The server did not speak HTTP as expected.");
    return QStringLiteral("The server failed.");
}

// Socket errors and reply errors are numbered differently: a refused connection is 0 in the one
// and 1 in the other. Codes are translated here so that reasonFor sorts them into the right group.
qint64 numberFor(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// The path and query as the server is to see them: fully encoded, with
// redundant slashes folded, "/" for none.
QByteArray requestTarget(const QUrl &url)
{
    QUrl copy = url;
    QUrl::FormattingOptions format(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment |
                                   QUrl::FullyEncoded);
    if (copy.path().isEmpty())
        copy.setPath(QStringLiteral("/"));
    else
        format |= QUrl::NormalizePathSegments;
    return copy.toEncoded(format);
}

QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 address needs brackets to keep its colons apart from the port's: "fe80::1" with port
    // 8080 becomes "[fe80::1]:8080". A URL that names no port gets none here.
    if (host.contains(':') && !host.startsWith('['))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// The headers the exchange writes itself; a caller's own of these names is left out.
bool isFramingHeader(const QByteArray &name)
{
    // Compared without regard to case, as HTTP header names are. A caller's Content-Length let
    // through would put two lengths into one request.
    for (const char *own : {"Host", "Content-Length", "Transfer-Encoding", "Connection"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

HttpTimeouts HttpExchange::defaultTimeouts()
{
    return g_defaultTimeouts;
}

void HttpExchange::setDefaultTimeouts(const HttpTimeouts &timeouts)
{
    g_defaultTimeouts = timeouts;
}

int HttpExchange::runningCount()
{
    return g_running;
}

HttpExchange *HttpExchange::start(const HttpRequestSpec &spec, QObject *context,
                                  std::function<void(const HttpResult &)> done)
{
    return new HttpExchange(spec, context, std::move(done));
}

HttpExchange::HttpExchange(const HttpRequestSpec &spec, QObject *context,
                           std::function<void(const HttpResult &)> done)
    : QObject(QCoreApplication::instance()), m_spec(spec), m_context(context), m_hasContext(context != nullptr),
      m_done(std::move(done)), m_parser(spec.maxReplyBytes)
{
    ++g_running;
    auto clock = [this](int ms, qint64 code, const QString &description, const QString &reason) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, code, description, reason] { fail(code, description, reason); });
        // A limit of zero or less becomes 1 ms, so it ends the exchange almost at once rather than
        // switching the limit off.
        timer->start(qMax(1, ms));
        return timer;
    };
    // Runs until the first bytes go out or come in, not merely until the connection stands.
    m_connectTimer = clock(spec.timeouts.connectMs, TimedOut, QStringLiteral("The phone did not take the request in time."),
                           QStringLiteral("No answer while connecting."));
    // Also runs from the start, so it covers connecting too; each send or read that moves bytes
    // starts it over.
    m_idleTimer = clock(spec.timeouts.idleMs, TimedOut, QStringLiteral("The phone stopped answering."),
                        QStringLiteral("No bytes came for too long."));
    // Is never started over, so it bounds the whole exchange even when bytes keep trickling in.
    m_deadlineTimer = clock(spec.timeouts.deadlineMs, TimedOut,
                            QStringLiteral("The phone did not finish its answer in time."),
                            QStringLiteral("The exchange took too long."));
    // Started on the event loop, so that done never runs inside start().
    QTimer::singleShot(0, this, &HttpExchange::begin);
}

HttpExchange::~HttpExchange()
{
    if (!m_delivered)
        --g_running;
    stopSending();
    if (m_socket) {
        // Disconnected before the abort, whose signals would otherwise reach handlers of an object
        // being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void HttpExchange::begin()
{
    // The exchange may have been cancelled between start() and this first turn of the event loop.
    if (m_delivered)
        return;
    const QUrl &url = m_spec.url;
    if (!url.isValid() || url.scheme() != QLatin1String("http")) {
        fail(QNetworkReply::ProtocolUnknownError,
             QStringLiteral("The address %1 is not an http address.").arg(url.toDisplayString()),
             reasonFor(QNetworkReply::ProtocolUnknownError));
        return;
    }
    if (url.host().isEmpty()) {
        fail(QNetworkReply::HostNotFoundError, QStringLiteral("The address %1 names no host.").arg(url.toDisplayString()),
             reasonFor(QNetworkReply::HostNotFoundError));
        return;
    }
    m_socket = new QTcpSocket(this);
    // A phone on the local network is never reached through a proxy.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QAbstractSocket::connected, this, &HttpExchange::sendRequest);
    // Our duplicate descriptor would keep the connection open at the system's side after the
    // socket closed its own, so it is let go as soon as the socket leaves the connected state.
    connect(m_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state != QAbstractSocket::ConnectedState)
            stopSending();
    });
    connect(m_socket, &QIODevice::readyRead, this, &HttpExchange::readSome);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::socketFailed);
    // One close can bring both an error and a disconnect. Both lead to socketFailed, where the
    // flag set by the first result silences the second.
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpExchange::socketFailed);
    m_socket->connectToHost(url.host(), quint16(url.port(80)));
}

void HttpExchange::sendRequest()
{
    if (m_delivered)
        return;
    // The body and the pieces are sent one after the other, so the announced length is the sum of
    // both.
    qint64 length = m_spec.body.size();
    for (const QByteArray &piece : std::as_const(m_spec.bodyPieces))
        length += piece.size();
    QByteArray head = m_spec.method + ' ' + requestTarget(m_spec.url) + " HTTP/1.1\r\nHost: " + hostHeader(m_spec.url) +
                      "\r\n";
    for (const auto &[name, value] : std::as_const(m_spec.headers)) {
        if (!isFramingHeader(name))
            head += name + ": " + value + "\r\n";
    }
    // A GET without a body announces no length, while another method with an empty body says
    // "Content-Length: 0", so the server does not wait for one.
    if (length > 0 || m_spec.method != "GET")
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_outgoing.append(head);
    if (!m_spec.body.isEmpty())
        m_outgoing.append(std::exchange(m_spec.body, QByteArray()));
    // Empty pieces must stay out. sendSome moves past a part only while sent bytes are left to
    // count, so an empty last part would keep m_outIndex from reaching the end and the notifier
    // from being removed.
    for (QByteArray &piece : m_spec.bodyPieces) {
        if (!piece.isEmpty())
            m_outgoing.append(std::exchange(piece, QByteArray()));
    }
    m_spec.bodyPieces.clear();
    // A descriptor of our own for the same connection: the socket's notifiers
    // keep theirs, and ours is never one the socket has closed and the system reused.
    m_descriptor = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (m_descriptor < 0) {
        fail(QNetworkReply::UnknownNetworkError, qt_error_string(errno), reasonFor(QNetworkReply::UnknownNetworkError));
        return;
    }
    // Fires whenever the connection can take more bytes; the direct call below sends the first lot
    // without waiting for it.
    m_writeNotifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &HttpExchange::sendSome);
    sendSome();
}

// Sends as much as the system takes in one call and returns; the notifier calls it again for the
// rest. m_outIndex and m_outOffset mark the first byte not yet sent.
void HttpExchange::sendSome()
{
    if (m_delivered || !m_writeNotifier)
        return;
    iovec parts[16];
    int count = 0;
    for (qsizetype i = m_outIndex; i < m_outgoing.size() && count < 16; ++i, ++count) {
        // Only the first part can be partly sent, so only it starts at an offset.
        const qsizetype skip = i == m_outIndex ? m_outOffset : 0;
        parts[count].iov_base = const_cast<char *>(m_outgoing.at(i).constData() + skip);
        parts[count].iov_len = size_t(m_outgoing.at(i).size() - skip);
    }
    msghdr message = {};
    message.msg_iov = parts;
    message.msg_iovlen = size_t(count);
    // MSG_NOSIGNAL turns a broken connection into EPIPE instead of a signal that would end the
    // program, and MSG_DONTWAIT keeps a full send buffer from blocking the event loop.
    const ssize_t sent = ::sendmsg(m_descriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
        // Nothing was sent but nothing is broken either: the position stays and the notifier
        // brings the next try.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return;
        stopSending();
        // A server that closes early may have answered first: the socket reads that, then the close.
        if (errno != EPIPE && errno != ECONNRESET)
            fail(QNetworkReply::UnknownNetworkError, qt_error_string(errno),
                 reasonFor(QNetworkReply::UnknownNetworkError));
        return;
    }
    m_connectTimer->stop();
    m_idleTimer->start();
    qint64 left = sent;
    // Moves the position over the bytes sent. With parts of 200 and 1000 bytes and 700 sent, the
    // first part is used up, 500 are left, and the position becomes part 1 at offset 500.
    while (left > 0) {
        const qint64 rest = m_outgoing.at(m_outIndex).size() - m_outOffset;
        if (left < rest) {
            m_outOffset += qsizetype(left);
            break;
        }
        left -= rest;
        // Let go of each part once it is out.
        m_outgoing[m_outIndex++] = QByteArray();
        m_outOffset = 0;
    }
    // A write notifier left in place would keep firing on an idle connection. Reading goes on
    // through the socket.
    if (m_outIndex == m_outgoing.size())
        stopSending();
}

// Can be called repeatedly: deleting a null notifier does nothing, and a descriptor of -1 is not
// closed again. Without a notifier sendSome returns at once, so the emptied list is not read.
void HttpExchange::stopSending()
{
    // The notifier goes before the descriptor it watches.
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_outgoing.clear();
}

void HttpExchange::readSome()
{
    if (m_delivered || !m_socket || m_socket->bytesAvailable() <= 0)
        return;
    // Stopped here as well as in sendSome, since an answer also shows that the connection works.
    m_connectTimer->stop();
    m_idleTimer->start();
    const QByteArray bytes = m_socket->readAll();
    // Counts the raw bytes, headers included, so a failed exchange can also tell how much came.
    m_bytesReceived += bytes.size();
    m_parser.feed(bytes);
    settle();
}

void HttpExchange::settle()
{
    switch (m_parser.state()) {
    case HttpReplyParser::State::NeedMore:
        return;
    case HttpReplyParser::State::Complete: {
        HttpResult result;
        // arrived means that a whole answer came, whatever its status: a complete 404 is delivered
        // here with status 404, not as a failure.
        result.arrived = true;
        result.status = m_parser.status();
        result.body = m_parser.takeBody();
        deliver(result);
        return;
    }
    case HttpReplyParser::State::Failed:
        break;
    }
    switch (m_parser.failure()) {
    case HttpReplyParser::Failure::TooLarge:
        fail(ReplyTooLarge, QStringLiteral("The answer is larger than %1 bytes.").arg(m_spec.maxReplyBytes),
             QStringLiteral("The answer is too large."));
        break;
    case HttpReplyParser::Failure::CutShort:
        fail(QNetworkReply::RemoteHostClosedError, m_parser.failureText(),
             reasonFor(QNetworkReply::RemoteHostClosedError));
        break;
    default:
        fail(QNetworkReply::ProtocolFailure, m_parser.failureText(), reasonFor(QNetworkReply::ProtocolFailure));
        break;
    }
}

// Handles errors and plain disconnects alike, sorting an end of the stream, which may complete an
// answer, from a real fault.
void HttpExchange::socketFailed()
{
    if (m_delivered || !m_socket)
        return;
    // What came before the end still counts: a server may answer and close
    // before it has read the whole request.
    readSome();
    if (m_delivered)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // A disconnect without an error leaves the socket's error at its initial UnknownSocketError,
    // so that value counts as a close only when the socket is also unconnected.
    const bool closed = error == QAbstractSocket::RemoteHostClosedError ||
                        (error == QAbstractSocket::UnknownSocketError &&
                         m_socket->state() == QAbstractSocket::UnconnectedState);
    if (closed) {
        // Tells the parser that no more bytes will come, so that settle can judge what it has as
        // complete or cut short.
        m_parser.closed();
        settle();
        return;
    }
    const qint64 code = numberFor(error);
    fail(code, m_socket->errorString(), reasonFor(code));
}

void HttpExchange::fail(qint64 code, const QString &description, const QString &reason)
{
    // The first outcome stands: a timer or socket error that comes after it changes nothing.
    if (m_delivered)
        return;
    HttpResult result;
    result.errorCode = code;
    result.description = description;
    result.reason = reason;
    deliver(result);
}

// Ends the exchange: stops the timers and the sending, drops the connection, and calls done last,
// when runningCount() no longer includes this exchange.
void HttpExchange::deliver(const HttpResult &given)
{
    HttpResult result = given;
    result.bytesReceived = m_bytesReceived;
    // Ended: no longer under way, though it is deleted only later.
    if (!m_delivered)
        --g_running;
    m_delivered = true;
    m_connectTimer->stop();
    m_idleTimer->stop();
    m_deadlineTimer->stop();
    stopSending();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // Moved out and cleared first, so the callback is not held by the object and cannot run a
    // second time.
    auto done = std::move(m_done);
    m_done = nullptr;
    deleteLater();
    // m_hasContext tells a context that is gone, for which the callback is dropped, from one that
    // was never given, for which it runs.
    if (done && (!m_hasContext || m_context))
        done(result);
}

// Ends without a word to the caller: the callback is cleared first, so deliver only tears down.
void HttpExchange::abort()
{
    m_done = nullptr;
    if (!m_delivered)
        deliver(HttpResult());
}

// Unlike abort, reports to the callback, and does so before returning. Callers must be ready for
// done to run inside this call.
void HttpExchange::cancel()
{
    if (m_delivered)
        return;
    HttpResult result;
    result.errorCode = Cancelled;
    result.description = QStringLiteral("The exchange was cancelled.");
    result.reason = QStringLiteral("It was cancelled.");
    result.cancelled = true;
    deliver(result);
}
