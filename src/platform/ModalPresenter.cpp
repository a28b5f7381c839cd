#include "ModalPresenter.h"

#include "QtModalPresenter.h"

namespace {
ModalPresenter *g_installed = nullptr;
}

ModalPresenter::~ModalPresenter() = default;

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
