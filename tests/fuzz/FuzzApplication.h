#pragma once

// The Qt application the text targets need (fonts, text layout), made once,
// headless unless the environment names a platform.

#include <QGuiApplication>

namespace fuzz {

inline void ensureGuiApplication()
{
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
}

}  // namespace fuzz
