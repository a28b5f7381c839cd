// Imports a CSV file through File > Import > CSV File: into a new datafile,
// and appended to a datafile of 50,000 records shown in List view (a quarter,
// half and all of the file's lines, to see that appending grows linearly).
// Prints the times and the peak memory beside Python's csv module reading the
// same file in the same run. The file is one of 100,000 lines of 8 values
// (about 15 MB; 5% of the values quoted, 1% of the lines with a value missing
// or one too many) unless --csv names one (a peer's, such as Python's csv
// writer's); its first lines make the quarter and the half.
//
//   bench_import [--rows N] [--csv FILE] [--base RECORDS] [--runs N] [--keep FOLDER]
//
// Each import is timed from the menu action to the painted window, fastest of --runs runs (3).
// Then the whole file is merged into the datafile once ("Merge into current":
// the duplicates found by the whole-record sort and taken out), timed so too,
// with the longest the main thread was held between two turns of its event
// loop on the way (while it is held, no sheet shows progress, nor comes up).
//
// Goals: the whole import, into a new datafile and appended, no slower than
// Python's csv module reading the file; appending time linear in the lines
// (a line of the whole file within 1.25 times a line of its quarter); the
// memory the import needs on the way (its resident peak above what stays once
// it is done) under 3 times the file; the merge never holding the main thread
// over 0.5 s.

#include "BenchPresenter.h"
#include "BenchSupport.h"

#include "DatafileDocument.h"
#include "DocumentController.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "ImportSheetController.h"
#include "MainController.h"
#include "MemoryTuning.h"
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
#include <QThreadPool>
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
    bool merge = false;  // over append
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
            (merge ? sheet->mergeIntoCurrent() : append ? sheet->appendToCurrent() : sheet->createNew())
                ->setChecked(true);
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
    // Resident memory before, at its highest, and after (what the heap freed given
    // back): the records' share is what stays, the rest is what the import needed
    // on the way. Both are resident sizes, so the rest is never below nothing.
    long baseKB = 0, peakKB = 0, afterKB = 0;
    long heapBeforeKB = 0, heapAfterKB = 0;  // heap in use before and after (it reuses memory held before)
    qint64 records = 0;
    double heldMs = 0;  // the longest the main thread was held, when watched

    long staysKB() const { return afterKB - baseKB; }
    long transientKB() const { return peakKB - afterKB; }
};

// One import through the menu action; the window the records went into is painted before the clock stops.
// stalls, when given, watches the main thread from the menu action to the painted window.
Run importFile(MainController &controller, ImportPresenter &presenter, const QString &file, bool append,
               bench::StallWatch *stalls = nullptr)
{
    Run run;
    presenter.openPath = file;
    presenter.append = append;
    QApplication::processEvents();
    // What earlier runs freed (on the workers that let go of closed datafiles) goes
    // back to the system, so the high-water mark starts from what is held.
    QThreadPool::globalInstance()->waitForDone();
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
        if (stalls)
            run.heldMs = stalls->stop();
        loop.quit();
    };
    if (stalls)
        stalls->start();
    timer.start();
    controller.importCSV(nullptr);
    loop.exec();
    QApplication::processEvents();
    run.peakKB = bench::peakMemoryKB();
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);
    run.afterKB = bench::statusKB("VmRSS");
    run.heapAfterKB = heapInUseKB();
    auto *editor = qobject_cast<EditorWindowController *>(
        WindowController::controllerForWidget(WindowTracker::shared().mainWindow()));
    run.records = editor ? editor->session().catalog()->count() : -1;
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
    const double stays = double(run.staysKB()) / mb;
    const double rest = double(run.transientKB()) / mb;
    std::printf("%-36s %7.1f ms (reading and parsing %6.1f ms), %lld records\n", what, run.totalMs, run.startMs,
                static_cast<long long>(run.records));
    std::printf("%-36s peak +%.1f MB over the %.1f MB held before; %.1f MB stays with the new records (their heap "
                "%.1f MB); the rest, %.1f MB, is %.1fx the file   %s\n",
                "", peak, double(run.baseKB) / mb, stays, double(run.heapAfterKB - run.heapBeforeKB) / mb, rest,
                rest / fileMB, bench::goal(rest < 3 * fileMB, "goal: under 3x").c_str());
}

// Python's csv module reading the file, fastest of runs runs: milliseconds (negative when it could not run).
double python(const QString &file, int runs)
{
    double best = -1;
    QByteArray rows, peak;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPythonReader), file});
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            std::printf("python csv: could not run\n");
            return -1;
        }
        const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
        if (out.size() < 3)
            return -1;
        const double ms = out[0].toDouble() * 1000.0;
        if (best < 0 || ms < best)
            best = ms;
        rows = out[1];
        peak = out[2];
    }
    std::printf("%-36s %7.1f ms, %s rows; its peak memory +%.1f MB\n", "python csv.reader, same file", best,
                rows.constData(), peak.toDouble() / 1024.0);
    return best;
}

// The goal of an import's time: no slower than Python reading the file.
void printAgainstPython(const char *what, double ms, double pythonMs)
{
    if (pythonMs <= 0)
        return;
    std::printf("%-36s %.2fx the time of python csv   %s\n", what, ms / pythonMs,
                bench::goal(ms <= pythonMs, "goal: at most 1x").c_str());
}

