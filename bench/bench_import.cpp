// Imports a CSV file of 100,000 lines of 8 values (about 15 MB; 5% of the
// values quoted, 1% of the lines with a value missing or one too many) through
// File > Import > CSV File: into a new datafile, and appended to a datafile of
// 50,000 records shown in List view (50,000 and 100,000 lines, to see that
// appending grows linearly). Prints the times and the peak memory beside
// Python's csv module reading the same file in the same run.
//
//   bench_import [--rows N] [--keep FOLDER]
//
// Each import is timed from the menu action to the painted window, fastest of three runs.
//
// Goals: the whole import into a new datafile under 2 s; appending 100,000
// lines within 2.5 times the time of 50,000; peak memory above what the
// application held before the import under 3 times the file plus the datafile
// it ends with.

#include "BenchPresenter.h"
#include "BenchSupport.h"

#include "DatafileDocument.h"
#include "DocumentController.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "ImportSheetController.h"
#include "MainController.h"
#include "ModalPresenter.h"
#include "QKSheetController.h"
#include "SubsetSortedData.h"
#include "WindowTracker.h"
#include "app/CommandFolders.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace {

// Python's csv module reading the file: seconds and its own peak memory (kB) above its start.
const char kPythonReader[] = R"(
import csv, resource, sys, time
start = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
t = time.perf_counter()
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
elapsed = time.perf_counter() - t
print(elapsed, len(rows), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - start)
)";

// One value: three to five words; now and then one that needs quotes.
QString value(std::mt19937_64 &rng, bool quoted)
{
    QString v = bench::sentence(rng, 3 + int(rng() % 3), bench::manyWords);
    if (!quoted)
        return v;
    v.insert(int(rng() % std::uint64_t(v.size())), rng() % 2 ? QStringLiteral(", ") : QStringLiteral("\"x\" "));
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QByteArray csvText(int rows, unsigned seed)
{
    std::mt19937_64 rng(seed);
    QString text;
    for (int r = 0; r < rows; ++r) {
        int count = 8;
        // The first line fixes the count, so it is never one of the malformed ones.
        if (r > 0 && rng() % 100 == 0)
            count = rng() % 2 ? 7 : 9;
        for (int c = 0; c < count; ++c) {
            if (c)
                text += QLatin1Char(',');
            text += value(rng, rng() % 100 < 5);
        }
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

// Stands in for the user: the open panel chooses the file, the options sheet is
// answered with the mode, alerts with OK, and anything else is cancelled.
class ImportPresenter : public bench::QuietPresenter {
public:
    bool append = false;
    std::function<void()> sheetShown;
    std::function<void()> importDone;

    void showSheet(QWidget *dialog, QWidget *) override
    {
        auto *sheet = qobject_cast<ImportSheetController *>(WindowController::controllerForWidget(dialog));
        if (!sheet)
            return;
        if (sheetShown)
            sheetShown();
        QTimer::singleShot(0, [this, sheet] {
            (append ? sheet->appendToCurrent() : sheet->createNew())->setChecked(true);
            sheet->okay();
            if (importDone)
                importDone();
        });
    }
};

// The bytes the heap hands out now (not what it keeps in reserve).
long heapInUseKB()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

struct Run {
    double startMs = 0;   // open panel to options sheet: reading and parsing
    double totalMs = 0;   // to the records shown in the window
    long baseKB = 0, peakKB = 0;         // resident memory before and at its highest
    long heapBeforeKB = 0, heapAfterKB = 0;  // heap in use before and after: the difference is what the records take
    qint64 records = 0;
};

// One import through the menu action; the window the records went into is painted before the clock stops.
Run importFile(MainController &controller, ImportPresenter &presenter, const QString &file, bool append)
{
    Run run;
    presenter.openPath = file;
    presenter.append = append;
    QApplication::processEvents();
    // What earlier runs freed goes back to the system, so the high-water mark starts from what is held.
    malloc_trim(0);
    run.heapBeforeKB = heapInUseKB();
    run.baseKB = bench::statusKB("VmRSS");
    bench::resetPeakMemory();
    QElapsedTimer timer;
    QEventLoop loop;
    presenter.sheetShown = [&] { run.startMs = bench::msSince(timer); };
    presenter.importDone = [&] {
        if (QWidget *main = WindowTracker::shared().mainWindow())
            main->repaint();
        run.totalMs = bench::msSince(timer);
        loop.quit();
    };
    timer.start();
    controller.importCSV(nullptr);
    loop.exec();
    QApplication::processEvents();
    run.peakKB = bench::peakMemoryKB();
    run.heapAfterKB = heapInUseKB();
    auto *editor = qobject_cast<EditorWindowController *>(
        WindowController::controllerForWidget(WindowTracker::shared().mainWindow()));
    run.records = editor ? editor->catalog()->count() : -1;
    return run;
}

// A datafile of 8 fields and records records, open in List view as the main window.
DatafileDocument *openListDatafile(const QString &path, int records, const QStringList &fields)
{
    if (!QFile::exists(path))
        bench::writeDatafile(path, records,
                             {5, QStringLiteral("List"), [](std::mt19937_64 &rng) {
                                  return bench::sentence(rng, 8, bench::fewWords);
                              }},
                             fields);
    Document *opened = nullptr;
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        path, true, [&opened](Document *document, bool, const QString &) { opened = document; });
    auto *document = qobject_cast<DatafileDocument *>(opened);
    if (document)
        WindowTracker::shared().makeKeyAndOrderFront(document->windowControllers().first()->window());
    QApplication::processEvents();
    return document;
}

void printRun(const char *what, const Run &run, qint64 fileBytes)
{
    const double mb = 1024.0;
    const double fileMB = double(fileBytes) / 1048576.0;
    const double peak = double(run.peakKB - run.baseKB) / mb;
    const double records = double(run.heapAfterKB - run.heapBeforeKB) / mb;
    std::printf("%-36s %7.1f ms (reading and parsing %6.1f ms), %lld records\n", what, run.totalMs, run.startMs,
                static_cast<long long>(run.records));
    std::printf("%-36s peak +%.1f MB over the %.1f MB held before; the new records hold %.1f MB; the rest, %.1f MB, "
                "is %.1fx the file (goal: under 3x)\n",
                "", peak, double(run.baseKB) / mb, records, peak - records, (peak - records) / fileMB);
}

void python(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPythonReader), file});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::printf("python csv: could not run\n");
        return;
    }
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    if (out.size() < 3)
        return;
    std::printf("%-36s %7.1f ms, %s rows; its peak memory +%.1f MB\n", "python csv.reader, same file",
                out[0].toDouble() * 1000.0, out[1].constData(), out[2].toDouble() / 1024.0);
}

}  // namespace

