#pragma once

// A phone that is slow in a way a test can watch, in the test's own process:
// a server on loopback that answers each request by its method, at once or a
// byte every 100 ms, and counts the connections the client closed before their
// reply was out.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace phonetest {

class DripServer : public QObject {
    Q_OBJECT
public:
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    QString portText() const { return QString::number(port()); }
    // Requests of method get body as their reply's, dripped or at once.
    void answer(const QByteArray &method, const QByteArray &body, bool drip)
    {
        m_answers.insert(method, {body, drip});
    }
    // "METHOD target" of each request read whole.
    QStringList requests() const { return m_requests; }
    qint64 bytesDripped() const { return m_dripped; }
    int closedByClient() const { return m_closedByClient; }

    DripServer();

private:
    struct Answer {
        QByteArray body;
        bool drip = false;
    };

    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QStringList m_requests;
    qint64 m_dripped = 0;
    int m_closedByClient = 0;
};

}  // namespace phonetest
