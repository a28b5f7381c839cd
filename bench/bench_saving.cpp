// Saving a large datafile as a person does it, with the writes off the main
// thread ("async") beside the writer that did all of it on the main thread
// ("sync": the datafile's dictionary built, written and synced there). Each
// measure runs in a child process of its own, so that its memory is its own:
//
//   open   process start to the first record shown (and the reading alone)
//   move   a record move with auto-save on, after an edit of the shown record
//   save   Save (Command-S) after an edit; peak memory during the save
//   close  closing the window of an unedited datafile (the settings-only write)
//   quit   quitting with the datafile open and unedited
//
// "main" is the time the main thread was busy before the window could go on,
// "written" the time until the file was durably written, "stall" the longest
// the event loop was held up while the write ran.
//
//   bench_saving [--records N[,N...]] [--runs R] [--keep FOLDER] [--ops open,save,...] [--modes sync,async]
//
// Alerts are answered with their first button (the size warning of a datafile
// over 1 GB among them), as a person who reads them goes on.
//
// Goals at 100,000 records (async): move < 150 ms main, Save < 200 ms main and
// written < 1 s, close < 200 ms, quit within the write time, peak memory during
// a save < 1.5x the memory before it, open to the first record < 1 s; the
// settings-only write of close and quit through, and the process ended,
// within 300 ms.
// At 1,000,000: Save < 200 ms main and written < 4 s, close and quit through,
// and the quitting process ended, within 1 s. From the smallest size to the
// largest, Save written costs a record no more than 1.5x what it cost at any
// smaller size (the cost a record flat).
// A goal missed, or a measure that failed, prints MISSED.

#include "BenchPresenter.h"
#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "DatafileRecordSession.h"
#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "MainController.h"
#include "MemoryTuning.h"
#include "UserDefaults.h"
#include "WriteQueue.h"
#include "plist/PropertyList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The writer as it was: everything on the main thread, inside the write's start.
class SynchronousDatafileDocument : public DatafileDocument {
public:
    WriteQueue::Work prepareWriteToURLOfType(const QString &path, const QString &typeName, QString *error) override
    {
        if ((openedReadOnly() || datafileSettings()->readOnly()) && !updatingSettingsOnly())
            return {};
        if (typeName != desktopTypeName && typeName != mobileTypeName)
            return {};
        if (isDocumentEdited())
            if (DatafileRecordSession *session = datafileSession())
                session->writeBackShownRecordInPlace();
        auto root = datafileDictionary();
        datafileSettings()->setDatafileSettingsDidChange(false);
        QString reason;
        const bool written = plist::writeXmlFile(path, plist::Value(root), &reason);
        if (error)
            *error = reason;
        return [written, reason](QString *e) {
            if (!written && e)
                *e = reason;
            return written;
        };
    }
};

long memoryKB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Starts the high-water mark of memory afresh (Linux 4.0 and later).
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}


// Runs the event loop until no write waits or runs.
void waitForWrites()
{
    while (WriteQueue::anyBusy())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// The monotonic clock in milliseconds, comparable between processes.
double monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// A child's scratch folder lies in the parent's, which removes it: the quit
// child's process end is not to include deleting its copy of the datafile.
QString childScratchTemplate()
{
    const QByteArray parent = qgetenv("BENCH_SAVING_SCRATCH");
    return parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_saving-XXXXXX")
                            : QString::fromLocal8Bit(parent) + QStringLiteral("/child-XXXXXX");
}

struct Child {
    QElapsedTimer sinceStart;
    QTemporaryDir dir{childScratchTemplate()};
    QString path;
    EditorWindowController *window = nullptr;
    DatafileDocument *document = nullptr;

    bool open()
    {
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, true, [this](Document *d, bool, const QString &) { document = qobject_cast<DatafileDocument *>(d); });
        if (!document || document->windowControllers().isEmpty())
            return false;
        window = qobject_cast<EditorWindowController *>(document->windowControllers().first());
        QApplication::processEvents();
        // The password gate runs a second after the window shows.
        window->setCanSaveChanges();
        return window != nullptr;
    }

    // An edit of the shown record, as typing into a field makes it.
    void edit(int n)
    {
        const plist::ArrayPtr fields = window->settings()->fields();
        const QString field = fields->at(0).toDictionary()->string(QStringLiteral("Identifier"));
        window->session().shownRecord()->fields()->insert(field, plist::Value(QStringLiteral("Edited %1").arg(n)));
        window->session().shownRecord()->modified();
        window->session().setShownRecordDirty(true);
        window->session().setDatafileChanged();
    }
};

