#pragma once

// Finding the phone app's server, shared by the windows that talk to it: the
// search for "_http._tcp." services, the choice among several (the one named by
// the user default "DefaultiPhoneName", else the service sheet), the resolve to
// an IPv4 address and port, and the phone base URL "http://%@:%@/". What the
// port means is the owner's: resolved() hands it the port text once the base
// URL is set.
//
// Where it does more than pick the first batch: services seen after the choice
// are still gathered, so a sheet shown again (a server on another port) offers
// them; the sheet's answer is read from the list it showed; and when no server
// answers within searchTimeout (or the search cannot run, or the resolve
// fails), nothingFound() tells the owner. Servers the user named (a static
// list) have no such deadline: the list says at once whether it names any.

#include "ServiceDiscovery.h"
#include "formats/PhoneProtocol.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QTimer;

class PhoneServiceFinder : public QObject {
    Q_OBJECT
public:
    struct Owner {
        std::function<QWidget *()> window;                 // carries the service sheet
        std::function<void(const QString &port)> resolved; // the base URL is set
        std::function<void()> sheetDidEnd;                 // the sheet ended with OK
        std::function<void()> nothingFound;
        std::function<void(const QString &)> trace;        // the discovery's own trace lines (may be empty)
    };

    PhoneServiceFinder(Owner owner, QObject *parent = nullptr);
    ~PhoneServiceFinder() override;

    // A new search replacing the old one.
    void beginWiFiConnection();
    // Stops the search and the resolve and forgets the services.
    void shutDownNetServices();
    // The service sheet with the services gathered.
    void showServiceSheet();
    // After the owner acted on a resolve: the resolve stops and the service is forgotten.
    void stopResolvingService();

    QString iPhonePath() const { return g_iPhonePath; }
    void setIPhonePath(const QString &path) { g_iPhonePath = path; }
    bool serviceChosen() const { return g_serviceChosen; }
    void setServiceChosen(bool chosen) { g_serviceChosen = chosen; }
    qint32 wifiOperation() const { return g_WiFiOperation; }
    void setWiFiOperation(qint32 operation) { g_WiFiOperation = operation; }
    QUrl wifiDocumentURL() const;
    const QList<NetService> &services() const { return g_services; }
    std::optional<NetService> serviceBeingResolved() const { return g_serviceBeingResolved; }
    bool isSearching() const { return g_browser != nullptr; }
    // What the port of the server resolved last says.
    phone::ServerKind serverKind(const QString &port) const;

    // How long to wait for a phone server before nothingFound (tests shorten it).
    static int searchTimeoutMs();
    static void setSearchTimeoutMs(int ms);

private:
    void didFindService(const NetService &service, bool moreComing);
    void didRemoveService(const NetService &service);
    void didResolveAddress(const NetService &service, const QList<QHostAddress> &addresses, quint16 port);
    void didNotResolve(const NetService &service);
    void resolveService(const NetService &service);
    void giveUp();

    Owner m_owner;
    QPointer<ServiceDiscovery> g_browser;
    QList<NetService> g_services;
    std::optional<NetService> g_serviceBeingResolved;
    bool g_serviceChosen = false;
    QString g_iPhonePath;
    qint32 g_WiFiOperation = 0;
    QTimer *m_searchTimer = nullptr;
};
