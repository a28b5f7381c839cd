#pragma once

// The phone stand-in (tools/phone-peer) run for a test: on a free loopback
// port, serving a temporary folder, with a request log the test reads; and a
// scripted discovery that plays the events a test gives it.

#include "platform/ServiceDiscovery.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace phonetest {

class PhonePeer {
public:
    // Starts the peer with these options (besides --root, --port 0, --log); false
    // (and the reason printed) when it does not listen within a few seconds.
    bool start(const QStringList &options = {}, const QString &kind = QStringLiteral("nv3"));
    ~PhonePeer();

    quint16 port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }
    // The phone's datafiles; the log (and the bodies kept) beside them, all in a folder of the peer's own.
    QString root() const { return m_dir.filePath(QStringLiteral("phone")); }
    QString logPath() const { return m_dir.filePath(QStringLiteral("peer.log")); }
    // The phone's datafile folder gets a file.
    bool addFile(const QString &name, const QByteArray &bytes) const;
    QByteArray file(const QString &name) const;
    // One object per request logged so far.
    QList<QJsonObject> requests() const;
    // A request's body, with --keep-bodies.
    QByteArray body(int n) const;
    // Whether the process still runs.
    bool running() const;
    void stop();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

// A datafile a peer can serve: an XML property list with a catalog entry.
QByteArray datafileBytes(const QString &recordText = QStringLiteral("hello"));

// Plays the events a test gives it and records what it was asked.
class ScriptedDiscovery : public ServiceDiscovery {
    Q_OBJECT
public:
    using ServiceDiscovery::ServiceDiscovery;

    void searchForServicesOfType(const QString &type, const QString &domain) override
    {
        searches.append(type + QLatin1Char('|') + domain);
    }
    void stop() override { ++stops; }
    void resolve(const NetService &service, double timeout) override
    {
        resolves.append(service.name);
        lastTimeout = timeout;
    }
    void stopResolve(const NetService &service) override { stoppedResolves.append(service.name); }

    void find(const QString &name, bool moreComing) { Q_EMIT didFindService(service(name), moreComing); }
    void remove(const QString &name) { Q_EMIT didRemoveService(service(name), false); }
    void answer(const QString &name, const QStringList &addresses, quint16 port)
    {
        QList<QHostAddress> list;
        for (const QString &a : addresses)
            list.append(QHostAddress(a));
        Q_EMIT didResolveAddress(service(name), list, port);
    }
    void failResolve(const QString &name) { Q_EMIT didNotResolve(service(name)); }
    void failSearch() { Q_EMIT didNotSearch(QStringLiteral("Daemon not running")); }
    static NetService service(const QString &name)
    {
        return NetService{name, QStringLiteral("_http._tcp."), QStringLiteral("local.")};
    }

    QStringList searches;
    QStringList resolves;
    QStringList stoppedResolves;
    double lastTimeout = 0;
    int stops = 0;
};

}  // namespace phonetest
