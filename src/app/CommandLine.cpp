/*
 * Sorts the arguments into options and datafile names, and builds the texts to print, leaving
 * printing and exiting to the caller. It reads arguments in two stages that share the same tests
 * for help and version. The early stage passes over whatever it does not know, since Qt's options
 * are still present; the full parse treats an unknown option as an error.
 */
#include "CommandLine.h"

#include "ApplicationIdentity.h"

namespace CommandLine {

namespace {

bool isHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

bool isVersion(const QString &arg)
{
    return arg == QLatin1String("--version") || arg == QLatin1String("-v");
}

}  // namespace

// The first help, version or unknown option decides the result and drops the files collected so
// far: "a.nv3 --help" gives Help with no files.
Parsed parse(const QStringList &args)
{
    Parsed parsed;
    bool options = true;
    for (const QString &arg : args) {
        if (options && arg == QLatin1String("--")) {
            // Only the first "--" is swallowed. In "-- -x.nv3 --" both later arguments become
            // files.
            options = false;
        } else if (options && isHelp(arg)) {
            return Parsed{Parsed::Action::Help, {}, {}};
        } else if (options && isVersion(arg)) {
            return Parsed{Parsed::Action::Version, {}, {}};
        } else if (options && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            return Parsed{Parsed::Action::Error, {}, QStringLiteral("unknown option %1").arg(arg)};
        } else {
            // A lone "-" also arrives here and counts as a file name.
            parsed.files.append(arg);
        }
    }
    return parsed;
}

Parsed::Action earlyAction(const QStringList &args)
{
    for (const QString &arg : args) {
        if (arg == QLatin1String("--"))
            break;
        if (isHelp(arg))
            return Parsed::Action::Help;
        if (isVersion(arg))
            return Parsed::Action::Version;
    }
    // Run means only that neither option was found, not that the arguments are valid; parse
    // decides that later.
    return Parsed::Action::Run;
}

QString usageText(const QString &program)
{
    return QStringLiteral(
               "Usage: %1 [OPTION]... [DATAFILE]...\n"
               "A personal record keeper: opens each DATAFILE (.nv3 or .nvm) in a window of its own.\n"
               "Without a DATAFILE it opens those marked to open at launch; Preferences can have it\n"
               "reopen the previous session as well.\n"
               "\n"
               "  -h, --help       show this text and end\n"
               "  -v, --version    show the version and end\n"
               "  --               the arguments after it are datafiles, even those starting with -\n"
               "\n"
               "Qt's own options work too, e.g. -platform offscreen, -style fusion, -reverse.\n"
               "\n"
               "Environment:\n"
               "  NORVANE_PHONE_SERVERS   phones to use without looking on the network: Name=host:port;...\n"
               "\n"
               "The user guide opens from Help > Norvane Pro Help (F1); it is installed in\n"
               "share/doc/norvane-pro/help beside the program's folder.\n")
        .arg(program);
}

QString versionText()
{
    // The text ends with its own newline, as the usage text does, so it can be printed unchanged.
    return QStringLiteral("%1 %2\n").arg(ApplicationIdentity::name(), ApplicationIdentity::version());
}

}  // namespace CommandLine
