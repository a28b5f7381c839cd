/*
 * Drives one browser at a time through finding, choosing and resolving, and reports the outcome
 * through the owner's callbacks. The end of a batch makes didFindService pick a service, directly
 * or through the sheet, and didResolveAddress turns the answer into the base path. The service
 * being resolved is the gate they share: answers for another one are dropped. The choice flag
 * outlives shutDownNetServices, so until the owner clears it a new search gathers services without
 * picking one.
 */
#include "PhoneServiceFinder.h"

#include "PortNumberSheetController.h"
#include "formats/PhoneProtocol.h"

#include "Log.h"
#include "UserDefaults.h"

#include <QTimer>

namespace {

// Shared by the finders of the process. A change counts from the next beginWiFiConnection, since a
// timer already running keeps its interval.
int g_searchTimeoutMs = 10000;
const QString kDefaultiPhoneName = QStringLiteral("DefaultiPhoneName");

}  // namespace

int PhoneServiceFinder::searchTimeoutMs()
{
    return g_searchTimeoutMs;
}

void PhoneServiceFinder::setSearchTimeoutMs(int ms)
{
    g_searchTimeoutMs = ms;
}

PhoneServiceFinder::PhoneServiceFinder(Owner owner, QObject *parent) : QObject(parent), m_owner(std::move(owner))
{
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer, &QTimer::timeout, this, &PhoneServiceFinder::giveUp);
}

PhoneServiceFinder::~PhoneServiceFinder()
{
    shutDownNetServices();
}

void PhoneServiceFinder::beginWiFiConnection()
{
    shutDownNetServices();
    g_browser = ServiceDiscovery::create(this);
    connect(g_browser, &ServiceDiscovery::didFindService, this, &PhoneServiceFinder::didFindService);
    connect(g_browser, &ServiceDiscovery::didRemoveService, this,
            [this](const NetService &service, bool) { didRemoveService(service); });
    connect(g_browser, &ServiceDiscovery::didResolveAddress, this, &PhoneServiceFinder::didResolveAddress);
    connect(g_browser, &ServiceDiscovery::didNotResolve, this, &PhoneServiceFinder::didNotResolve);
    connect(g_browser, &ServiceDiscovery::willSearch, this, [this] {
        if (m_owner.trace)
            m_owner.trace(QStringLiteral("\nNetService will search\n"));
    });
    connect(g_browser, &ServiceDiscovery::didNotSearch, this, [this](const QString &reason) {
        Log::warning(QStringLiteral("The search for phone servers failed: ") + reason);
        if (m_owner.trace)
            m_owner.trace(QStringLiteral("\nNetService will search\n"));
        giveUp();
    });
    // Only a search of the network can stay silent. Servers the user named are
    // reported at once and each resolves or fails by itself: a deadline there
    // would only race their answers on a busy machine.
    if (!g_browser->namesServicesDirectly())
        m_searchTimer->start(qMax(1, g_searchTimeoutMs));
    // Comes after the connections and the timer: a failure reported from inside this call then
    // reaches giveUp, which stops the timer, so the owner hears of it once.
    g_browser->searchForServicesOfType(phone::serviceType, QString());
}

void PhoneServiceFinder::shutDownNetServices()
{
    m_searchTimer->stop();
    if (g_browser) {
        g_browser->stop();
        // Deleted later, not at once: the owner may call this from nothingFound while a signal of
        // the browser, such as didNotSearch, is still being delivered.
        g_browser->deleteLater();
        if (m_owner.trace)
            m_owner.trace(QStringLiteral("\nNetService did stop search\n"));
    }
    g_browser = nullptr;
    g_serviceBeingResolved.reset();
    g_services.clear();
}

void PhoneServiceFinder::didFindService(const NetService &service, bool moreComing)
{
    // Kept even after the choice, so that the sheet, when it comes again, offers it.
    if (!g_services.contains(service))
        g_services.append(service);
    // A batch is judged at its end. Of two services, the first comes with moreComing true and is
    // just gathered; the second comes with false, finds a list of two and goes on to the default
    // name or the sheet.
    if (g_serviceChosen || moreComing)
        return;
    // Set before the choice is made, so services arriving while the sheet is up do not open
    // another.
    g_serviceChosen = true;
    if (g_services.size() == 1) {
        resolveService(g_services.first());
        return;
    }
    const QString preferred = UserDefaults::standardUserDefaults().stringForKey(kDefaultiPhoneName);
    if (!preferred.isEmpty()) {
        for (const NetService &s : std::as_const(g_services)) {
            if (s.name == preferred) {
                resolveService(s);
                return;
            }
        }
    }
    showServiceSheet();
}