// The file's first lines (a whole number of them, at most count) in a file of their own.
void writeFirstLines(const QString &from, const QString &to, qint64 count)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return;
    const QByteArray bytes = in.readAll();
    qsizetype end = 0;
    for (qint64 line = 0; line < count && end < bytes.size(); ++line) {
        const qsizetype next = bytes.indexOf('\n', end);
        end = next < 0 ? bytes.size() : next + 1;
    }
    out.write(bytes.constData(), end);
}

qint64 lineCount(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? qint64(in.readAll().count('\n')) : 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    int rows = 100000;
    int baseRecords = 50000;
    int runs = 3;
    QString keep, csv;
    bench::readOptions(argc, argv, {{"--rows", &rows}, {"--base", &baseRecords}, {"--runs", &runs}},
                       {{"--keep", &keep}, {"--csv", &csv}});
    // As the application starts.
    MemoryTuning::forLargeDatafiles();
    QTemporaryDir dir;
    const QString folder = bench::filesFolder(dir, keep);
    bench::prepareEnvironment(dir);
    QApplication app(argc, argv);
    ImportPresenter presenter;
    bench::startCommands(presenter);
    MainController controller;

    QString full = folder + QStringLiteral("/import.csv");
    if (!csv.isEmpty()) {
        full = csv;
        rows = int(lineCount(csv));
    } else if (!QFile::exists(full)) {
        bench::writeBytes(full, csvText(rows, 3));
    }
    // The quarter and the half are the file's first lines, so every part reads as the whole does.
    const QString quarter = folder + QStringLiteral("/import-quarter.csv");
    const QString half = folder + QStringLiteral("/import-half.csv");
    writeFirstLines(full, quarter, rows / 4);
    writeFirstLines(full, half, rows / 2);
    const qint64 fullBytes = QFile(full).size();
    std::printf("file: %d lines, %.1f MB; %d runs each, the fastest shown\n", rows, double(fullBytes) / 1e6, runs);
    const double pythonMs = python(full, runs);

    // Each import runs a few times from the same start: the time shown is the fastest run's
    // (on a busy machine single runs vary by half their time), the memory the most any run took.
    const auto fastest = [&](const std::function<void()> &prepare, const QString &file, bool append) {
        Run best, most;
        const auto extra = [](const Run &r) { return r.transientKB(); };
        for (int i = 0; i < runs; ++i) {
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
    const Run created = fastest([] {}, full, false);
    printRun("import into a new datafile", created, fullBytes);
    printAgainstPython("import into a new datafile", created.totalMs, pythonMs);

    QStringList fields;
    for (int f = 1; f <= 8; ++f)
        fields.append(QStringLiteral("Field %1").arg(f));
    const QString base = folder + QStringLiteral("/base-%1.nv3").arg(baseRecords);
    const auto openBase = [&] { openListDatafile(base, baseRecords, fields); };
    const QString into = QStringLiteral(" to %1 in List view").arg(baseRecords);
    const Run appendedQuarter = fastest(openBase, quarter, true);
    printRun(qPrintable(QStringLiteral("append a quarter") + into), appendedQuarter, QFile(quarter).size());
    const Run appendedHalf = fastest(openBase, half, true);
    printRun(qPrintable(QStringLiteral("append half") + into), appendedHalf, QFile(half).size());
    const Run appendedFull = fastest(openBase, full, true);
    printRun(qPrintable(QStringLiteral("append all") + into), appendedFull, fullBytes);
    printAgainstPython("append all", appendedFull.totalMs, pythonMs);

    std::printf("\n%-14s %10s %10s %12s\n", "lines appended", "ms", "us a line", "x a quarter");
    const double quarterPerLine = appendedQuarter.totalMs / double(rows / 4);
    const std::pair<const Run *, int> parts[] = {{&appendedQuarter, rows / 4}, {&appendedHalf, rows / 2},
                                                 {&appendedFull, rows}};
    for (const auto &[run, lines] : parts) {
        const double perLine = run->totalMs / double(lines);
        std::printf("%-14d %10.1f %10.2f %12.2f\n", lines, run->totalMs, perLine * 1000.0, perLine / quarterPerLine);
    }
    const double growth = (appendedFull.totalMs / double(rows)) / quarterPerLine;
    std::printf("a line of the whole file took %.2fx a line of its quarter   %s\n", growth,
                bench::goal(growth <= 1.25, "goal: at most 1.25x").c_str());

    // The same append once more beside the merge, the main thread watched in
    // both: what the merge adds to the append is its duplicate removal.
    std::printf("\n");
    bench::StallWatch stalls;
    for (const bool merge : {false, true}) {
        openBase();
        presenter.merge = merge;
        const Run run = importFile(controller, presenter, full, true, &stalls);
        const double held = run.heldMs;
        bench::closeAll();
        std::printf("%-36s %7.1f ms, %lld records; the main thread held at most %.0f ms at a time %s\n",
                    qPrintable((merge ? QStringLiteral("merge all") : QStringLiteral("append all")) + into),
                    run.totalMs, static_cast<long long>(run.records), held,
                    !merge ? "" : bench::goal(held <= 500.0, "goal: never over 500 ms without progress").c_str());
    }
    presenter.merge = false;

    QKSheetController::resetSharedSheetControllers();
    ModalPresenter::setCurrent(nullptr);
    bench::printGoalsSummary();
    return 0;
}
