// The CSV export of 100,000 records (five fields and a freeform text each,
// some with commas, quotes and line breaks) through the window's command: the
// options sheet answered with OK, the Save panel with a path. Timed from the
// command to the file on disk, fastest of three; peak memory above what the
// application held before.
//
//   bench_export [--records N] [--keep FOLDER]
//
// Goal: under 1 s.

#include "BenchSupport.h"

#include "DocumentController.h"
#include "EditorWindowController.h"
#include "ExportCommands.h"
#include "ExportDelimitedSheetController.h"
#include "MainController.h"
#include "ModalPresenter.h"
#include "QKSheetController.h"
#include "WindowTracker.h"
#include "app/CommandFolders.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The user: OK in the export sheet, the path in the Save panel.
class ExportPresenter : public ModalPresenter {
public:
    QString path;

    int runAlert(Alert) override { return Alert::FirstButtonReturn; }
    void beginAlertSheet(Alert, QWidget *, std::function<void(int)> done) override
    {
        QTimer::singleShot(0, [done] { done(Alert::FirstButtonReturn); });
    }
    int runPanel(SavePanel panel) override
    {
        panel.setChosenPaths({path});
        return SavePanel::OK;
    }
    void beginPanelSheet(SavePanel, QWidget *, std::function<void(int)> done) override
    {
        QTimer::singleShot(0, [done] { done(SavePanel::Cancel); });
    }
    void showSheet(QWidget *dialog, QWidget *) override
    {
        if (auto *sheet = qobject_cast<QKSheetController *>(WindowController::controllerForWidget(dialog)))
            QTimer::singleShot(0, [sheet] { sheet->okay(); });
    }
    void hideSheet(QWidget *dialog) override { dialog->hide(); }
    void beginColorPanel(const QColor &, const QString &, QWidget *,
                         std::function<void(std::optional<QColor>)> done) override
    {
        QTimer::singleShot(0, [done] { done(std::nullopt); });
    }
    void beep() override {}
    bool openURL(const QString &) override { return false; }
    bool openFile(const QString &) override { return false; }
    bool revealFile(const QString &) override { return false; }
};

}  // namespace

int main(int argc, char *argv[])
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
    const QString folder = keep.isEmpty() ? dir.path() : keep;
    QDir().mkpath(folder);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVANE_DEFAULTS_FILE", (dir.path() + QStringLiteral("/defaults.plist")).toUtf8());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ExportPresenter presenter;
    ModalPresenter::setCurrent(&presenter);
    registerCommandFolders();
    MainController controller;

    const QString datafile = folder + QStringLiteral("/export.nv3");
    if (!QFile::exists(datafile))
        bench::writeDatafile(datafile, records, {9, QStringLiteral("List"), [](std::mt19937_64 &rng) {
                                                     QString text = bench::sentence(rng, 30, bench::manyWords, 10);
                                                     if (rng() % 10 == 0)
                                                         text += QStringLiteral(", \"quoted\"");
                                                     return text;
                                                 }});
    Document *opened = nullptr;
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        datafile, true, [&opened](Document *document, bool, const QString &) { opened = document; });
    QApplication::processEvents();
    auto *editor = opened ? qobject_cast<EditorWindowController *>(opened->windowControllers().first()) : nullptr;
    if (!editor) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(datafile));
        return 1;
    }
    presenter.path = folder + QStringLiteral("/export.csv");
    double best = 1e300;
    long mostKB = 0;
    for (int run = 0; run < 3; ++run) {
        QFile::remove(presenter.path);
        QApplication::processEvents();
        const long baseKB = bench::statusKB("VmRSS");
        bench::resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        ExportCommands::exportAsCSV(editor);
        while (!QFile::exists(presenter.path) && timer.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        best = std::min(best, bench::msSince(timer));
        mostKB = std::max(mostKB, bench::peakMemoryKB() - baseKB);
    }
    std::printf("CSV export of %lld records: %.0f ms (goal: under 1000), %.1f MB written; peak +%.1f MB\n",
                static_cast<long long>(editor->selectedRecordCount()), best,
                double(QFile(presenter.path).size()) / 1e6, double(mostKB) / 1024.0);
    bench::closeAll();
    QKSheetController::resetSharedSheetControllers();
    ModalPresenter::setCurrent(nullptr);
    return 0;
}