void PhoneServiceFinder::didRemoveService(const NetService &service)
{
    const qsizetype at = g_services.indexOf(service);
    if (at < 0)
        return;
    g_services.removeAt(at);
    if (g_serviceBeingResolved && *g_serviceBeingResolved == service) {
        if (g_browser)
            g_browser->stopResolve(service);
        g_serviceBeingResolved.reset();
    }
}

void PhoneServiceFinder::resolveService(const NetService &service)
{
    g_serviceBeingResolved = service;
    if (g_browser)
        g_browser->resolve(service, phone::resolveTimeout);
}

void PhoneServiceFinder::stopResolvingService()
{
    if (g_serviceBeingResolved && g_browser)
        g_browser->stopResolve(*g_serviceBeingResolved);
    g_serviceBeingResolved.reset();
}

void PhoneServiceFinder::showServiceSheet()
{
    // The user may take any time to choose; the resolve that follows is given its own timeout.
    m_searchTimer->stop();
    QWidget *window = m_owner.window ? m_owner.window() : nullptr;
    if (!window)
        return;
    const QList<NetService> shown = g_services;
    QStringList names;
    for (const NetService &s : shown)
        names.append(s.name);
    auto *sheet = QKSheetController::controller<PortNumberSheetController>();
    QPointer<PhoneServiceFinder> self(this);
    sheet->beginPortNumberSheetForWindow(window, names, this, [self, shown](PortNumberSheetController *ended) {
        if (!self)
            return;
        if (self->m_owner.sheetDidEnd)
            self->m_owner.sheetDidEnd();
        const int index = ended->theServiceIndex();
        // The services may have changed while the sheet was up: the row names what it showed.
        if (index < 0 || index >= shown.size())
            return;
        // If the sheet showed A, B and C and A has left since, row 1 still means B here, while in
        // g_services B has moved to 0.
        const NetService chosen = shown.at(index);
        self->resolveService(chosen);
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(chosen.name), kDefaultiPhoneName);
    });
}

void PhoneServiceFinder::didResolveAddress(const NetService &service, const QList<QHostAddress> &addresses,
                                           quint16 port)
{
    if (!g_serviceBeingResolved || !(*g_serviceBeingResolved == service))
        return;  // stopped, or gone, in the meantime
    QString address;
    // The first IPv4 address wins: of one IPv6 address followed by two IPv4 ones, the second entry
    // is taken.
    for (const QHostAddress &a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a.toString();
            break;
        }
    }
    if (address.isEmpty())
        return;  // no IPv4 address: this server is not used
    m_searchTimer->stop();
    // Set before resolved() runs, since the owner may read iPhonePath or wifiDocumentURL from
    // there.
    g_iPhonePath = phone::basePath(address, QString::number(port));
    if (m_owner.resolved)
        m_owner.resolved(QString::number(port));
}

void PhoneServiceFinder::didNotResolve(const NetService &service)
{
    if (m_owner.trace)
        m_owner.trace(QStringLiteral("\nNetService did not resolve\n"));
    if (g_serviceBeingResolved && *g_serviceBeingResolved == service) {
        // Cleared before giveUp, so that a new resolve the owner starts from nothingFound is not
        // wiped afterwards.
        g_serviceBeingResolved.reset();
        giveUp();
    }
}

void PhoneServiceFinder::giveUp()
{
    // Only the deadline ends here. The browser is left in place, so a service found late can still
    // be resolved.
    m_searchTimer->stop();
    if (m_owner.nothingFound)
        m_owner.nothingFound();
}

phone::ServerKind PhoneServiceFinder::serverKind(const QString &port) const
{
    // Without a browser the second argument is false, so the answer can differ once
    // shutDownNetServices has run.
    return phone::serverKind(port, g_browser && g_browser->namesServicesDirectly());
}

QUrl PhoneServiceFinder::wifiDocumentURL() const
{
    return phone::wifiDocumentURL(g_iPhonePath);
}