int child(const std::string &op, const std::string &mode, const char *file)
{
    Child c;
    c.sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVANE_DEFAULTS_FILE", (c.dir.path() + QStringLiteral("/defaults.plist")).toUtf8());
    int argc = 1;
    char name[] = "bench_saving";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    bench::QuietPresenter presenter;
    ModalPresenter::setCurrent(&presenter);
    const std::unique_ptr<bench::QuietPresenter, void (*)(bench::QuietPresenter *)> uninstall(
        &presenter, [](bench::QuietPresenter *) { ModalPresenter::setCurrent(nullptr); });
    UserDefaults::standardUserDefaults().setObjectForKey(
        plist::Value(QUrl::fromLocalFile(c.dir.path() + QLatin1Char('/')).toString()), QStringLiteral("DatafilesFolderURL"));
    UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(QStringLiteral("Seen")), QStringLiteral("TransitionGuideSeen"));
    MainController controller;
    EditorWindowController::registerWithDocuments();
    if (mode == "sync") {
        auto &documents = DocumentController::sharedDocumentController();
        documents.registerDocumentClass(DatafileDocument::desktopTypeName, [] { return new SynchronousDatafileDocument; });
        documents.registerDocumentClass(DatafileDocument::mobileTypeName, [] { return new SynchronousDatafileDocument; });
    }
    // Each child writes a copy of its own.
    c.path = c.dir.filePath(QStringLiteral("Bench.nv3"));
    QElapsedTimer copying;
    copying.start();
    if (!QFile::copy(QString::fromLocal8Bit(file), c.path))
        return 2;
    // On disk before the measures, as a person's file is: its writeback would
    // otherwise share the disk with the write a measure times.
    {
        QFile copied(c.path);
        if (!copied.open(QIODevice::ReadOnly) || ::fsync(copied.handle()) != 0)
            return 2;
    }
    const double copyMs = bench::msSince(copying);

    QElapsedTimer timer;
    bench::StallWatch stalls;
    if (op == "open") {
        // The window first, as a person opens the file: the first reading in this
        // process, with its new memory, and no other datafile being released meanwhile
        // (the bench's own copy of the file not counted).
        if (!c.open())
            return 1;
        const double openMs = bench::msSince(c.sinceStart) - copyMs;
        timer.start();
        auto reading = std::make_unique<DatafileDocument>();
        reading->readFromURLOfTypeError(c.path, DatafileDocument::desktopTypeName, nullptr);
        std::printf("%.1f %.1f\n", openMs, bench::msSince(timer));
        return 0;
    }
    if (!c.open())
        return 1;
    waitForWrites();
    QApplication::processEvents();
    // As a person who reads the datafile a moment before going on: what the
    // read left is let go of on the workers by then.
    QThreadPool::globalInstance()->waitForDone();
    if (op == "move") {
        c.window->settings()->setAutoSaveChanges(true);
        std::vector<double> main, written, stall;
        for (int i = 0; i < 3; ++i) {
            c.edit(i);
            timer.start();
            c.window->session().goToNextRecord();
            QApplication::processEvents();
            main.push_back(bench::msSince(timer));
            stalls.start();
            waitForWrites();
            stall.push_back(stalls.stop());
            written.push_back(bench::msSince(timer));
        }
        std::sort(main.begin(), main.end());
        std::sort(written.begin(), written.end());
        std::printf("%.1f %.1f %.1f\n", main[1], written[1], *std::max_element(stall.begin(), stall.end()));
    } else if (op == "save") {
        c.edit(1);
        QApplication::processEvents();
        const long before = memoryKB("VmRSS:");
        const bool reset = resetPeakMemory();
        timer.start();
        c.document->saveDocument(nullptr);
        QApplication::processEvents();
        const double mainMs = bench::msSince(timer);
        stalls.start();
        waitForWrites();
        const double stall = stalls.stop();
        const double writtenMs = bench::msSince(timer);
        const long peak = reset ? memoryKB("VmHWM:") : -1;
        if (c.document->isDocumentEdited())
            return 3;
        std::printf("%.1f %.1f %.1f %.1f %.1f\n", mainMs, writtenMs, stall, double(before) / 1024.0,
                    double(peak) / 1024.0);
    } else if (op == "resave") {
        // The datafile as the application writes it, every record with all its
        // keys, for the measures of an unedited datafile's settings-only write.
        c.edit(1);
        c.document->saveDocument(nullptr);
        waitForWrites();
        const QString target = QString::fromLocal8Bit(qgetenv("BENCH_SAVING_RESAVED"));
        if (c.document->isDocumentEdited() || target.isEmpty() ||
            !(QFile::rename(c.path, target) || QFile::copy(c.path, target)))
            return 3;
        std::printf("0\n");
    } else if (op == "close") {
        QPointer<QWidget> shown = c.window->window();
        timer.start();
        c.window->performClose();
        QApplication::processEvents();
        const double mainMs = bench::msSince(timer);
        if (shown && shown->isVisible())
            return 3;
        stalls.start();
        waitForWrites();
        std::printf("%.1f %.1f %.1f\n", mainMs, bench::msSince(timer), stalls.stop());
    } else if (op == "quit") {
        // The application ends by leaving its event loop once the quit is through;
        // the parent times the rest, until this process has ended.
        c.dir.setAutoRemove(false);
        double mainMs = 0;
        const double quitStarted = monotonicMs();
        timer.start();
        QTimer::singleShot(0, &controller, [&] {
            controller.quit(nullptr);
            mainMs = bench::msSince(timer);
            stalls.start();
        });
        QTimer::singleShot(60000, &controller, [] { QCoreApplication::exit(3); });
        const int code = QApplication::exec();
        const double stall = stalls.stop();
        if (code != 0 || WriteQueue::anyBusy())
            return 3;
        std::printf("%.1f %.1f %.1f %.1f\n", mainMs, bench::msSince(timer), stall, quitStarted);
    } else {
        return 2;
    }
    return 0;
}

