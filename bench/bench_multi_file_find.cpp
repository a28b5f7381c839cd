// Multi-File Find through every datafile of a Datafiles folder of 300
// datafiles (three folder levels) of 1,000 records each, for a text none of
// them holds: the time of the one Find Next that goes through them all, and
// the memory after it beside the memory before (every datafile read for the
// search is let go of again). A second run finds the text only in the last.
//
//   bench_multi_file_find [--datafiles N] [--records N]
//
// Goals: under 10 s; the memory back within 10% of where it started.

#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "MultiFileFindController.h"
#include "SearchRegistration.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

long settledMemoryKB()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Closed datafiles' records are let go of on the pool's threads.
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);
    return bench::statusKB("VmRSS");
}

double findNext(MultiFileFindController *panel, const QString &text)
{
    panel->findWhat()->setText(text);
    QElapsedTimer timer;
    timer.start();
    panel->findNext();
    return bench::msSince(timer);
}

}  // namespace

int main(int argc, char *argv[])
{
    int datafiles = 300;
    int records = 1000;
    bench::readOptions(argc, argv, {{"--datafiles", &datafiles}, {"--records", &records}});
    QTemporaryDir dir;
    bench::prepareEnvironment(dir);
    QApplication app(argc, argv);
    bench::registerDatafileWindows();
    registerSearch();

    // A third at the top, a third one folder down, a third two folders down.
    const QString root = dir.filePath(QStringLiteral("Datafiles"));
    QString last;
    for (int i = 0; i < datafiles; ++i) {
        const QString folder = i % 3 == 0   ? root
                               : i % 3 == 1 ? root + QStringLiteral("/Folder %1").arg(i % 10)
                                            : root + QStringLiteral("/Folder %1/Inner").arg(i % 10);
        QDir().mkpath(folder);
        last = folder + QStringLiteral("/datafile %1.nv3").arg(i, 3, 10, QLatin1Char('0'));
        const bool holds = i == datafiles - 1;
        bench::writeDatafile(last, records, {unsigned(100 + i), QStringLiteral("Basic"), [holds](std::mt19937_64 &rng) {
                                                 QString text = bench::sentence(rng, 20 + int(rng() % 40),
                                                                                bench::fewWords, 10);
                                                 if (holds && rng() % 500 == 0)
                                                     text += QStringLiteral(" quokka");
                                                 return text;
                                             }});
    }
    std::printf("Datafiles folder: %d datafiles of %d records\n", datafiles, records);

    auto *panel = new MultiFileFindController(root);
    panel->openMultiFileFindDialog();
    panel->searchDatafilesInMenu()->click();
    QApplication::processEvents();
    const long before = settledMemoryKB();
    const double missMs = findNext(panel, QStringLiteral("wombat"));
    const long after = settledMemoryKB();
    const bool back = after <= before + before / 10;
    std::printf("no hit:      %8.0f ms  \"%s\"  memory %ld MB before, %ld MB after (+%.1f%%)   %s, %s\n", missMs,
                qPrintable(panel->findWhere()->text()), before / 1024, after / 1024,
                100.0 * double(after - before) / double(std::max(1L, before)),
                bench::goal(missMs < 10000.0, "goal < 10 s").c_str(),
                bench::goal(back, "memory within 10%").c_str());
    std::printf("open datafiles after it: %lld\n",
                qlonglong(DocumentController::sharedDocumentController().documents().size()));
    const double lastMs = findNext(panel, QStringLiteral("quokka"));
    std::printf("hit in last: %8.0f ms  \"%s\"\n", lastMs, qPrintable(panel->findWhere()->text()));
    std::printf("peak memory: %.1f MB\n", double(bench::peakMemoryKB()) / 1024.0);
    delete panel;
    bench::closeAll();
    bench::printGoalsSummary();
    return 0;
}
