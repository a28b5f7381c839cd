// Prints to PDF files as the File menu's commands do, the margins sheet hidden
// and the print dialog answered with a file: the List view of 10,000 records
// of 12 fields, and the Basic view of 1,000 records continuously. Prints the
// time of each job (fastest of three) and the peak memory above what the
// application held before it.
//
//   bench_printing [--records N] [--basic N] [--keep FOLDER]
//
// Goals: each job under 10 s.

#include "BenchPresenter.h"
#include "BenchSupport.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "MainController.h"
#include "ModalPresenter.h"
#include "QKSheetController.h"
#include "WindowTracker.h"
#include "app/CommandFolders.h"
#include "exchange/DatafilePrinting.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace {

// Stands in for the user: the print dialog prints to the file, alerts answer OK.
class PrintPresenter : public bench::QuietPresenter {
public:
    // Read only when the print panel is answered, so it must be set before a job's command runs.
    // The runs of one job share the name, and the file left at the end is the last run's.
    QString pdf;
    // Called once the print panel's callback has returned; printOnce sets it anew for each job to
    // end its event loop.
    std::function<void()> printed;

    int runAlert(Alert alert) override
    {
        std::fprintf(stderr, "alert: %s\n", qPrintable(alert.messageText()));
        return Alert::FirstButtonReturn;
    }
    void beginAlertSheet(Alert alert, QWidget *, std::function<void(int)> done) override
    {
        std::fprintf(stderr, "alert: %s %s\n", qPrintable(alert.messageText()), qPrintable(alert.informativeText()));
        QTimer::singleShot(0, [done] { done(Alert::FirstButtonReturn); });
    }
    void showSheet(QWidget *dialog, QWidget *) override { dialog->show(); }
    void beginPrintPanel(QPrinter *printer, QWidget *, std::function<void(bool)> done) override
    {
        // The answer waits for the event loop, so a command can return first. Answered at once,
        // printed would quit a loop not yet running, which does nothing, and the exec after it
        // would wait on. The printer is held by pointer and must live until then.
        QTimer::singleShot(0, [this, printer, done] {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            done(true);
            if (printed)
                printed();
        });
    }
};

// Returns null when no DatafileDocument was opened. The open call must run its callback before it
// returns, as the result is read on the next line and the captured variable is local.
EditorWindowController *openDatafile(const QString &path)
{
    Document *opened = nullptr;
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        path, true, [&opened](Document *document, bool, const QString &) { opened = document; });
    auto *document = qobject_cast<DatafileDocument *>(opened);
    if (!document)
        return nullptr;
    auto *editor = qobject_cast<EditorWindowController *>(document->windowControllers().first());
    WindowTracker::shared().makeKeyAndOrderFront(editor->window());
    // The presenter merely shows sheets and never answers them, so a margins sheet would hold up
    // the job before its print panel.
    editor->settings()->setHideMargins(true);
    QApplication::processEvents();
    return editor;
}

// The peak is the rise above the memory held just before the job, not the process's total.
struct Job {
    double ms = 0;
    long peakKB = 0;
};

// One print job from the command to the file written.
Job printOnce(PrintPresenter &presenter, const std::function<void()> &command)
{
    Job job;
    QApplication::processEvents();
    // Hands freed heap back to the system. Memory left over from an earlier job would otherwise
    // raise the base and hide part of this job's growth.
    malloc_trim(0);
    const long base = bench::statusKB("VmRSS");
    bench::resetPeakMemory();
    QEventLoop loop;
    presenter.printed = [&loop] { loop.quit(); };
    QElapsedTimer timer;
    timer.start();
    command();
    loop.exec();
    job.ms = bench::msSince(timer);
    // With 150,000 KB before and a peak of 190,000 KB this gives 40,000, which report prints as
    // +39.1 MB.
    job.peakKB = bench::peakMemoryKB() - base;
    return job;
}

// Asks the pdfinfo tool, outside the timed part. Gives "?" when it can't start, fails, takes over
// a minute or prints no page count.
QString pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("?");
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return QStringLiteral("?");
}

// The best time and the highest peak may come from different runs: 900, 850 and 870 ms with peaks
// of 32, 30 and 31 MB print as 850 ms and 32 MB.
void report(const char *what, const QList<Job> &jobs, const QString &pdf)
{
    double best = 1e300;
    long most = 0;
    for (const Job &j : jobs) {
        best = std::min(best, j.ms);
        most = std::max(most, j.peakKB);
    }
    std::printf("%-44s %8.1f ms, peak +%.1f MB, %s pages, %.1f MB of PDF   %s\n", what, best, double(most) / 1024.0,
                qPrintable(pdfPages(pdf)), double(QFile(pdf).size()) / 1048576.0,
                bench::goal(best < 10000.0, "goal < 10 s").c_str());
}

}  // namespace

int main(int argc, char *argv[])
{
    int records = 10000, basic = 1000;
    QString keep;
    bench::readOptions(argc, argv, {{"--records", &records}, {"--basic", &basic}}, {{"--keep", &keep}});
    QTemporaryDir dir;
    const QString folder = bench::filesFolder(dir, keep);
    bench::prepareEnvironment(dir);
    QApplication app(argc, argv);
    PrintPresenter presenter;
    bench::startCommands(presenter);
    MainController controller;
    constexpr int kRuns = 3;

    QStringList twelve;
    for (int f = 1; f <= 12; ++f)
        twelve.append(QStringLiteral("Field %1").arg(f));
    const QString table = folder + QStringLiteral("/table.nv3");
    // A file already in the folder is used as it is, which saves writing the records again.
    if (!QFile::exists(table))
        bench::writeDatafile(table, records,
                             {11, QStringLiteral("List"),
                              [](std::mt19937_64 &rng) { return bench::sentence(rng, 6, bench::fewWords); }},
                             twelve);
    EditorWindowController *list = openDatafile(table);
    if (!list)
        return 1;
    presenter.pdf = folder + QStringLiteral("/table.pdf");
    QList<Job> jobs;
    for (int i = 0; i < kRuns; ++i)
        jobs.append(printOnce(presenter, [list] {
            list->printAllListViewRecords(nullptr);
        }));
    report(qPrintable(QStringLiteral("List view, %1 records of 12 fields").arg(records)), jobs, presenter.pdf);

    const QString texts = folder + QStringLiteral("/texts.nv3");
    if (!QFile::exists(texts))
        bench::writeDatafile(texts, basic,
                             {13, QStringLiteral("Basic"),
                              [](std::mt19937_64 &rng) { return bench::sentence(rng, 60, bench::manyWords, 12); }});
    // The List window stays open, but each job takes its own base, so that window's memory is not
    // counted here.
    EditorWindowController *basicWindow = openDatafile(texts);
    if (!basicWindow)
        return 1;
    presenter.pdf = folder + QStringLiteral("/texts.pdf");
    // Without this the List view's times and peaks would mix into the Basic view's report.
    jobs.clear();
    for (int i = 0; i < kRuns; ++i)
        jobs.append(printOnce(presenter, [basicWindow] { basicWindow->printAllContinuousBasicViewRecords(nullptr); }));
    report(qPrintable(QStringLiteral("Basic view, %1 records continuously").arg(basic)), jobs, presenter.pdf);

    bench::closeAll();
    QKSheetController::resetSharedSheetControllers();
    // The presenter is a local of main, so the pointer to it is dropped before it is destroyed.
    ModalPresenter::setCurrent(nullptr);
    bench::printGoalsSummary();
    return 0;
}
