// Opens a 100,000-record datafile in List view, scrolls its table from the top
// to the bottom a page at a time (each page painted), then sorts the records
// by a column from the right-click menu, and prints the times and the peak
// memory.
//
//   bench_listview [--records N] [--keep FILE] [--no-scroll]
//
// Goals: every page under 16 ms (scrolling never stalls); a sort under 1 s.

#include "DatafileDocument.h"
#include "EditorSplitter.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "MenuItem.h"
#include "BenchSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The right-click menu of a cell, as the table opens it.
QMenu *sortMenuOfCell(QAbstractItemView *table, int row, int column)
{
    const QPoint at = table->visualRect(table->model()->index(row, column)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Chooses a quick sort from the cell's menu; the time to the repainted table.
double sortFromMenu(QAbstractItemView *table, int column, const QString &action)
{
    QMenu *menu = sortMenuOfCell(table, 0, column);
    if (!menu)
        return -1;
    MenuItem *chosen = nullptr;
    for (QAction *a : menu->actions())
        if (auto *item = qobject_cast<MenuItem *>(a); item && item->actionName() == action)
            chosen = item;
    menu->hide();
    if (!chosen)
        return -1;
    QElapsedTimer timer;
    timer.start();
    chosen->trigger();
    table->viewport()->repaint();
    QApplication::processEvents();
    return bench::msSince(timer);
}

}  // namespace

int main(int argc, char *argv[])
{
    int records = 100000;
    QString keep;
    bool scroll = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-scroll"))
            scroll = false;
    }
    QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVANE_DEFAULTS_FILE", (dir.path() + QStringLiteral("/defaults.plist")).toUtf8());
    QApplication app(argc, argv);

    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.nv3")) : keep;
    if (!QFile::exists(path))
        bench::writeDatafile(path, records, {11, QStringLiteral("List"), [](std::mt19937_64 &rng) {
                                                 // Several lines: the text column shows the first.
                                                 return bench::sentence(rng, 10 + int(rng() % 40), bench::fewWords)
                                                        + QLatin1Char('\n') + bench::sentence(rng, 40, bench::fewWords);
                                             }});
    std::printf("datafile: %d records, %.1f MB\n", records, double(QFile(path).size()) / 1e6);

    DatafileDocument::registerDocumentTypes();
    EditorWindowController::registerWithDocuments();

    // ---- open in List view
    QElapsedTimer timer;
    timer.start();
    auto *doc = new DatafileDocument;
    doc->setFileType(DatafileDocument::desktopTypeName);
    if (!doc->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    doc->setFileURL(path);
    const double readMs = bench::msSince(timer);
    timer.restart();
    doc->makeWindowControllers();
    doc->showWindows();
    auto *wc = qobject_cast<EditorWindowController *>(doc->windowControllers().first());
    EditorTableController *tc = wc->editorTableController();
    ZVTableView *list = tc->listTableView();
    list->viewport()->repaint();
    QApplication::processEvents();
    const double windowMs = bench::msSince(timer);
    if (tc->currentTableViewName() != EditorTableController::ListMode) {
        std::fprintf(stderr, "the window did not open in List view\n");
        return 1;
    }
    std::printf("read:   %8.1f ms\n", readMs);
    std::printf("open:   %8.1f ms to the painted List view of %d rows\n", windowMs, list->model()->rowCount());

    // ---- scroll from top to bottom, one page at a time
    // A large window whose table takes most of it: pages of about 45 rows.
    wc->window()->resize(1400, 1000);
    QApplication::processEvents();
    wc->splitterView()->setPaneHeights(800, 100);
    QApplication::processEvents();
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    std::vector<double> pages;
    const int step = std::max(1, bar->pageStep());
    timer.restart();
    while (scroll) {
        QElapsedTimer one;
        one.start();
        bar->setValue(std::min(bar->maximum(), bar->value() + step));
        list->viewport()->repaint();
        QApplication::processEvents();
        pages.push_back(bench::msSince(one));
        if (bar->value() >= bar->maximum())
            break;
    }
    const double scrollMs = bench::msSince(timer);
    if (scroll) {
        std::vector<double> sorted = pages;
        std::sort(sorted.begin(), sorted.end());
        const double mean = scrollMs / double(pages.size());
        const double p99 = sorted.at(std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99)));
        const size_t slow = size_t(std::count_if(pages.begin(), pages.end(), [](double ms) { return ms >= 16.0; }));
        std::printf("scroll: %zu pages of %d rows in %.1f ms: mean %.3f ms, p99 %.3f ms, worst %.3f ms, %zu pages "
                    "at 16 ms or more   %s\n",
                    pages.size(), step, scrollMs, mean, p99, sorted.back(), slow,
                    bench::goal(slow == 0, "goal: no page at 16 ms or more").c_str());
    }

    // ---- sort by a column from the right-click menu
    const double alphaMs = sortFromMenu(list, 0, QStringLiteral("sortAlpha:"));
    std::printf("sort:   %8.1f ms, Name alphabetically; first row \"%s\"   %s\n", alphaMs,
                qPrintable(list->model()->index(0, 0).data().toString()),
                bench::goal(alphaMs < 1000.0, "goal < 1000 ms").c_str());
    const double reverseMs = sortFromMenu(list, 2, QStringLiteral("sortAlphaReverse:"));
    std::printf("sort:   %8.1f ms, City descending   %s\n", reverseMs,
                bench::goal(reverseMs < 1000.0, "goal < 1000 ms").c_str());
    const double textMs = sortFromMenu(list, 5, QStringLiteral("sortAlpha:"));
    std::printf("sort:   %8.1f ms, the freeform text   %s\n", textMs,
                bench::goal(textMs < 1000.0, "goal < 1000 ms").c_str());

    // ---- Option-click on a header: the column fitted to its widest cell
    timer.restart();
    tc->adjustColumnWidthToFieldContent(list, qobject_cast<QKTableDataModel *>(list->model())->columns().at(0));
    std::printf("fit:    %8.1f ms, Name to its widest of %d cells\n", bench::msSince(timer), list->model()->rowCount());
    std::printf("peak memory: %.1f MB\n", double(bench::peakMemoryKB()) / 1024.0);
    doc->close();
    delete doc;
    bench::printGoalsSummary();
    return 0;
}
