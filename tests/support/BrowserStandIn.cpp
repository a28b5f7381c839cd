/*
 * Replies wait in one hash keyed by path, and the handler set up in the constructor looks each
 * request up there once its header has fully arrived. Replies must therefore be set before the
 * client asks, and setting a path again replaces its reply. Everything runs through signals, so an
 * event loop must be running while a client waits.
 */
#include "BrowserStandIn.h"

#include <QTcpSocket>

namespace browsertest {

QByteArray versionReply(const QByteArray &browser, const QByteArray &userAgent)
{
    return R"({"Browser": ")" + browser + R"(", "Protocol-Version": "1.3", "User-Agent": ")" + userAgent +
           R"(", "V8-Version": "12.0.267.17", "WebKit-Version": "537.36",)"
           R"( "webSocketDebuggerUrl": "ws://127.0.0.1/devtools/browser/1c2d"})";
}

QByteArray pageList(const QByteArray &title, const QByteArray &url)
{
    return R"([ {"description": "", "id": "4311A96B", "title": ")" + title + R"(", "type": "page", "url": ")" + url +
           R"(", "webSocketDebuggerUrl": "ws://127.0.0.1/devtools/page/4311A96B"} ])";
}

BrowserStandIn::BrowserStandIn()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request may arrive in pieces, so each socket carries its own bytes until the
                // blank line ends the header.
                QByteArray received = socket->property("received").toByteArray() + socket->readAll();
                socket->setProperty("received", received);
                const qsizetype end = received.indexOf("\r\n\r\n");
                // When silent, the connection stays open and the request goes unrecorded.
                if (end < 0 || m_silent)
                    return;
                // "GET /json HTTP/1.1" gives "GET" and "/json"; value() yields an empty word where
                // a malformed line has too few.
                const QList<QByteArray> words = received.left(received.indexOf("\r\n")).split(' ');
                m_requests.append(QString::fromLatin1(words.value(0) + ' ' + words.value(1)));
                const Reply reply = words.value(0) == "GET" ? m_replies.value(words.value(1), Reply{"404 Not Found", {}})
                                                            : Reply{"405 Method Not Allowed", {}};
                socket->write("HTTP/1.1 " + reply.status + "\r\nContent-Type: application/json; charset=UTF-8\r\n" +
                              "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
                // Closing waits until the written bytes are sent, so each connection serves one
                // request.
                socket->disconnectFromHost();
            });
        }
    });
}

void BrowserStandIn::answer(const QByteArray &path, const QByteArray &body, const QByteArray &status)
{
    m_replies.insert(path, Reply{status, body});
}

void BrowserStandIn::answerAsBrowser(const QByteArray &versionBody, const QByteArray &listBody)
{
    answer("/json/version", versionBody);
    answer("/json/list", listBody);
    answer("/json", listBody);
}

}  // namespace browsertest
