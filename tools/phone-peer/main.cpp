// phone-peer: a stand-in for the phone app's WiFi server, for tests and for
// trying WiFi synchronisation without a phone. See usage() for the options.

#include "PeerServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

// Read end first, write end second. Global because a signal handler gets no context argument.
int s_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls, allocation and locks are not allowed, so it only passes
// the signal's number through the pipe; write() is async-signal-safe.
void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[1], &byte, 1);
}

// Ctrl+C and kill end the event loop, so that the peer says why it stops and
// lets go of an upload it was storing.
void stopOnSignals(QCoreApplication &app, QString &why)
{
    if (::pipe(s_signalPipe) != 0)
        return;
    // Turns the byte in the pipe into an ordinary event, so the lambda runs in the event loop and
    // may use Qt freely. The app owns the notifier, and why has to outlive the loop because it is
    // captured by reference.
    auto *notifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, &why] {
        unsigned char number = 0;
        if (::read(s_signalPipe[0], &number, 1) == 1)
            why = number == SIGINT ? QStringLiteral("interrupted") : QStringLiteral("asked to stop");
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    peer::PeerOptions options;
    QString message;
    if (!peer::parseOptions(arguments, &options, &message)) {
        std::fprintf(stderr, "phone-peer: %s\n\n%s", qPrintable(message), qPrintable(peer::usage()));
        // A refusal without a message still prints the usage but counts as success; a bad option
        // exits with 2, and a failure to listen with 1.
        return message.isEmpty() ? 0 : 2;
    }
    peer::PeerServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "phone-peer: cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    // The port comes from the server, not the options, because port 0 lets the system choose one.
    std::printf("LISTENING %s:%u\n", qPrintable(options.bind.toString()), unsigned(server.serverPort()));
    // Stdout is fully buffered when it is a pipe, so without the flush a program waiting for this
    // line would not see it until the peer ends.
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
        // A failed announcement is only reported, and the peer goes on serving at its address.
        if (!publisher.waitForStarted(3000))
            std::fprintf(stderr, "phone-peer: cannot announce the service: avahi-publish did not start\n");
    }
    QString why;
    stopOnSignals(app, why);
    QObject::connect(&server, &peer::PeerServer::finished, &app, [&app, &why](const QString &reason) {
        why = reason;
        app.quit();
    });
    const int code = app.exec();
    std::fprintf(stderr, "phone-peer: stopping: %s\n", qPrintable(why.isEmpty() ? QStringLiteral("done") : why));
    // The announcement lasts as long as avahi-publish runs, so it is ended with the peer and given
    // up to two seconds to exit.
    if (publisher.state() != QProcess::NotRunning) {
        publisher.terminate();
        publisher.waitForFinished(2000);
    }
    return code;
}
