#pragma once

// Service discovery through the system's Avahi daemon (libavahi-client), on
// the application's event loop: the client's sockets and timers are watched by
// QSocketNotifier and QTimer (AvahiQtPoll). New services are gathered until
// the daemon says it has sent all it knows for now, then delivered as one
// batch with "more coming"; after that each one comes on its own. Only IPv4
// addresses are asked for when resolving.

#include "ServiceDiscovery.h"

#include <QHash>
#include <QList>

#include <memory>

struct AvahiClient;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;
class AvahiQtPoll;

class AvahiServiceDiscovery : public ServiceDiscovery {
    Q_OBJECT
public:
    explicit AvahiServiceDiscovery(QObject *parent = nullptr);
    ~AvahiServiceDiscovery() override;

    void searchForServicesOfType(const QString &type, const QString &domain) override;
    void stop() override;
    void resolve(const NetService &service, double timeout) override;
    void stopResolve(const NetService &service) override;

    // For Avahi's callbacks.
    struct Resolve;
    void browserEvent(int event, const NetService &service, int interfaceIndex, int protocol);
    void resolverEvent(Resolve *resolve, bool found, const QHostAddress &address, quint16 port);
    void clientFailed(const QString &reason);

private:
    void freeBrowser();
    void freeResolve(Resolve *resolve);
    // Delivered from the event loop, and only while the same search runs.
    void post(std::function<void()> report);

    std::unique_ptr<AvahiQtPoll> m_poll;
    AvahiClient *m_client = nullptr;
    AvahiServiceBrowser *m_browser = nullptr;
    int m_generation = 0;
    bool m_allForNow = false;
    QList<NetService> m_batch;                  // gathered until "all for now"
    QHash<QString, QList<qint64>> m_instances;  // per service: interface and protocol pairs seen
    QList<NetService> m_reported;
    QList<Resolve *> m_resolves;
    QHash<QString, int> m_resolveSerial;  // moves on when a resolve is stopped
};
