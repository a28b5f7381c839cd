/*
 * Browses for and resolves network services through Avahi and reports the results as Qt signals.
 * Avahi's C callbacks turn their arguments into Qt types and call browserEvent, resolverEvent or
 * clientFailed, which update the lists and hand most signals to post. Two counters drop outdated
 * reports: m_generation moves on at every stop, m_resolveSerial whenever one service's resolve is
 * stopped or restarted. Browser and resolvers belong to the client, so they are freed before it.
 */
#include "AvahiServiceDiscovery.h"

#include "AvahiQtPoll.h"

#include <QPointer>
#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>

#include <arpa/inet.h>

struct AvahiServiceDiscovery::Resolve {
    AvahiServiceDiscovery *owner = nullptr;
    NetService service;
    AvahiServiceResolver *resolver = nullptr;
    QTimer *timer = nullptr;
};

namespace {

QString key(const NetService &s)
{
    // The null character keeps the parts apart: without it, name "ab" with type "c" would share a
    // key with "a" and "bc".
    return s.name + QChar(0) + s.type + QChar(0) + s.domain;
}

// Avahi's names have no trailing dot; ours keep the platform's form ("_http._tcp.", "local.").
QByteArray withoutDot(const QString &s)
{
    QByteArray b = s.toUtf8();
    if (b.endsWith('.'))
        b.chop(1);
    return b;
}

QString withDot(const char *s)
{
    return s ? QString::fromUtf8(s) + QLatin1Char('.') : QString();
}

void clientCallback(AvahiClient *client, AvahiClientState state, void *userdata)
{
    if (state == AVAHI_CLIENT_FAILURE)
        static_cast<AvahiServiceDiscovery *>(userdata)->clientFailed(
            QString::fromUtf8(avahi_strerror(avahi_client_errno(client))));
}

void browseCallback(AvahiServiceBrowser *, AvahiIfIndex interfaceIndex, AvahiProtocol protocol,
                    AvahiBrowserEvent event, const char *name, const char *type, const char *domain,
                    AvahiLookupResultFlags, void *userdata)
{
    // Events that concern no single service can carry null strings, which become empty ones here.
    const NetService service{name ? QString::fromUtf8(name) : QString(), withDot(type), withDot(domain)};
    static_cast<AvahiServiceDiscovery *>(userdata)->browserEvent(int(event), service, int(interfaceIndex),
                                                                  int(protocol));
}

void resolveCallback(AvahiServiceResolver *, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char *,
                     const char *, const char *, const char *, const AvahiAddress *address, uint16_t port,
                     AvahiStringList *, AvahiLookupResultFlags, void *userdata)
{
    auto *resolve = static_cast<AvahiServiceDiscovery::Resolve *>(userdata);
    QHostAddress host;
    if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET)
        host = QHostAddress(ntohl(address->data.ipv4.address));
    else if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET6)
        host = QHostAddress(address->data.ipv6.address);
    // A found event without a usable address counts as a failure.
    resolve->owner->resolverEvent(resolve, event == AVAHI_RESOLVER_FOUND && !host.isNull(), host, port);
}

}  // namespace

AvahiServiceDiscovery::AvahiServiceDiscovery(QObject *parent)
    : ServiceDiscovery(parent), m_poll(std::make_unique<AvahiQtPoll>())
{
}

AvahiServiceDiscovery::~AvahiServiceDiscovery()
{
    // The poll object outlives this body, as members are destroyed after it, so Avahi can still
    // release its watches and timeouts through it.
    stop();
    if (m_client)
        avahi_client_free(m_client);
}

void AvahiServiceDiscovery::post(std::function<void()> report)
{
    const int generation = m_generation;
    // The report runs only if no stop has come in between: one posted at generation 4 is dropped
    // once stop has made it 5. Having this as context also cancels it when the object is
    // destroyed.
    QTimer::singleShot(0, this, [this, generation, report = std::move(report)] {
        if (generation == m_generation)
            report();
    });
}

