// Exports through the window's commands, the options sheet answered with OK
// and the Save panel with a path, timed from the command to the file on disk
// (fastest of three) with the peak memory above what the application held:
//  - CSV of 100,000 records (five fields and a freeform text each, some with
//    commas, quotes and line breaks);
//  - one RTFD document of 10,000 records with styled text.
//
//   bench_export [--records N] [--keep FOLDER]
//
// Goals: the CSV export under 1 s; the RTFD export under 5 s.

#include "BenchPresenter.h"
#include "BenchSupport.h"

#include "DocumentController.h"
#include "EditorWindowController.h"
#include "ExportCommands.h"
#include "ExportDelimitedSheetController.h"
#include "MainController.h"
#include "ModalPresenter.h"
#include "QKSheetController.h"
#include "WindowTracker.h"
#include "text/Rtfd.h"
#include "app/CommandFolders.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The user: OK in the export sheet, the path in the Save panel.
class ExportPresenter : public bench::QuietPresenter {
public:
    QString path;

    int runPanel(SavePanel panel) override
    {
        panel.setChosenPaths({path});
        return SavePanel::OK;
    }
    void showSheet(QWidget *dialog, QWidget *) override
    {
        if (auto *sheet = qobject_cast<QKSheetController *>(WindowController::controllerForWidget(dialog)))
            QTimer::singleShot(0, [sheet] { sheet->okay(); });
    }
};

}  // namespace

int main(int argc, char *argv[])
{
    int records = 100000;
    QString keep;
    bench::readOptions(argc, argv, {{"--records", &records}}, {{"--keep", &keep}});
    QTemporaryDir dir;
    const QString folder = bench::filesFolder(dir, keep);
    bench::prepareEnvironment(dir);
    QApplication app(argc, argv);
    ExportPresenter presenter;
    bench::startCommands(presenter);
    MainController controller;

    const QString datafile = folder + QStringLiteral("/export.nv3");
    if (!QFile::exists(datafile))
        bench::writeDatafile(datafile, records, {9, QStringLiteral("List"), [](std::mt19937_64 &rng) {
                                                     QString text = bench::sentence(rng, 30, bench::manyWords, 10);
                                                     if (rng() % 10 == 0)
                                                         text += QStringLiteral(", \"quoted\"");
                                                     return text;
                                                 }});
    const QString styled = folder + QStringLiteral("/export-styled.nv3");
    if (!QFile::exists(styled)) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bench::writeDatafile(styled, records / 10,
                             {10, QStringLiteral("Basic"),
                              [](std::mt19937_64 &rng) { return bench::sentence(rng, 60, bench::manyWords, 12); },
                              [bold](int i) {
                                  text::AttributedString rich(QStringLiteral("Record %1: ").arg(i), bold);
                                  rich.appendString(QStringLiteral("plain words that follow, with a second line\nand more."),
                                                    QTextCharFormat());
                                  return text::writeRtfd(rich);
                              }});
    }
    const auto open = [](const QString &path) -> EditorWindowController * {
        Document *opened = nullptr;
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, true, [&opened](Document *document, bool, const QString &) { opened = document; });
        QApplication::processEvents();
        return opened ? qobject_cast<EditorWindowController *>(opened->windowControllers().first()) : nullptr;
    };
    // Fastest of three runs of the command until its file is there; the most memory any run took.
    const auto timed = [&presenter](EditorWindowController *editor, void (*command)(EditorWindowController *),
                                    const QString &path, double *bestMs, long *mostKB) {
        presenter.path = path;
        *bestMs = 1e300;
        *mostKB = 0;
        for (int run = 0; run < 3; ++run) {
            QDir(path).removeRecursively();
            QFile::remove(path);
            QApplication::processEvents();
            const long baseKB = bench::statusKB("VmRSS");
            bench::resetPeakMemory();
            QElapsedTimer timer;
            timer.start();
            command(editor);
            while (!QFileInfo::exists(path) && timer.elapsed() < 120000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
            *bestMs = std::min(*bestMs, bench::msSince(timer));
            *mostKB = std::max(*mostKB, bench::peakMemoryKB() - baseKB);
        }
    };
    EditorWindowController *editor = open(datafile);
    EditorWindowController *styledEditor = open(styled);
    if (!editor || !styledEditor) {
        std::fprintf(stderr, "cannot open the datafiles in %s\n", qPrintable(folder));
        return 1;
    }
    double ms = 0;
    long kb = 0;
    timed(editor, &ExportCommands::exportAsCSV, folder + QStringLiteral("/export.csv"), &ms, &kb);
    std::printf("CSV export of %lld records: %.0f ms, %.1f MB written; peak +%.1f MB   %s\n",
                static_cast<long long>(editor->session().selectedRecordCount()), ms,
                double(QFile(folder + QStringLiteral("/export.csv")).size()) / 1e6, double(kb) / 1024.0,
                bench::goal(ms < 1000.0, "goal < 1000 ms").c_str());
    timed(styledEditor, &ExportCommands::exportAsRTFD, folder + QStringLiteral("/export.rtfd"), &ms, &kb);
    std::printf("RTFD export of %lld records with styled text: %.0f ms; peak +%.1f MB   %s\n",
                static_cast<long long>(styledEditor->session().selectedRecordCount()), ms, double(kb) / 1024.0,
                bench::goal(ms < 5000.0, "goal < 5000 ms").c_str());
    bench::closeAll();
    QKSheetController::resetSharedSheetControllers();
    ModalPresenter::setCurrent(nullptr);
    bench::printGoalsSummary();
    return 0;
}