// The numbers a child printed; empty when it failed.
std::vector<double> spawn(const std::vector<std::string> &argv)
{
    const auto text = bench::runChild(argv, true);
    if (!text)
        return {};
    const double ended = monotonicMs();
    std::vector<double> numbers;
    for (const QByteArray &word : QByteArray::fromStdString(*text).simplified().split(' '))
        numbers.push_back(word.toDouble());
    // A quit child's last number is when its quit started: from then to its end.
    if (argv.size() > 2 && argv[2] == "quit" && numbers.size() == 4)
        numbers.back() = ended - numbers.back();
    const QByteArray scratch = qgetenv("BENCH_SAVING_SCRATCH");
    if (!scratch.isEmpty())
        for (const QFileInfo &left : QDir(QString::fromLocal8Bit(scratch)).entryInfoList({QStringLiteral("child-*")}, QDir::Dirs))
            QDir(left.filePath()).removeRecursively();
    return numbers;
}

// The median of runs of a child, number by number.
std::vector<double> measure(const std::vector<std::string> &argv, int runs)
{
    std::vector<std::vector<double>> all;
    for (int i = 0; i < runs; ++i) {
        std::vector<double> one = spawn(argv);
        if (one.empty())
            return {};
        all.push_back(one);
    }
    std::vector<double> median(all.front().size());
    for (size_t k = 0; k < median.size(); ++k) {
        std::vector<double> column;
        for (const auto &one : all)
            column.push_back(k < one.size() ? one[k] : 0);
        std::sort(column.begin(), column.end());
        median[k] = column[column.size() / 2];
    }
    return median;
}

