#include "ModalPresenter.h"

#include "QtModalPresenter.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
ModalPresenter *g_installed = nullptr;
}

ModalPresenter::~ModalPresenter() = default;

void ModalPresenter::beginPrintPanel(QPrinter *, QWidget *, std::function<void(bool)> done)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done = std::move(done)] { done(false); },
                              Qt::QueuedConnection);
}

void ModalPresenter::beginPageLayoutPanel(QPrinter *, QWidget *, std::function<void(bool)> done)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done = std::move(done)] { done(false); },
                              Qt::QueuedConnection);
}

ModalPresenter *ModalPresenter::current()
{
    if (g_installed)
        return g_installed;
    static QtModalPresenter qtPresenter;
    return &qtPresenter;
}

void ModalPresenter::setCurrent(ModalPresenter *presenter)
{
    g_installed = presenter;
}

void ColorPanel::begin(const QColor &initial, const QString &title, QWidget *window,
                       std::function<void(std::optional<QColor>)> done)
{
    ModalPresenter::current()->beginColorPanel(initial, title, window, std::move(done));
}

void ModalPresenter::beginFontPanel(const QFont &, const QString &, QWidget *,
                                    std::function<void(std::optional<QFont>)> done)
{
    done(std::nullopt);
}

void FontPanel::begin(const QFont &initial, const QString &title, QWidget *window,
                      std::function<void(std::optional<QFont>)> done)
{
    ModalPresenter::current()->beginFontPanel(initial, title, window, std::move(done));
}

void Workspace::beep()
{
    ModalPresenter::current()->beep();
}

bool Workspace::openURL(const QString &url)
{
    return ModalPresenter::current()->openURL(url);
}

bool Workspace::openFile(const QString &path)
{
    return ModalPresenter::current()->openFile(path);
}

bool Workspace::revealFile(const QString &path)
{
    return ModalPresenter::current()->revealFile(path);
}
