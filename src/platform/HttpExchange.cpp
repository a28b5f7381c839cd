#include "HttpExchange.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

HttpTimeouts g_defaultTimeouts;
int g_running = 0;

QNetworkAccessManager *manager()
{
    static QPointer<QNetworkAccessManager> m;
    if (!m) {
        m = new QNetworkAccessManager(qApp);
        // A phone on the local network is never reached through a proxy.
        m->setProxy(QNetworkProxy::NoProxy);
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m->setCookieJar(nullptr);
    }
    return m;
}

// The network layer's errors that only say what the status code was.
bool isStatusError(QNetworkReply::NetworkError e)
{
    const int n = int(e);
    return (n >= 201 && n <= 299) || n == QNetworkReply::ProtocolInvalidOperationError || (n >= 401 && n <= 499);
}

QString reasonFor(QNetworkReply::NetworkError e)
{
    const int n = int(e);
    if (n < 100)
        return QStringLiteral("The connection failed.");
    if (n < 200)
        return QStringLiteral("The proxy failed.");
    if (n < 300)
        return QStringLiteral("The content could not be had.");
    if (n < 400)
        return QStringLiteral("The server did not speak HTTP as expected.");
    return QStringLiteral("The server failed.");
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
    : QObject(manager()), m_spec(spec), m_context(context), m_hasContext(context != nullptr), m_done(std::move(done))
{
    ++g_running;
    QNetworkRequest request(spec.url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(qMax(1, spec.timeouts.idleMs));
    for (const auto &[name, value] : spec.headers)
        request.setRawHeader(name, value);

    if (spec.method == "GET")
        m_reply = manager()->get(request);
    else if (spec.bodyPieces.isEmpty())
        m_reply = manager()->sendCustomRequest(request, spec.method, spec.body);
    else {
        QByteArray joined = spec.body;
        for (const QByteArray &piece : spec.bodyPieces)
            joined += piece;
        m_reply = manager()->sendCustomRequest(request, spec.method, joined);
    }
    // Qt's own buffer stays bounded; readSome takes the bytes as they come.
    m_reply->setReadBufferSize(4 * 1024 * 1024);

    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        fail(TimedOut, QStringLiteral("The phone did not take the request in time."),
             QStringLiteral("No answer while connecting."));
    });
    m_connectTimer->start(qMax(1, spec.timeouts.connectMs));
    m_deadlineTimer = new QTimer(this);
    m_deadlineTimer->setSingleShot(true);
    connect(m_deadlineTimer, &QTimer::timeout, this, [this] {
        fail(TimedOut, QStringLiteral("The phone did not finish its answer in time."),
             QStringLiteral("The exchange took too long."));
    });
    m_deadlineTimer->start(qMax(1, spec.timeouts.deadlineMs));

    connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent > 0)
            m_connectTimer->stop();
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        m_connectTimer->stop();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_spec.maxReplyBytes)
            fail(ReplyTooLarge, QStringLiteral("The answer is larger than %1 bytes.").arg(m_spec.maxReplyBytes),
                 QStringLiteral("The answer is too large."));
        else if (length.isValid() && m_body.isEmpty())
            // No copying as a large reply grows; a length that is only claimed costs little.
            m_body.reserve(qsizetype(qMin<qint64>(length.toLongLong(), qint64(256) << 20)));
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpExchange::readSome);
    connect(m_reply, &QNetworkReply::finished, this, &HttpExchange::finish);
}

HttpExchange::~HttpExchange()
{
    --g_running;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpExchange::readSome()
{
    if (!m_reply || m_delivered)
        return;
    m_connectTimer->stop();
    const qint64 available = m_reply->bytesAvailable();
    if (m_body.size() + available > m_spec.maxReplyBytes) {
        fail(ReplyTooLarge, QStringLiteral("The answer is larger than %1 bytes.").arg(m_spec.maxReplyBytes),
             QStringLiteral("The answer is too large."));
        return;
    }
    m_body += m_reply->readAll();
}

void HttpExchange::fail(qint64 code, const QString &description, const QString &reason)
{
    if (m_delivered)
        return;
    HttpResult result;
    result.errorCode = code;
    result.description = description;
    result.reason = reason;
    m_body.clear();
    deliver(result);
}

void HttpExchange::finish()
{
    if (m_delivered || !m_reply)
        return;
    readSome();
    if (m_delivered)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    HttpResult result;
    if (status.isValid() && (error == QNetworkReply::NoError || isStatusError(error))) {
        result.arrived = true;
        result.status = status.toInt();
        result.body = std::move(m_body);
    } else if (error == QNetworkReply::OperationCanceledError) {
        result.errorCode = TimedOut;
        result.description = QStringLiteral("The phone stopped answering.");
        result.reason = QStringLiteral("No bytes came for too long.");
    } else {
        result.errorCode = error == QNetworkReply::NoError ? qint64(QNetworkReply::ProtocolFailure) : qint64(error);
        result.description = m_reply->errorString();
        result.reason = reasonFor(error);
    }
    deliver(result);
}

void HttpExchange::deliver(const HttpResult &result)
{
    m_delivered = true;
    m_connectTimer->stop();
    m_deadlineTimer->stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    auto done = std::move(m_done);
    m_done = nullptr;
    deleteLater();
    if (done && (!m_hasContext || m_context))
        done(result);
}

void HttpExchange::abort()
{
    m_done = nullptr;
    if (!m_delivered) {
        m_delivered = true;
        deleteLater();
    }
}
