/*
 * Replies to HTTP requests over plain sockets, one reply per connection. Each socket gets its own
 * receive buffer, unsent remainder and timer, which the lambdas set up in serve() share, while the
 * request list and both counters belong to the whole server. Bytes are gathered until a request is
 * whole, then the answer registered for its method goes out at once or one byte per tick.
 */
#include "DripServer.h"

namespace phonetest {

DripServer::DripServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

void DripServer::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    auto *received = new QByteArray;
    auto *left = new QByteArray;  // of the reply, still to send
    auto *timer = new QTimer(socket);
    connect(socket, &QObject::destroyed, this, [received, left] {
        delete received;
        delete left;
    });
    // Bytes still unsent here mean the client left early. Both reply paths empty the remainder
    // before they disconnect, so the server's own closing is not counted.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, left] {
        if (!left->isEmpty())
            ++m_closedByClient;
        left->clear();
        socket->deleteLater();
    });
    connect(timer, &QTimer::timeout, this, [this, socket, left, timer] {
        if (left->isEmpty()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(left->left(1));
        left->remove(0, 1);
        ++m_dripped;
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, received, left, timer] {
        received->append(socket->readAll());
        const qsizetype end = received->indexOf("\r\n\r\n");
        if (end < 0 || timer->isActive() || !left->isEmpty())
            return;
        qint64 length = 0;
        for (const QByteArray &line : received->left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank line's length: with end at 60 and a Content-Length of 10, nothing is
        // answered before 74 bytes are in.
        if (received->size() < end + 4 + length)
            return;
        const QList<QByteArray> words = received->left(received->indexOf("\r\n")).split(' ');
        m_requests.append(QString::fromLatin1(words.value(0) + ' ' + words.value(1)));
        // A method without a registered answer gets an empty body, sent at once, still with status
        // 200.
        const Answer a = m_answers.value(words.value(0));
        *left = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
        if (a.drip) {
            timer->start(100);
        } else {
            socket->write(*left);
            left->clear();
            socket->disconnectFromHost();
        }
    });
}

}  // namespace phonetest
