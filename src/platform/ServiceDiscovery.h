#pragma once

// Finding network services by type (DNS service discovery) and resolving one
// to its addresses and port. The found services come as they are seen, each
// with "more coming" while a batch is still being delivered; a service seen on
// several interfaces or protocols is reported once, and removed when the last
// of them is gone. Every signal comes from the event loop, never from inside a
// call to the discovery.
//
// create() gives the one in use: the test double a test installed, else the
// servers the environment variable NORVANE_PHONE_SERVERS names
// ("Name=host:port", several separated by ";"), else the system's discovery
// daemon (Avahi).

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

struct NetService {
    QString name;
    QString type;
    QString domain;
    friend bool operator==(const NetService &a, const NetService &b)
    {
        return a.name == b.name && a.type == b.type && a.domain == b.domain;
    }
};

class ServiceDiscovery : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<ServiceDiscovery *(QObject *parent)>;

    explicit ServiceDiscovery(QObject *parent = nullptr) : QObject(parent) {}

    // Searches for services of type ("_http._tcp.") in domain ("" for the default domains).
    virtual void searchForServicesOfType(const QString &type, const QString &domain) = 0;
    // Stops the search and every resolve; nothing more is reported for them.
    virtual void stop() = 0;
    // Looks up the service's addresses; gives up (didNotResolve) after timeout seconds.
    virtual void resolve(const NetService &service, double timeout) = 0;
    // Stops that resolve; nothing more is reported for it.
    virtual void stopResolve(const NetService &service) = 0;
    // Whether the services are ones the user named (not ones found on the network).
    virtual bool namesServicesDirectly() const { return false; }

    static ServiceDiscovery *create(QObject *parent);
    // Tests install their double (an empty factory brings back the real ones).
    static void setFactoryForTesting(Factory factory);
    // The environment variable of the static list.
    static QString staticServersVariable() { return QStringLiteral("NORVANE_PHONE_SERVERS"); }

Q_SIGNALS:
    void willSearch();
    void didNotSearch(const QString &reason);
    void didFindService(const NetService &service, bool moreComing);
    void didRemoveService(const NetService &service, bool moreComing);
    void didResolveAddress(const NetService &service, const QList<QHostAddress> &addresses, quint16 port);
    void didNotResolve(const NetService &service);
};

// The servers of a list ("Name=host:port;..."): found at once, resolved by
// looking up the host; a list that names none cannot be searched.
class StaticServiceDiscovery : public ServiceDiscovery {
    Q_OBJECT
public:
    struct Entry {
        NetService service;
        QString host;
        quint16 port = 0;
    };
    // Entries that do not read as "Name=host:port" are skipped.
    static QList<Entry> parse(const QString &list, const QString &type);

    StaticServiceDiscovery(const QString &list, QObject *parent = nullptr);

    void searchForServicesOfType(const QString &type, const QString &domain) override;
    void stop() override;
    void resolve(const NetService &service, double timeout) override;
    void stopResolve(const NetService &service) override;
    bool namesServicesDirectly() const override { return true; }

private:
    QString m_list;
    QList<Entry> m_entries;
    int m_generation = 0;
    QList<NetService> m_resolving;
};