std::string ms(const std::vector<double> &v, size_t k)
{
    char buf[32];
    if (v.size() == 1 && std::isnan(v[0]))
        std::snprintf(buf, sizeof buf, "%10s", "-");
    else if (k >= v.size())
        std::snprintf(buf, sizeof buf, "%10s", "failed");
    else
        std::snprintf(buf, sizeof buf, "%7.0f ms", v[k]);
    return buf;
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char **argv)
{
    // As the application starts; the children are timed on the tuned allocator.
    MemoryTuning::forLargeDatafiles();
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argv[3], argv[4]);

    std::vector<int> sizes{100000, 300000};
    int runs = 3;
    QString keep;
    std::vector<std::string> onlyOps, onlyModes;
    auto words = [](const char *list) {
        std::vector<std::string> out;
        for (const QByteArray &w : QByteArray(list).split(','))
            out.push_back(w.toStdString());
        return out;
    };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) {
            sizes.clear();
            for (const QByteArray &n : QByteArray(argv[++i]).split(','))
                sizes.push_back(n.toInt());
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--ops") == 0 && i + 1 < argc) {
            onlyOps = words(argv[++i]);
        } else if (std::strcmp(argv[i], "--modes") == 0 && i + 1 < argc) {
            onlyModes = words(argv[++i]);
        } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            keep = QString::fromLocal8Bit(argv[++i]);
        }
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("BENCH_SAVING_SCRATCH", QFile::encodeName(dir.path()));
    const QString folder = keep.isEmpty() ? dir.path() : keep;
    QDir().mkpath(folder);
    const std::string self = QCoreApplication::applicationFilePath().toStdString();

    std::vector<std::pair<int, double>> savePerRecord;
    bool anyMissed = false;
    auto judge = [&anyMissed](bool met) {
        anyMissed = anyMissed || !met;
        return verdict(met);
    };
    for (int records : sizes) {
        const QString path = folder + QStringLiteral("/saving-%1.nv3").arg(records);
        if (!QFile::exists(path))
            bench::writeDatafile(path, records, {11, QStringLiteral("Basic"), [](std::mt19937_64 &rng) {
                                                     return bench::sentence(rng, 60 + int(rng() % 160), bench::fewWords, 14);
                                                 }});
        std::printf("\n%d records, %.0f MB of XML (median of %d runs)\n", records,
                    double(QFileInfo(path).size()) / 1e6, runs);
        std::printf("%-28s %12s %12s\n", "", "sync", "async");
        std::vector<double> result[5][2];
        const char *ops[] = {"open", "move", "save", "close", "quit"};
        const char *modes[] = {"sync", "async"};
        auto chosen = [](const std::vector<std::string> &only, const char *name) {
            return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
        };
        // Closing and quitting an unedited datafile write its settings into the
        // file as the application wrote it.
        const QString saved = folder + QStringLiteral("/saving-%1-saved.nv3").arg(records);
        if ((chosen(onlyOps, "close") || chosen(onlyOps, "quit")) && !QFile::exists(saved)) {
            qputenv("BENCH_SAVING_RESAVED", QFile::encodeName(saved));
            spawn({self, "--child", "resave", "async", path.toStdString()});
        }
        for (int o = 0; o < 5; ++o)
            for (int m = 0; m < 2; ++m)
                result[o][m] = chosen(onlyOps, ops[o]) && chosen(onlyModes, modes[m])
                                   ? measure({self, "--child", ops[o], modes[m], (o >= 3 ? saved : path).toStdString()}, runs)
                                   : std::vector<double>{std::nan("")};
        auto row = [&](const char *label, int o, size_t k) {
            std::printf("%-28s %12s %12s\n", label, ms(result[o][0], k).c_str(), ms(result[o][1], k).c_str());
        };
        row("open: to the first record", 0, 0);
        row("open: reading alone", 0, 1);
        row("move, auto-save: main", 1, 0);
        row("move, auto-save: written", 1, 1);
        row("move, auto-save: stall", 1, 2);
        row("Save: main", 2, 0);
        row("Save: written", 2, 1);
        row("Save: stall", 2, 2);
        row("close: main", 3, 0);
        row("close: written", 3, 1);
        row("quit: main", 4, 0);
        row("quit: until it may end", 4, 1);
        row("quit: stall", 4, 2);
        row("quit: to the process end", 4, 3);
        for (int m = 0; m < 2; ++m) {
            const auto &save = result[2][m];
            if (save.size() >= 2) {
                std::printf("Save written a record, %-5s %.2f us\n", modes[m], save[1] * 1000.0 / records);
                if (m == 1)
                    savePerRecord.emplace_back(records, save[1] * 1000.0 / records);
            }
        }
        QFile loadavg(QStringLiteral("/proc/loadavg"));
        if (loadavg.open(QIODevice::ReadOnly))
            std::printf("load afterwards: %s", loadavg.readAll().constData());
        for (int m = 0; m < 2; ++m) {
            const auto &save = result[2][m];
            if (save.size() >= 5 && save[4] > 0)
                std::printf("Save peak memory, %-5s      %.0f MB before, %.0f MB peak: %.2fx\n", modes[m], save[3],
                            save[4], save[4] / save[3]);
            // The process as it stands once the datafile is open (and one record edited), a record.
            if (save.size() >= 4 && save[3] > 0)
                std::printf("memory after open, %-5s     %.2f KB a record\n", modes[m], save[3] * 1024.0 / records);
        }
        // A goal of a measure that was left out (--ops, --modes) is not judged.
        auto measured = [](const std::vector<double> &v) { return !(v.size() == 1 && std::isnan(v[0])); };
        auto failed = [&](const std::vector<double> &v, size_t n) { return measured(v) && v.size() < n; };
        const auto &open = result[0][1], &move = result[1][1], &save = result[2][1], &close = result[3][1],
                   &quit = result[4][1];
        if (records == 100000 || records == 1000000) {
            if (failed(open, 2) || failed(move, 3) || failed(save, 5) || failed(close, 3) || failed(quit, 3)) {
                std::printf("goals: MISSED, a measure failed\n");
                anyMissed = true;
            }
        }
        if (records == 100000) {
            std::printf("goals (async):");
            if (measured(move) && move.size() >= 3)
                std::printf(" move < 150 ms: %s;", judge(move[0] < 150));
            if (measured(save) && save.size() >= 5)
                std::printf(" Save < 200 ms: %s, written < 1 s: %s; Save peak < 1.5x: %s;", judge(save[0] < 200),
                            judge(save[1] < 1000), judge(save[4] < 1.5 * save[3]));
            if (measured(close) && close.size() >= 3)
                std::printf(" close < 200 ms: %s, written < 300 ms: %s;", judge(close[0] < 200), judge(close[1] < 300));
            if (measured(quit) && quit.size() >= 3)
                std::printf(" quit through < 300 ms: %s;", judge(quit[1] < 300));
            if (measured(quit) && quit.size() >= 4)
                std::printf(" quit to the process end < 300 ms: %s;", judge(quit[3] < 300));
            if (measured(quit) && measured(close) && quit.size() >= 3 && close.size() >= 3)
                std::printf(" quit within the write time (%.0f ms): %s;", close[1], judge(quit[1] < close[1] * 1.25 + 100));
            if (measured(open) && open.size() >= 2)
                std::printf(" open < 1 s: %s", judge(open[0] < 1000));
            std::printf("\n");
        }
        if (records == 1000000) {
            std::printf("goals (async):");
            if (measured(save) && save.size() >= 2)
                std::printf(" Save < 200 ms: %s, written < 4 s: %s;", judge(save[0] < 200), judge(save[1] < 4000));
            if (measured(close) && close.size() >= 3)
                std::printf(" close written < 1 s: %s;", judge(close[1] < 1000));
            if (measured(quit) && quit.size() >= 3)
                std::printf(" quit through < 1 s: %s;", judge(quit[1] < 1000));
            if (measured(quit) && quit.size() >= 4)
                std::printf(" quit to the process end < 1 s: %s", judge(quit[3] < 1000));
            std::printf("\n");
        }
    }
    if (savePerRecord.size() >= 2) {
        // Growth is what is judged: a size that costs a record more than 1.5x what a
        // smaller one cost. (The smallest carries the fixed costs of a write, so a
        // record may cost more there.)
        std::sort(savePerRecord.begin(), savePerRecord.end());
        std::printf("\nSave written a record (async):");
        double least = savePerRecord.front().second, worst = 0;
        for (const auto &[records, us] : savePerRecord) {
            std::printf(" %d: %.2f us;", records, us);
            worst = std::max(worst, us / least);
            least = std::min(least, us);
        }
        std::printf(" at most %.2fx a smaller size's: %s\n", worst, judge(worst <= 1.5));
    }
    if (anyMissed)
        std::printf("\nMISSED: at least one goal above\n");
    return 0;
}
