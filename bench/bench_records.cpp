// Record commands over many records, each in a child process of its own (so
// its memory is its own):
//
//   duplicates  Remove Duplicate Records over 100,000 records, 10% of them
//               duplicates of another (its closing alert is shown, not answered)
//   toc         Table of Contents of 10,000 records
//   tel         Link All Telephone Numbers over 100,000 records of styled text
//               holding three numbers each; also the longest time the event
//               loop was held (the window must keep painting)
//
// For each: the time of the command (best of the runs) and the peak memory
// beside the memory before it.
//
//   bench_records [--runs R] [--commands a,b] [--keep FOLDER]
//
// Goals: duplicates and toc under 1 s; tel under 3 s, the event loop never held over 100 ms.

#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "EditorProgressSheet.h"
#include "EditorWindowLinksController.h"
#include "EditorWindowRecordsController.h"
#include "OperationsRegistration.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int child(const std::string &command, const char *path)
{
    bench::ChildApplication app("bench_records");
    registerOperations();

    EditorWindowController *wc = bench::showDatafile(QString::fromLocal8Bit(path));
    if (!wc)
        return 1;

    std::function<void()> run;
    // The longest hold of the event loop while tel runs (the others do not measure it).
    qint64 longest = 0;
    if (command == "duplicates") {
        // Every tenth record becomes a copy of the one before it (untimed).
        const QStringList identifiers = wc->session().catalog()->selectedIdentifiers();
        for (qsizetype i = 10; i < identifiers.size(); i += 10) {
            const RecordDataPtr source = wc->session().recordForIdentifier(identifiers.at(i - 1));
            const RecordDataPtr copy = wc->session().recordForIdentifier(identifiers.at(i));
            copy->setFields(plist::Value(source->fields()).deepCopy().toDictionary());
            copy->setTextString(source->textString());
            copy->setTextRTFD(source->textRTFD());
        }
        run = [wc] { EditorWindowRecordsController::removeDuplicateRecords(wc); };
    } else if (command == "toc") {
        run = [wc] { EditorWindowRecordsController::addTOC(wc); };
    } else if (command == "tel") {
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(QStringLiteral("nnn-nnnn\n(nnn) nnn-nnnn")),
                                                             QStringLiteral("PhoneNumberTemplates"));
        int i = 0;
        for (const QString &identifier : wc->session().catalog()->selectedIdentifiers()) {
            const RecordDataPtr r = wc->session().recordForIdentifier(identifier);
            const QString text = QStringLiteral("Office (212) 555-%1, home 555-%2.\nMobile 555-%3 after six.")
                                     .arg(1000 + i % 9000).arg(2000 + i % 7000).arg(3000 + i % 6000);
            r->setTextString(text);
            r->setTextRTFD(text::writeRtfd(text::AttributedString(text)));
            ++i;
        }
        run = [wc, &longest] {
            EditorWindowLinksController::createLinksForAllTelephoneNumbers(wc);
            // Until the run ends its progress sheet, the window painting all along.
            QElapsedTimer gap;
            gap.start();
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, [&] {
                longest = std::max(longest, gap.restart());
            });
            tick.start(5);
            while (wc->progressPanel() && wc->progressPanel()->isVisible())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            longest = std::max(longest, gap.elapsed());
        };
    } else {
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    }
    bench::printChildRun(run, [wc] { return static_cast<long long>(wc->session().catalog()->count()); });
    std::printf("%lld\n", static_cast<long long>(longest));
    std::fflush(stdout);
    std::_Exit(0);
}

struct Result {
    double ms = -1, beforeMB = 0, peakMB = 0;
    long long count = 0;
    double holdMs = 0;
};

Result measure(const std::string &self, const std::string &command, const QString &path, int runs)
{
    const std::vector<double> n = bench::fastestChild(self, command, path, runs, 5);
    return n.empty() ? Result{} : Result{n[0], n[1], n[2], static_cast<long long>(n[3]), n[4]};
}

QString datafile(const QString &folder, int records)
{
    const QString path = folder + QStringLiteral("/records-%1.nv3").arg(records);
    if (QFile::exists(path))
        return path;
    bench::DatafileShape shape{23, QStringLiteral("Basic"), [](std::mt19937_64 &rng) {
                                   return bench::sentence(rng, 10 + int(rng() % 30), bench::fewWords, 6);
                               }};
    bench::writeDatafile(path, records, shape);
    return path;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argv[3]);

    std::vector<std::string> commands{"duplicates", "toc", "tel"};
    int runs = 3;
    QString keep;
    bench::readOptions(argc, argv, {{"--runs", &runs}}, {{"--keep", &keep}}, {{"--commands", &commands}});
    runs = std::max(1, runs);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QApplication app(appArgc, argv);
    QTemporaryDir dir;
    const QString folder = bench::filesFolder(dir, keep);
    const std::string self = QCoreApplication::applicationFilePath().toStdString();

    std::printf("%-12s %8s %10s %10s %8s %10s  goal\n", "command", "records", "ms", "before MB", "peak MB", "after");
    for (const std::string &command : commands) {
        const int n = command == "toc" ? 10000 : 100000;
        const Result r = measure(self, command, datafile(folder, n), runs);
        if (r.ms < 0)
            std::printf("%-12s %8d %10s  %s\n", command.c_str(), n, "failed", bench::goal(false, "no result").c_str());
        else
            std::printf("%-12s %8d %10.0f %10.0f %8.0f %10lld  %s\n", command.c_str(), n, r.ms, r.beforeMB, r.peakMB,
                        r.count,
                        bench::goal(r.ms < (command == "tel" ? 3000 : 1000), command == "tel" ? "< 3000 ms" : "< 1000 ms")
                            .c_str());
        if (r.ms >= 0 && command == "tel")
            std::printf("%-12s the event loop held at most %.0f ms  %s\n", "", r.holdMs,
                        bench::goal(r.holdMs <= 100.0, "goal <= 100 ms").c_str());
        std::fflush(stdout);
    }
    bench::printGoalsSummary();
    return 0;
}
