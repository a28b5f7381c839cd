// Validates every menu item and toolbar item of an editor window showing a
// 100,000-record datafile, as opening each menu and a toolbar update do, and
// prints the time of one whole pass.
//
//   bench_validation [--records N] [--passes P] [--keep FILE]
//
// Goal: a pass over every item takes under 2 ms, so opening a menu never lags.

#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "EditorToolbarController.h"
#include "EditorWindowController.h"
#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/Toolbar.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Every menu item of the menu and its submenus, as the menus validate them when they open.
void collectMenus(QMenu *menu, QList<QMenu *> &menus)
{
    if (!menu || menus.contains(menu))
        return;
    menus.append(menu);
    for (QAction *a : menu->actions())
        collectMenus(a->menu<QMenu *>(), menus);
}

}  // namespace

int main(int argc, char *argv[])
{
    int records = 100000;
    int passes = 200;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--passes") && i + 1 < argc)
            passes = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVANE_DEFAULTS_FILE", (dir.path() + QStringLiteral("/defaults.plist")).toUtf8());
    // A home with its Datafiles folder: the first start asks for none.
    qputenv("HOME", dir.path().toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("Documents/Norvane/Norvane Pro Datafiles")));
    QApplication app(argc, argv);

    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.nv3")) : keep;
    if (!QFile::exists(path))
        bench::writeDatafile(path, records,
                             {7, QStringLiteral("Basic"), [](std::mt19937_64 &rng) {
                                  return bench::sentence(rng, 20 + int(rng() % 60), bench::fewWords);
                              }});
    std::printf("datafile: %d records, %.1f MB\n", records, double(QFile(path).size()) / 1e6);

    DatafileDocument::registerDocumentTypes();
    registerCommandFolders();
    UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
    MainController controller;
    controller.launch();

    double readMs = 0;
    auto *doc = bench::readDatafile(path, &readMs);
    if (!doc)
        return 1;
    doc->makeWindowControllers();
    doc->showWindows();
    QApplication::processEvents();
    auto *wc = qobject_cast<EditorWindowController *>(doc->windowControllers().first());
    auto *window = qobject_cast<QMainWindow *>(wc ? wc->window() : nullptr);
    if (!window || !window->menuBar() || !wc->editorToolbarController()->toolbar()) {
        std::fprintf(stderr, "the editor window has no menu bar or toolbar\n");
        return 1;
    }
    wc->session().goToNextRecord();  // a history of two records, as after some use

    QList<QMenu *> menus;
    for (QAction *a : window->menuBar()->actions())
        collectMenus(a->menu<QMenu *>(), menus);
    int menuItems = 0;
    for (QMenu *menu : menus)
        for (QAction *a : menu->actions())
            menuItems += qobject_cast<MenuItem *>(a) ? 1 : 0;
    // The palette's items too, not only those shown.
    ToolbarItemArray toolbarItems;
    for (const ToolbarItemPtr &item : wc->editorToolbarController()->toolbarItems()) {
        if (item->isGroup())
            toolbarItems.append(item->subitems());
        else
            toolbarItems.append(item);
    }

    int enabled = 0;
    const auto pass = [&] {
        enabled = 0;
        for (QMenu *menu : std::as_const(menus)) {
            MenuItem::validateMenu(menu);
            for (QAction *a : menu->actions())
                enabled += a->isEnabled() ? 1 : 0;
        }
        for (const ToolbarItemPtr &item : std::as_const(toolbarItems))
            enabled += item->validate(window) ? 1 : 0;
    };
    pass();  // builds the chain's table once
    std::vector<double> times;
    times.reserve(size_t(passes));
    for (int i = 0; i < passes; ++i) {
        QElapsedTimer timer;
        timer.start();
        pass();
        times.push_back(bench::msSince(timer));
    }
    std::sort(times.begin(), times.end());
    std::printf("items:  %d menu items in %lld menus, %lld toolbar items; %d enabled\n", menuItems,
                qlonglong(menus.size()), qlonglong(toolbarItems.size()), enabled);
    std::printf("pass:   median %.3f ms, fastest %.3f ms, slowest %.3f ms over %d passes   %s\n",
                times[times.size() / 2], times.front(), times.back(), passes,
                bench::goal(times[times.size() / 2] < 2.0, "goal: median < 2 ms").c_str());
    doc->close();
    QApplication::processEvents();
    bench::printGoalsSummary();
    return 0;
}
