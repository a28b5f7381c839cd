// Merging one large datafile into another as Merge Datafile does once the file
// is chosen, in the mode that removes duplicates: the incoming records read,
// made, appended, the whole datafile sorted by whole record and the duplicates
// removed. The incoming datafile holds the same records as the open one, so
// every incoming record is a duplicate.
//
//   bench_merge [--records N] [--keep FOLDER]
//
// Prints the time of the merge and the peak memory beside the memory before it,
// the share of the merge after the incoming file is read (the merge less a read
// of the same file timed alone), and the longest the main thread was held
// between two turns of its event loop (while it is held, no sheet shows
// progress, nor comes up).
// Goals: under 2 s for 100,000 records into 100,000, and no more a record at
// larger sizes; the main thread never held over 0.5 s, at any size.

#include "BenchPresenter.h"
#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "DatafileTreeReading.h"
#include "EditorWindowController.h"
#include "EditorWindowDatafileController.h"
#include "OperationsRegistration.h"
#include "SubsetSortedData.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    int records = 100000;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVANE_DEFAULTS_FILE", (dir.path() + QStringLiteral("/defaults.plist")).toUtf8());
    QApplication app(argc, argv);
    // A large datafile's warning as it opens is answered as a person answers it.
    bench::QuietPresenter presenter;
    ModalPresenter::setCurrent(&presenter);
    const std::unique_ptr<bench::QuietPresenter, void (*)(bench::QuietPresenter *)> uninstall(
        &presenter, [](bench::QuietPresenter *) { ModalPresenter::setCurrent(nullptr); });

    const QString folder = keep.isEmpty() ? dir.path() : keep;
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/merge-%1.nv3").arg(records);
    const QString incoming = folder + QStringLiteral("/merge-incoming-%1.nv3").arg(records);
    const bench::DatafileShape shape{11, QStringLiteral("List"), [](std::mt19937_64 &rng) {
                                         return bench::sentence(rng, 10 + int(rng() % 30), bench::fewWords);
                                     }};
    if (!QFile::exists(path))
        bench::writeDatafile(path, records, shape);
    if (!QFile::exists(incoming))
        QFile::copy(path, incoming);
    std::printf("datafiles: %d records each, %.1f MB\n", records, double(QFile(path).size()) / 1e6);

    DatafileDocument::registerDocumentTypes();
    EditorWindowController::registerWithDocuments();
    registerOperations();
    double readMs = 0;
    auto *doc = bench::readDatafile(path, &readMs);
    if (!doc)
        return 1;
    doc->makeWindowControllers();
    auto *wc = qobject_cast<EditorWindowController *>(doc->windowControllers().first());
    if (!wc)
        return 1;
    QApplication::processEvents();

    double incomingReadMs = 0;
    {
        QElapsedTimer reading;
        reading.start();
        QString reason;
        std::optional<plist::Value> tree = DatafileTreeReading::readTree(incoming, &reason, nullptr);
        incomingReadMs = bench::msSince(reading);
        if (!tree)
            return 1;
    }
    const long before = bench::statusKB("VmRSS");
    bench::StallWatch stalls;
    QElapsedTimer timer;
    stalls.start();
    timer.start();
    const EditorWindowDatafileController::MergeResult result =
        EditorWindowDatafileController::mergeFile(wc, incoming, 0);
    const double ms = bench::msSince(timer);
    const double held = stalls.stop();
    const double goalMs = 2000.0 * std::max(1.0, records / 100000.0);
    std::printf("opening the datafile read it in %.0f ms\n", readMs);
    std::printf("merge, duplicates removed: %.0f ms, %lld records after (%s)   %s\n", ms,
                static_cast<long long>(wc->session().catalog()->count()), qPrintable(result.message),
                bench::goal(ms < goalMs, "goal < " + std::to_string(int(goalMs)) + " ms").c_str());
    std::printf("  of which after the read (the incoming file read alone in %.0f ms): %.0f ms\n", incomingReadMs,
                ms - incomingReadMs);
    std::printf("  the main thread held at most %.0f ms at a time   %s\n", held,
                bench::goal(held <= 500.0, "goal: never over 500 ms without progress").c_str());
    std::printf("memory: %ld MB before, peak %ld MB\n", before / 1024, bench::peakMemoryKB() / 1024);
    bench::printGoalsSummary();
    return 0;
}