int main(int argc, char *argv[])
{
    int rows = 100000;
    QString keep;
    bench::readOptions(argc, argv, {{"--rows", &rows}}, {{"--keep", &keep}});
    QTemporaryDir dir;
    const QString folder = bench::filesFolder(dir, keep);
    bench::prepareEnvironment(dir);
    QApplication app(argc, argv);
    ImportPresenter presenter;
    bench::startCommands(presenter);
    MainController controller;

    const QString full = folder + QStringLiteral("/import.csv");
    const QString half = folder + QStringLiteral("/import-half.csv");
    if (!QFile::exists(full) || !QFile::exists(half)) {
        bench::writeBytes(full, csvText(rows, 3));
        bench::writeBytes(half, csvText(rows / 2, 3));
    }
    const qint64 fullBytes = QFile(full).size();
    std::printf("file: %d lines of 8 values, %.1f MB\n", rows, double(fullBytes) / 1e6);
    python(full);

    // Each import runs a few times from the same start: the time shown is the fastest run's
    // (on a busy machine single runs vary by half their time), the memory the most any run took.
    constexpr int kRuns = 3;
    const auto fastest = [&](const std::function<void()> &prepare, const QString &file, bool append) {
        Run best, most;
        const auto extra = [](const Run &r) { return (r.peakKB - r.baseKB) - (r.heapAfterKB - r.heapBeforeKB); };
        for (int i = 0; i < kRuns; ++i) {
            prepare();
            const Run run = importFile(controller, presenter, file, append);
            bench::closeAll();
            if (i == 0 || run.totalMs < best.totalMs)
                best = run;
            if (i == 0 || extra(run) > extra(most))
                most = run;
        }
        most.startMs = best.startMs;
        most.totalMs = best.totalMs;
        return most;
    };
    printRun("import into a new datafile", fastest([] {}, full, false), fullBytes);

    QStringList fields;
    for (int f = 1; f <= 8; ++f)
        fields.append(QStringLiteral("Field %1").arg(f));
    const QString base = folder + QStringLiteral("/base.nv3");
    const auto openBase = [&] { openListDatafile(base, rows / 2, fields); };
    const Run appendedHalf = fastest(openBase, half, true);
    printRun("append half to 50,000 in List view", appendedHalf, QFile(half).size());
    const Run appendedFull = fastest(openBase, full, true);
    printRun("append all to 50,000 in List view", appendedFull, fullBytes);
    std::printf("appending %d lines took %.2fx the time of %d (goal: at most 2.5x)\n", rows,
                appendedFull.totalMs / appendedHalf.totalMs, rows / 2);

    QKSheetController::resetSharedSheetControllers();
    ModalPresenter::setCurrent(nullptr);
    return 0;
}
