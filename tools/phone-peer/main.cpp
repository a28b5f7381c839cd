// phone-peer: a stand-in for the phone app's WiFi server, for tests and for
// trying WiFi synchronisation without a phone. See usage() for the options.

#include "PeerServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    peer::PeerOptions options;
    QString message;
    if (!peer::parseOptions(arguments, &options, &message)) {
        std::fprintf(stderr, "phone-peer: %s\n\n%s", qPrintable(message), qPrintable(peer::usage()));
        return message.isEmpty() ? 0 : 2;
    }
    peer::PeerServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "phone-peer: cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("LISTENING %s:%u\n", qPrintable(options.bind.toString()), unsigned(server.serverPort()));
    std::fflush(stdout);
    std::fprintf(stderr, "phone-peer: serving the %s datafiles of %s as \"%s\"; plain HTTP without any login: "
                         "anyone who reaches the address can read and replace them\n",
                 qPrintable(server.kind()), qPrintable(options.root), qPrintable(options.name));

    QProcess publisher;
    if (arguments.contains(QStringLiteral("--publish"))) {
        if (options.bind == QHostAddress(QHostAddress::LocalHost))
            std::fprintf(stderr, "phone-peer: the network announces this machine's own addresses, never "
                                 "127.0.0.1: use --bind 0.0.0.0 for a phone-like peer on the network\n");
        publisher.setProcessChannelMode(QProcess::ForwardedChannels);
        publisher.start(QStringLiteral("avahi-publish"),
                        {QStringLiteral("-s"), options.name, QStringLiteral("_http._tcp"),
                         QString::number(server.serverPort())});
        if (!publisher.waitForStarted(3000))
            std::fprintf(stderr, "phone-peer: cannot announce the service: avahi-publish did not start\n");
    }
    QObject::connect(&server, &peer::PeerServer::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    const int code = app.exec();
    if (publisher.state() != QProcess::NotRunning) {
        publisher.terminate();
        publisher.waitForFinished(2000);
    }
    return code;
}