void AvahiServiceDiscovery::searchForServicesOfType(const QString &type, const QString &domain)
{
    // Comes before any post, so that the reports below carry the new search's generation and those
    // of the old one are dropped.
    stop();
    if (!m_client) {
        int error = 0;
        m_client = avahi_client_new(m_poll->poll(), AvahiClientFlags(0), clientCallback, this, &error);
        if (!m_client) {
            const QString reason = QString::fromUtf8(avahi_strerror(error));
            post([this, reason] { Q_EMIT didNotSearch(reason); });
            return;
        }
    }
    // A null domain makes Avahi use its default one. The temporary byte arrays live until the call
    // has returned.
    m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, withoutDot(type).constData(),
                                          domain.isEmpty() ? nullptr : withoutDot(domain).constData(),
                                          AvahiLookupFlags(0), browseCallback, this);
    if (!m_browser) {
        const QString reason = QString::fromUtf8(avahi_strerror(avahi_client_errno(m_client)));
        post([this, reason] { Q_EMIT didNotSearch(reason); });
        return;
    }
    post([this] { Q_EMIT willSearch(); });
}

void AvahiServiceDiscovery::freeBrowser()
{
    if (m_browser)
        avahi_service_browser_free(m_browser);
    m_browser = nullptr;
}

void AvahiServiceDiscovery::stop()
{
    // Invalidates the posted reports, including answers to resolves, not just those of the
    // browser. The client is kept for the next search.
    ++m_generation;
    freeBrowser();
    // Ends because freeResolve takes the entry out of m_resolves.
    while (!m_resolves.isEmpty())
        freeResolve(m_resolves.first());
    m_allForNow = false;
    m_batch.clear();
    m_instances.clear();
    m_reported.clear();
}

void AvahiServiceDiscovery::clientFailed(const QString &reason)
{
    // The daemon went away: the client cannot be used again.
    post([this, reason] {
        // This runs from the event loop because the client must not be freed inside its own
        // callback. Browser and resolvers go first, while their client still exists. The signal is
        // then emitted directly, and the null m_client makes the next search create a new client.
        stop();
        if (m_client)
            avahi_client_free(m_client);
        m_client = nullptr;
        Q_EMIT didNotSearch(reason);
    });
}

void AvahiServiceDiscovery::browserEvent(int event, const NetService &service, int interfaceIndex, int protocol)
{
    // Packs both numbers into one value: interface 2 with protocol 1 gives 2 * 256 + 1 = 513. The
    // mask keeps a negative protocol from overwriting the interface bits.
    const qint64 instance = (qint64(interfaceIndex) << 8) | qint64(protocol & 0xff);
    switch (AvahiBrowserEvent(event)) {
    case AVAHI_BROWSER_NEW: {
        QList<qint64> &seen = m_instances[key(service)];
        const bool first = seen.isEmpty();
        if (!seen.contains(instance))
            seen.append(instance);
        // A service seen on several interfaces or protocols is announced once, at its first
        // sighting.
        if (!first)
            return;
        if (!m_allForNow) {
            m_batch.append(service);
        } else {
            m_reported.append(service);
            post([this, service] { Q_EMIT didFindService(service, false); });
        }
        return;
    }
    case AVAHI_BROWSER_REMOVE: {
        auto it = m_instances.find(key(service));
        if (it == m_instances.end())
            return;
        it->removeAll(instance);
        // Still present elsewhere: if 512 and 513 were seen, removing 512 leaves 513, and only
        // removing that too counts as the service going away.
        if (!it->isEmpty())
            return;
        m_instances.erase(it);
        // A service still waiting in the batch was never announced, so its removal is not reported
        // either.
        if (m_batch.removeAll(service) > 0)
            return;
        if (m_reported.removeAll(service) > 0)
            post([this, service] { Q_EMIT didRemoveService(service, false); });
        return;
    }
    case AVAHI_BROWSER_ALL_FOR_NOW: {
        if (m_allForNow)
            return;
        m_allForNow = true;
        const QList<NetService> batch = m_batch;
        m_batch.clear();
        for (qsizetype i = 0; i < batch.size(); ++i) {
            m_reported.append(batch.at(i));
            // True for all but the last: three services give true, true, false. An empty batch
            // posts nothing.
            const bool more = i + 1 < batch.size();
            post([this, service = batch.at(i), more] { Q_EMIT didFindService(service, more); });
        }
        return;
    }
    case AVAHI_BROWSER_FAILURE: {
        // The error text is read now, because the client may be gone or hold another error by the
        // time the report runs.
        const QString reason = QString::fromUtf8(avahi_strerror(avahi_client_errno(m_client)));
        post([this, reason] { Q_EMIT didNotSearch(reason); });
        return;
    }
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
        return;
    }
}

