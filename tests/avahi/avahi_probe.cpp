// The Avahi adapter against a real avahi-daemon (run-contract.sh starts one in
// a private network namespace and publishes "Test Phone" on port 8080): the
// service is found once, resolves to the namespace's IPv4 address and port,
// and is reported removed when its publisher ends. Makes no request to it.
//
//   avahi_probe ADDRESS PUBLISHER_PID

#include "platform/AvahiServiceDiscovery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

// Runs the event loop in slices of at most 50 ms until the condition holds or the time is up. The
// condition is asked once more at the end, so a signal delivered in the last slice still counts.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// Returns the exit status, so main can report and leave in one statement.
int failWith(const char *what)
{
    std::fprintf(stderr, "avahi_probe: %s\n", what);
    return 1;
}

}  // namespace

// The steps build on each other: the service found is the one resolved, and its publisher is ended
// only after that. The signal handlers write to locals of main, which are read after each wait.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return failWith("usage: avahi_probe ADDRESS PUBLISHER_PID");
    const QHostAddress expected(QString::fromLatin1(argv[1]));
    const pid_t publisher = pid_t(QByteArray(argv[2]).toLong());

    AvahiServiceDiscovery discovery;
    QList<NetService> found, removed;
    QList<QHostAddress> addresses;
    quint16 port = 0;
    QString notSearching;
    // Other services of the type are ignored here, while removals are collected unfiltered and
    // compared at the end.
    QObject::connect(&discovery, &ServiceDiscovery::didFindService, [&](const NetService &s, bool) {
        if (s.name == QLatin1String("Test Phone"))
            found.append(s);
    });
    QObject::connect(&discovery, &ServiceDiscovery::didRemoveService,
                     [&](const NetService &s, bool) { removed.append(s); });
    QObject::connect(&discovery, &ServiceDiscovery::didResolveAddress,
                     [&](const NetService &, const QList<QHostAddress> &a, quint16 p) {
                         addresses = a;
                         port = p;
                     });
    QObject::connect(&discovery, &ServiceDiscovery::didNotSearch, [&](const QString &r) { notSearching = r; });

    // The daemon may still be starting: search again until it answers.
    for (int attempt = 0; attempt < 20 && found.isEmpty(); ++attempt) {
        // A refusal left from the round before would end the next wait at once. Twenty rounds of
        // up to 1.5 s and a 200 ms pause give the daemon about 34 s.
        notSearching.clear();
        discovery.searchForServicesOfType(QStringLiteral("_http._tcp."), QString());
        waitFor([&] { return !found.isEmpty() || !notSearching.isEmpty(); }, 1500);
        if (found.isEmpty())
            QThread::msleep(200);
    }
    if (found.isEmpty())
        return failWith(qPrintable(QStringLiteral("\"Test Phone\" was not found (%1)").arg(notSearching)));
    // The condition is never true: this only handles events for 800 ms, so that a second report of
    // the same service has time to arrive.
    waitFor([] { return false; }, 800);
    if (found.size() != 1)
        return failWith("\"Test Phone\" was reported more than once");
    if (found.first().type != QLatin1String("_http._tcp.") || found.first().domain != QLatin1String("local."))
        return failWith(qPrintable(QStringLiteral("found as %1 in %2").arg(found.first().type, found.first().domain)));

    discovery.resolve(found.first(), 5.0);
    // Port 0 means no answer yet. The wait is a second longer than the 5 s given to the resolve.
    if (!waitFor([&] { return port != 0; }, 6000))
        return failWith("the resolve gave nothing within 5 s");
    // The list must hold exactly the expected address; a further one fails too.
    if (port != 8080 || addresses != QList<QHostAddress>{expected})
        return failWith(qPrintable(QStringLiteral("resolved to %1 port %2")
                                       .arg(addresses.isEmpty() ? QStringLiteral("nothing") : addresses.first().toString())
                                       .arg(port)));

    ::kill(publisher, SIGTERM);
    // The removal follows from ending the publisher, so it is waited for separately, up to 10 s.
    if (!waitFor([&] { return !removed.isEmpty(); }, 10000))
        return failWith("the removal was not reported");
    if (removed.size() != 1 || !(removed.first() == found.first()))
        return failWith("the removal named another service");
    std::printf("avahi_probe: found, resolved to %s:%u, removed\n", qPrintable(expected.toString()), unsigned(port));
    return 0;
}
