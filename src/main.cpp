#include "app/ApplicationIdentity.h"
#include "app/CommandLine.h"
#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "platform/MemoryTuning.h"
#include "platform/Timer.h"
#include "platform/WriteQueue.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

int print(std::FILE *stream, const QString &text, int code)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    return code;
}

}  // namespace

int main(int argc, char **argv)
{
    // --help and --version need no display, so they are answered before Qt starts.
    const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QString();
    switch (CommandLine::earlyAction(argumentsOf(argc, argv))) {
    case CommandLine::Parsed::Action::Help: return print(stdout, CommandLine::usageText(program), 0);
    case CommandLine::Parsed::Action::Version: return print(stdout, CommandLine::versionText(), 0);
    default: break;
    }

    MemoryTuning::forLargeDatafiles();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane Pro"));
    QApplication::setApplicationVersion(ApplicationIdentity::version());
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    // Ties the windows to the installed desktop entry (its name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("norvane-pro"));
    ApplicationIdentity::installIcon();

    // What Qt took for its own options is gone from the arguments by now.
    const CommandLine::Parsed parsed = CommandLine::parse(app.arguments().mid(1));
    if (parsed.action == CommandLine::Parsed::Action::Error)
        return print(stderr, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, parsed.error), 2);

    registerCommandFolders();
    MainController controller;
    controller.setLaunchPaths(parsed.files);
    // Launching runs once the event loop has started, as the platform's does.
    Timer::performAfterDelay(0, &controller, [&controller] { controller.launch(); });
    const int code = app.exec();
    // However the loop ended, no write is cut off.
    WriteQueue::waitForAll();
    return code;
}