void AvahiServiceDiscovery::resolve(const NetService &service, double timeout)
{
    // Leaves at most one resolve per service and makes an older answer still waiting in the event
    // loop out of date.
    stopResolve(service);
    if (!m_client) {
        post([this, service] { Q_EMIT didNotResolve(service); });
        return;
    }
    auto *r = new Resolve;
    r->owner = this;
    r->service = service;
    r->resolver = avahi_service_resolver_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                             service.name.toUtf8().constData(), withoutDot(service.type).constData(),
                                             withoutDot(service.domain).constData(), AVAHI_PROTO_INET,
                                             AvahiLookupFlags(0), resolveCallback, r);
    if (!r->resolver) {
        delete r;
        post([this, service] { Q_EMIT didNotResolve(service); });
        return;
    }
    r->timer = new QTimer(this);
    r->timer->setSingleShot(true);
    connect(r->timer, &QTimer::timeout, this, [this, r] {
        // Copied first, because freeResolve deletes r.
        const NetService s = r->service;
        freeResolve(r);
        Q_EMIT didNotResolve(s);
    });
    // Seconds become milliseconds: 2.5 gives 2500, and a negative timeout counts as 0.
    r->timer->start(int(qMax(0.0, timeout) * 1000));
    m_resolves.append(r);
}

void AvahiServiceDiscovery::resolverEvent(Resolve *r, bool found, const QHostAddress &address, quint16 port)
{
    const NetService service = r->service;
    // The resolver is freed from the event loop, not inside its own callback.
    QTimer::singleShot(0, this, [this, r] {
        if (m_resolves.contains(r))
            freeResolve(r);
    });
    // Keeps the timeout from reporting a failure on top of this answer.
    r->timer->stop();
    // An answer that comes after its resolve was stopped is dropped.
    const int serial = m_resolveSerial.value(key(service));
    post([this, service, found, address, port, serial] {
        // If the serial was 3 when the answer came and stopResolve has since made it 4, the answer
        // is dropped.
        if (m_resolveSerial.value(key(service)) != serial)
            return;
        if (found)
            Q_EMIT didResolveAddress(service, {address}, port);
        else
            Q_EMIT didNotResolve(service);
    });
}

void AvahiServiceDiscovery::freeResolve(Resolve *r)
{
    m_resolves.removeAll(r);
    if (r->resolver)
        avahi_service_resolver_free(r->resolver);
    if (r->timer)
        r->timer->deleteLater();
    delete r;
}

void AvahiServiceDiscovery::stopResolve(const NetService &service)
{
    // Moves on even when no resolve is found below, since an answer may be queued after its
    // Resolve was freed.
    ++m_resolveSerial[key(service)];
    // The loop walks a copy because freeResolve removes entries from m_resolves.
    const QList<Resolve *> resolves = m_resolves;
    for (Resolve *r : resolves) {
        if (r->service == service)
            freeResolve(r);
    }
}
