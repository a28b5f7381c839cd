// The peer's command line.

#include "PeerArchives.h"
#include "PeerServer.h"

#include <QDir>

namespace peer {

// The text is kept by hand beside parseOptions(), so a new flag or a changed default has to be
// entered in both places.
QString usage()
{
    return QStringLiteral(
        "usage: phone-peer --root FOLDER [options]\n"
        "  --root FOLDER            the phone's datafiles (GET serves them, POST stores into it, LIST lists them)\n"
        "  --port N                 8080 (desktop datafiles, the default) or 8088 (mobile); 0 picks a free port\n"
        "  --kind nv3|nvm           which datafiles it lists (default: nvm for port 8088, else nv3)\n"
        "  --bind ADDRESS           default 127.0.0.1\n"
        "  --name NAME              the service name (default \"Test Phone\")\n"
        "  --publish                announce the service on the network (avahi-publish)\n"
        "  --log FILE               one JSON line per request; --keep-bodies also keeps FILE.N.bin\n"
        "  --list-format binary|xml the LIST reply's property-list form\n"
        "  --extra-title TITLE      LIST adds this title (repeatable)\n"
        "faults (for the methods of --fault-methods GET,POST,LIST; all by default):\n"
        "  --delay-ms N  --drip BYTES_PER_SECOND  --die-after-bytes N  --garbage  --html plain|marker\n"
        "  --huge N  --status CODE  --not-found-status CODE  --empty-first\n"
        "  --bad-archive cycle|range|deep|wrongroot|nontitle|class\n"
        "  --exit-after-requests N  --max-seconds N (ends after N seconds; by default it runs until stopped)\n"
        "Prints \"LISTENING ADDRESS:PORT\" once it listens, and why when it stops.\n");
}

// Reads the flags from left to right into *options. False with an empty message means that help
// was asked for; false with a message means a bad command line. Flags read before the bad one have
// already been stored, so *options is not to be used after false.
bool parseOptions(const QStringList &arguments, PeerOptions *options, QString *message)
{
    message->clear();
    // Reads the value after the flag at i and steps i onto it, so the loop's own ++i moves on to
    // the next flag. A missing, malformed or negative value fails, and *out has then been
    // overwritten all the same.
    auto number = [&](qsizetype &i, qint64 *out) {
        bool ok = false;
        const QString flag = arguments.at(i);
        *out = i + 1 < arguments.size() ? arguments.at(i + 1).toLongLong(&ok) : 0;
        if (!ok || *out < 0) {
            *message = QStringLiteral("%1 needs a number").arg(flag);
            return false;
        }
        ++i;
        return true;
    };
    // Takes the next argument whatever it looks like, so "--name --publish" sets the name to
    // "--publish".
    auto text = [&](qsizetype &i, QString *out) {
        if (i + 1 >= arguments.size()) {
            *message = QStringLiteral("%1 needs a value").arg(arguments.at(i));
            return false;
        }
        *out = arguments.at(++i);
        return true;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Stays bound to the flag after number() or text() has moved i to the value, so later
        // tests and messages still see the flag.
        const QString &a = arguments.at(i);
        qint64 n = 0;
        QString s;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            return false;
        } else if (a == QLatin1String("--root")) {
            if (!text(i, &s))
                return false;
            // Made absolute here, so a later change of the working directory does not move the
            // root.
            options->root = QDir(s).absolutePath();
        } else if (a == QLatin1String("--port")) {
            // The upper bound keeps the cast to quint16 exact: 70000 would otherwise wrap to 4464.
            // The message replaces the one number() may have set.
            if (!number(i, &n) || n > 65535) {
                *message = QStringLiteral("--port needs a port number");
                return false;
            }
            options->port = quint16(n);
        } else if (a == QLatin1String("--kind")) {
            if (!text(i, &s) || (s != QLatin1String("nv3") && s != QLatin1String("nvm"))) {
                *message = QStringLiteral("--kind is nv3 or nvm");
                return false;
            }
            // Left empty when the flag is not given; PeerServer then picks the kind from the port.
            options->kind = s;
        } else if (a == QLatin1String("--bind")) {
            // setAddress() parses a numeric address and looks nothing up, so a host name such as
            // "localhost" is refused.
            if (!text(i, &s) || !options->bind.setAddress(s)) {
                *message = QStringLiteral("--bind needs an address");
                return false;
            }
        } else if (a == QLatin1String("--name")) {
            if (!text(i, &options->name))
                return false;
        } else if (a == QLatin1String("--publish")) {
            // main() starts the announcement.
        } else if (a == QLatin1String("--log")) {
            if (!text(i, &options->logPath))
                return false;
        } else if (a == QLatin1String("--keep-bodies")) {
            options->keepBodies = true;
        } else if (a == QLatin1String("--list-format")) {
            if (!text(i, &s) || (s != QLatin1String("binary") && s != QLatin1String("xml"))) {
                *message = QStringLiteral("--list-format is binary or xml");
                return false;
            }
            options->xmlList = s == QLatin1String("xml");
        } else if (a == QLatin1String("--extra-title")) {
            if (!text(i, &s))
                return false;
            options->extraTitles.append(s);
        } else if (a == QLatin1String("--fault-methods")) {
            if (!text(i, &s))
                return false;
            // "GET,,POST" gives two methods. Names are neither trimmed nor changed in case, and
            // the server compares them exactly, so "get" matches no GET request. A value of only
            // commas gives an empty list, which the server takes as every method.
            options->faultMethods = s.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (a == QLatin1String("--delay-ms")) {
            if (!number(i, &n))
                return false;
            // Capped at one hour, which also keeps the cast to int exact.
            options->delayMs = int(qMin<qint64>(n, 3600000));
        } else if (a == QLatin1String("--drip")) {
            if (!number(i, &n))
                return false;
            // The cap keeps the value within int; 0 leaves replies undripped.
            options->dripBytesPerSecond = int(qMin<qint64>(n, 1 << 30));
        } else if (a == QLatin1String("--die-after-bytes")) {
            // 0 counts as a limit here, not as off: the server tests for >= 0 and then closes
            // before the first reply byte.
            if (!number(i, &options->dieAfterBytes))
                return false;
        } else if (a == QLatin1String("--garbage")) {
            options->garbage = true;
        } else if (a == QLatin1String("--html")) {
            if (!text(i, &s) || (s != QLatin1String("plain") && s != QLatin1String("marker"))) {
                *message = QStringLiteral("--html is plain or marker");
                return false;
            }
            options->html = s;
        } else if (a == QLatin1String("--huge")) {
            // 0 switches this on as well, and gives a reply with an empty body.
            if (!number(i, &options->hugeBytes))
                return false;
        } else if (a == QLatin1String("--status") || a == QLatin1String("--not-found-status")) {
            // Only codes from 100 to 599 pass, so the status line has three digits. One branch
            // serves both flags, and the flag's own name picks the field.
            if (!number(i, &n) || n < 100 || n > 599) {
                *message = QStringLiteral("%1 needs a status code").arg(a);
                return false;
            }
            (a == QLatin1String("--status") ? options->status : options->notFoundStatus) = int(n);
        } else if (a == QLatin1String("--empty-first")) {
            options->emptyFirst = true;
        } else if (a == QLatin1String("--bad-archive")) {
            // The kinds come from the code that builds the archives, so the check and its message
            // follow that list.
            if (!text(i, &s) || !badListArchiveKinds().contains(s)) {
                *message = QStringLiteral("--bad-archive is one of %1").arg(badListArchiveKinds().join(QLatin1Char('|')));
                return false;
            }
            options->badArchive = s;
        } else if (a == QLatin1String("--exit-after-requests")) {
            if (!number(i, &n))
                return false;
            // With 0 the first complete request is already one too many, and its connection is
            // dropped without a reply.
            options->exitAfterRequests = int(qMin<qint64>(n, 1 << 30));
        } else if (a == QLatin1String("--max-seconds")) {
            if (!number(i, &n))
                return false;
            // One day at most: the server multiplies by 1000, and 86400000 ms still fits an int.
            options->maxSeconds = int(qMin(n, qint64(86400)));
        } else {
            *message = QStringLiteral("unknown option %1").arg(a);
            return false;
        }
    }
    // Checked after the loop, so --root can stand anywhere among the flags.
    if (options->root.isEmpty()) {
        *message = QStringLiteral("--root is needed");
        return false;
    }
    return true;
}

}  // namespace peer
