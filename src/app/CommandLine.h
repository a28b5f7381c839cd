#pragma once

// The program's command line: the datafiles to open, --help and --version.
// Qt has taken its own options (-platform, -style, ...) out before the rest is
// read; "--" ends the options, so a datafile whose name starts with "-" can be
// given after it.

#include <QString>
#include <QStringList>

namespace CommandLine {

struct Parsed {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QStringList files;  // Run: the datafiles to open, as given
    QString error;      // Error: what was wrong, for standard error
};

// args without the program's name.
Parsed parse(const QStringList &args);
// Whether args ask only for --help or --version, read before the application
// starts, so that neither needs a display.
Parsed::Action earlyAction(const QStringList &args);

// The texts the program prints: the usage (--help) and "Norvane Pro VERSION" (--version).
QString usageText(const QString &program);
QString versionText();

}  // namespace CommandLine
