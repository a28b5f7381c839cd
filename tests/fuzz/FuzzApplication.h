#pragma once

// The Qt application the targets need, made once, headless unless the
// environment names a platform, its log silent: a QGuiApplication for the text
// targets (fonts, text layout), a QApplication for those that make widgets
// (which they never show).

#include <QApplication>
#include <QGuiApplication>

namespace fuzz {

namespace detail {

template<class App>
App *makeApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the readers log about bad input would bury the fuzzer's own report.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    return new App(argc, argv);
}

}  // namespace detail

inline void ensureGuiApplication()
{
    static QGuiApplication *app = detail::makeApplication<QGuiApplication>();
    Q_UNUSED(app);
}

inline void ensureApplication()
{
    static QApplication *app = [] {
        QApplication *made = detail::makeApplication<QApplication>();
        QApplication::setQuitOnLastWindowClosed(false);
        return made;
    }();
    Q_UNUSED(app);
}

}  // namespace fuzz
