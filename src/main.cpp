#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "platform/Timer.h"
#include "platform/WriteQueue.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane Pro"));
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    // Ties the windows to the installed desktop entry (its name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("norvane-pro"));

    registerCommandFolders();
    MainController controller;
    controller.setLaunchPaths(app.arguments().mid(1));
    // Launching runs once the event loop has started, as the platform's does.
    Timer::performAfterDelay(0, &controller, [&controller] { controller.launch(); });
    const int code = app.exec();
    // However the loop ended, no write is cut off.
    WriteQueue::waitForAll();
    return code;
}
