// Opens a 100,000-record datafile to its first shown record in the editor
// window, then moves through 1,000 records one by one, and prints the times
// and the peak memory.
//
//   bench_editor [--records N] [--moves M] [--keep FILE]
//
// Goals: the window is usable in under 1 s after the file is read; a move
// takes under 5 ms.

#include "DatafileDocument.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    int records = 100000;
    int moves = 1000;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--moves") && i + 1 < argc)
            moves = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir dir;
    // Qt picks its platform when QApplication is made, so this must come first. A platform already
    // set in the environment is kept, which allows a run with visible windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVANE_DEFAULTS_FILE", (dir.path() + QStringLiteral("/defaults.plist")).toUtf8());
    QApplication app(argc, argv);

    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.nv3")) : keep;
    // An existing --keep file is opened as it stands, and --records then has no effect on its
    // content.
    if (!QFile::exists(path))
        bench::writeDatafile(path, records,
                             {7, QStringLiteral("Basic"), [](std::mt19937_64 &rng) {
                                  return bench::sentence(rng, 20 + int(rng() % 60), bench::fewWords);
                              }});
    std::printf("datafile: %d records, %.1f MB\n", records, double(QFile(path).size()) / 1e6);

    // Both registrations come before the datafile is read and its windows are made, because the
    // cast to EditorWindowController below counts on that type.
    DatafileDocument::registerDocumentTypes();
    EditorWindowController::registerWithDocuments();

    double readMs = 0;
    auto *doc = bench::readDatafile(path, &readMs);
    if (!doc)
        return 1;

    QElapsedTimer timer;
    timer.start();
    doc->makeWindowControllers();
    doc->showWindows();
    // Handles the pending show and paint events inside the timed part, so the figure covers more
    // than the making of the window objects.
    QApplication::processEvents();
    auto *wc = qobject_cast<EditorWindowController *>(doc->windowControllers().first());
    const double windowMs = bench::msSince(timer);
    std::printf("read:   %8.1f ms\n", readMs);
    std::printf("window: %8.1f ms to the first shown record   %s\n", windowMs,
                bench::goal(windowMs < 1000.0, "goal < 1000 ms").c_str());

    timer.restart();
    double worst = 0;
    for (int i = 0; i < moves; ++i) {
        // Each move has a clock of its own because the goal is for the slowest one: 999 moves of 1
        // ms and one of 8 ms average about 1 ms and still miss it.
        QElapsedTimer one;
        one.start();
        wc->session().goToNextRecord();
        QApplication::processEvents();
        worst = std::max(worst, bench::msSince(one));
    }
    // The lower bound of 1 avoids a division by zero with --moves 0.
    const double moveMs = bench::msSince(timer) / std::max(1, moves);
    std::printf("moves:  %8.3f ms per record over %d moves, worst %.3f ms   %s\n", moveMs, moves, worst,
                bench::goal(worst < 5.0, "goal: every move < 5 ms").c_str());
    // The start of the text on screen, as a sign that the moves really reached a record.
    std::printf("shown:  %s\n", qPrintable(wc->freeformTextView()->rawString().left(40)));
    std::printf("peak memory: %.1f MB\n", double(bench::peakMemoryKB()) / 1024.0);
    doc->close();
    // The document belongs to this function, and it is closed and deleted while the application
    // object still exists.
    delete doc;
    bench::printGoalsSummary();
    return 0;
}
