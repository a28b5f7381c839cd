/*
 * Chooses where network services are found and implements the source that reads them from a fixed
 * list in a text. A search parses the list into m_entries, and resolve() looks a service up there,
 * so a search must come first. Results are signalled later from the event loop, never inside the
 * call. Each search and each stop raises m_generation, and a pending callback that carries an
 * older number stays silent.
 */
#include "ServiceDiscovery.h"

#include "AvahiServiceDiscovery.h"

#include <QHostInfo>

#include <algorithm>
#include <QPointer>
#include <QTimer>

namespace {

ServiceDiscovery::Factory &testFactory()
{
    static ServiceDiscovery::Factory factory;
    return factory;
}

}  // namespace

ServiceDiscovery *ServiceDiscovery::create(QObject *parent)
{
    // A factory set for testing wins over the environment, and a list that isn't blank wins over
    // Avahi.
    if (testFactory())
        return testFactory()(parent);
    const QString list = qEnvironmentVariable(qPrintable(staticServersVariable()));
    if (!list.trimmed().isEmpty())
        return new StaticServiceDiscovery(list, parent);
    return new AvahiServiceDiscovery(parent);
}

void ServiceDiscovery::setFactoryForTesting(Factory factory)
{
    testFactory() = std::move(factory);
}

// Malformed items are left out and the rest kept. The last "=" and the last ":" divide an item, so
// "Lab=[::1]:5000" gives the name "Lab", the host "::1" and the port 5000.
QList<StaticServiceDiscovery::Entry> StaticServiceDiscovery::parse(const QString &list, const QString &type)
{
    QList<Entry> entries;
    const QStringList items = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const qsizetype eq = item.lastIndexOf(QLatin1Char('='));
        const qsizetype colon = item.lastIndexOf(QLatin1Char(':'));
        // Refuses an empty name or host: in "a=:80" the "=" is at 1 and the ":" at 2, so nothing
        // lies between them.
        if (eq <= 0 || colon <= eq + 1)
            continue;
        bool ok = false;
        const uint port = item.mid(colon + 1).toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            continue;
        QString host = item.mid(eq + 1, colon - eq - 1).trimmed();
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        entries.append({NetService{item.left(eq).trimmed(), type, QStringLiteral("local.")}, host, quint16(port)});
    }
    return entries;
}

StaticServiceDiscovery::StaticServiceDiscovery(const QString &list, QObject *parent)
    : ServiceDiscovery(parent), m_list(list)
{
}

void StaticServiceDiscovery::searchForServicesOfType(const QString &type, const QString &)
{
    const int generation = ++m_generation;
    m_entries = parse(m_list, type);
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        Q_EMIT willSearch();
        if (m_entries.isEmpty()) {
            Q_EMIT didNotSearch(QStringLiteral("the list of servers names none as Name=host:port"));
            return;
        }
        // A receiver may stop or restart the search while handling the signal, so the generation
        // is tested before each service. The flag is true for all but the last one.
        for (qsizetype i = 0; i < m_entries.size() && generation == m_generation; ++i)
            Q_EMIT didFindService(m_entries.at(i).service, i + 1 < m_entries.size());
    });
}

void StaticServiceDiscovery::stop()
{
    ++m_generation;
    m_resolving.clear();
}

void StaticServiceDiscovery::resolve(const NetService &service, double)
{
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                 [&](const Entry &e) { return e.service == service; });
    const int generation = m_generation;
    if (it == m_entries.cend()) {
        QTimer::singleShot(0, this, [this, service, generation] {
            if (generation == m_generation)
                Q_EMIT didNotResolve(service);
        });
        return;
    }
    m_resolving.append(service);
    const Entry entry = *it;
    QPointer<StaticServiceDiscovery> self(this);
    // Answers once per request, and only if the object lives, the generation still holds and the
    // service is still waiting. The lookup itself isn't cancelled; a late answer is dropped here.
    auto report = [self, entry, generation](const QList<QHostAddress> &addresses) {
        if (!self || generation != self->m_generation || !self->m_resolving.contains(entry.service))
            return;
        self->m_resolving.removeAll(entry.service);
        if (addresses.isEmpty())
            Q_EMIT self->didNotResolve(entry.service);
        else
            Q_EMIT self->didResolveAddress(entry.service, addresses, entry.port);
    };
    QHostAddress literal;
    // A literal address needs no lookup, but goes through the timer so that the caller gets its
    // answer after resolve() has returned.
    if (literal.setAddress(entry.host)) {
        QTimer::singleShot(0, this, [report, literal] { report({literal}); });
        return;
    }
    QHostInfo::lookupHost(entry.host, this, [report](const QHostInfo &info) { report(info.addresses()); });
}

void StaticServiceDiscovery::stopResolve(const NetService &service)
{
    m_resolving.removeAll(service);
}
