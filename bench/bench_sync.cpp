// Synchronises a 100,000-record datafile with its local sync file, 1% of the
// records changed in each copy and 100 of them in both, and prints the time
// from the Synchronize command to the conflict window, the merge pass alone,
// the time Done takes to write both files, and the peak memory.
//
//   bench_sync [--records N] [--changed C] [--conflicts K]
//
// Goal: the conflict window is up in under 1 s.

#include "BenchSupport.h"
#include "ActionRouter.h"
#include "CommandFolders.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "ModalPresenter.h"
#include "Sheets.h"
#include "SyncMerge.h"
#include "SynchronizationController.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Answers every panel with one path and every alert with its first button.
class BenchPresenter : public ModalPresenter {
public:
    // Has to be set before the first panel opens, since every save or open panel is answered with
    // it. Here it holds the sync file's path, so a panel asking where that file lies gets the
    // other copy.
    QString path;
    // Alerts are written to stderr, so one that comes up during a timed part can be seen beside
    // the figures. The sheet form below goes through here too.
    int runAlert(Alert alert) override
    {
        std::fprintf(stderr, "alert: %s\n", qPrintable(alert.messageText()));
        return Alert::FirstButtonReturn;
    }
    // Calls done before it returns, so the caller's continuation runs inside its own call and no
    // event loop turn is needed. The panel sheet below works the same way.
    void beginAlertSheet(Alert alert, QWidget *, std::function<void(int)> done) override { done(runAlert(alert)); }
    int runPanel(SavePanel panel) override
    {
        panel.setChosenPaths({path});
        return SavePanel::OK;
    }
    void beginPanelSheet(SavePanel panel, QWidget *, std::function<void(int)> done) override { done(runPanel(panel)); }
    void beginColorPanel(const QColor &, const QString &, QWidget *, std::function<void(std::optional<QColor>)> done) override
    {
        done(std::nullopt);
    }
    // Ends the sheet at once with result 0 instead of showing it, so nothing waits for a person.
    void showSheet(QWidget *dialog, QWidget *) override { Sheets::endSheet(dialog, 0); }
    void hideSheet(QWidget *) override {}
    void beep() override {}
    bool openURL(const QString &) override { return false; }
    bool openFile(const QString &) override { return false; }
    bool revealFile(const QString &) override { return false; }
};

// Flags (and changes the first field of) the records at the positions.
void change(const plist::DictionaryPtr &root, const QList<int> &positions, const QString &mark)
{
    const auto records = root->dictionary(QStringLiteral("Records"));
    const auto catalog = root->array(QStringLiteral("Catalog"));
    const auto settings = root->dictionary(QStringLiteral("Settings"));
    // A record's Fields dictionary is keyed by field identifier, not by field name, so the
    // identifier is looked up once here.
    const QString firstField = settings->array(QStringLiteral("Fields"))->at(0).toDictionary()->value(QStringLiteral("Identifier")).toString();
    // Positions index the catalog, so each must be below its count.
    for (int p : positions) {
        const QString id = catalog->at(p).toDictionary()->value(QStringLiteral("Identifier")).toString();
        // The record and its fields are changed as copies, then put back from the inside out:
        // fields into the record, the record into Records under its old identifier.
        auto record = records->dictionary(id)->mutableCopy();
        auto fields = record->dictionary(QStringLiteral("Fields"))->mutableCopy();
        // The mark keeps the two copies apart: position 42 becomes "here 42" in one file and
        // "there 42" in the other, so a record changed in both really differs.
        fields->insert(firstField, plist::Value(mark + QString::number(p)));
        record->insert(QStringLiteral("Fields"), plist::Value(fields));
        record->insert(QStringLiteral("NeedsSync"), plist::Value(true));
        records->insert(id, plist::Value(record));
    }
}

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tests done() before handling any events, so a condition that already holds returns at once. The
// time limit is looked at only between turns, so one long event can overrun it. Returns false when
// time runs out.
template<class Done>
bool runUntil(Done done, int timeoutMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    int records = 100000;
    int changed = 1000;
    int conflicts = 100;
    // An option counts only when a value follows it; anything else is passed over without a
    // message.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--changed") && i + 1 < argc)
            changed = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--conflicts") && i + 1 < argc)
            conflicts = std::atoi(argv[++i]);
    }
    QTemporaryDir dir;
    // The platform plugin is chosen when QApplication is constructed, so this must come first. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVANE_DEFAULTS_FILE", (dir.path() + QStringLiteral("/defaults.plist")).toUtf8());
    QApplication app(argc, argv);

    // Two copies of one datafile: 1% changed in each, `conflicts` of them in both.
    const QString localPath = dir.filePath(QStringLiteral("Local.nv3"));
    const QString otherPath = dir.filePath(QStringLiteral("Sync.nv3"));
    bench::writeDatafile(localPath, records, {7, QStringLiteral("Basic"), [](std::mt19937_64 &rng) {
                                                  return bench::sentence(rng, 20 + int(rng() % 40), bench::fewWords);
                                              }});
    // The fixed seed gives the same positions on each run of a build, so runs can be compared.
    std::mt19937 rng(11);
    QList<int> order(records);
    for (int i = 0; i < records; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    // Slices of one shuffled order, so they overlap only where meant. By default both is 0 to 99,
    // here adds 100 to 999, and there adds 1000 to 1899: 1,000 records each, 100 shared. This
    // needs conflicts no greater than changed, and twice changed less conflicts no greater than
    // records.
    const QList<int> both = order.mid(0, conflicts);
    const QList<int> here = both + order.mid(conflicts, changed - conflicts);
    const QList<int> there = both + order.mid(changed, changed - conflicts);
    // The sync file must be written first: both passes read localPath, and the second overwrites
    // it. The other way round, the sync file would also carry the "here" changes.
    for (const auto &[path, positions, mark] :
         {std::tuple{otherPath, there, QStringLiteral("there ")}, std::tuple{localPath, here, QStringLiteral("here ")}}) {
        auto root = plist::readFile(localPath)->toDictionary();
        // Both files get the same SyncID.
        root->dictionary(QStringLiteral("Settings"))
            ->insert(QStringLiteral("SyncID"), plist::Value(QStringLiteral("5A5A5A5A-0000-4000-8000-000000000001")));
        change(root, positions, mark);
        plist::writeXmlFile(path, plist::Value(root));
    }
    std::printf("datafiles: %d records, %.1f MB each; %d changed in each copy, %d in both\n", records,
                double(QFile(localPath).size()) / 1e6, changed, conflicts);

    BenchPresenter presenter;
    presenter.path = otherPath;
    ModalPresenter::setCurrent(&presenter);
    UserDefaults::standardUserDefaults().setIntegerForKey(3, QStringLiteral("DefaultSynchMethod"));
    DatafileDocument::registerDocumentTypes();
    registerCommandFolders();

    // Reading the other copy, and opening it in its window.
    {
        // Reads the file with no window, so the parsing can be told from the opening timed next.
        DatafileDocument reading;
        QElapsedTimer timer;
        timer.start();
        reading.readFromURLOfTypeError(otherPath, DatafileDocument::desktopTypeName, nullptr);
        std::printf("reading the sync file: %8.1f ms\n", bench::msSince(timer));
        timer.restart();
        Document *opened = nullptr;
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            otherPath, true, [&](Document *d, bool, const QString &) { opened = d; });
        std::printf("opening it in a window: %8.1f ms\n", bench::msSince(timer));
        opened->close();
        // Delivers pending deleteLater deletions now, so they don't fall into the next
        // measurements.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The merge pass alone, both copies open.
    {
        Document *localDoc = nullptr;
        Document *otherDoc = nullptr;
        auto &documents = DocumentController::sharedDocumentController();
        documents.openDocumentWithContentsOfURLDisplay(localPath, true, [&](Document *d, bool, const QString &) { localDoc = d; });
        documents.openDocumentWithContentsOfURLDisplay(otherPath, true, [&](Document *d, bool, const QString &) { otherDoc = d; });
        auto *wc = qobject_cast<EditorWindowController *>(localDoc->windowControllers().first());
        QStringList found;
        QElapsedTimer timer;
        timer.start();
        SyncMerge::selectAllRecords(wc->session());
        std::printf("selecting all:     %8.1f ms\n", bench::msSince(timer));
        timer.restart();
        // The timer is already running, so the merge figure includes this comparison of the
        // fields.
        const bool match = SyncMerge::goodMatchBetweenLocalDatafile(wc->document(), qobject_cast<DatafileDocument *>(otherDoc));
        const SyncMergeCounts counts =
            SyncMerge::mergePass(wc->session(), qobject_cast<DatafileDocument *>(otherDoc), found, wc->settings()->fields());
        std::printf("merge pass:        %8.1f ms (%s; %d overwritten, %lld conflicts)\n", bench::msSince(timer),
                    match ? "fields match" : "FIELDS DIFFER", counts.overwritten, qlonglong(found.size()));
        localDoc->close();
        otherDoc->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The command, as a person gives it.
    Document *localDoc = nullptr;
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        localPath, true, [&](Document *d, bool, const QString &) { localDoc = d; });
    auto *wc = qobject_cast<EditorWindowController *>(localDoc->windowControllers().first());
    wc->setCanSaveChanges();
    // Events left over from opening the window are handled here, so the command's time doesn't
    // include them.
    QApplication::processEvents();
    // A peak never falls, so this already covers the passes above; the later figure exceeds it
    // only if synchronizing needs more than they did.
    const long before = bench::peakMemoryKB();
    QElapsedTimer timer;
    timer.start();
    ActionRouter::sendAction(QStringLiteral("synchronizeDatafiles:"), nullptr, wc->window());
    SynchronizationController *window = nullptr;
    // The controller may not exist yet when the action returns, so it is looked up again on each
    // turn until its window is visible.
    const bool up = runUntil([&] {
        window = qobject_cast<SynchronizationController *>(wc->synchronizationController());
        return window && window->window()->isVisible();
    });
    const double toWindow = bench::msSince(timer);
    std::printf("to the conflict window: %8.1f ms%s, %lld conflicts listed   %s\n", toWindow, up ? "" : " NEVER SHOWN",
                qlonglong(window ? window->unresolvedRecordIDs().size() : 0),
                bench::goal(up && toWindow < 1000.0, "goal < 1000 ms").c_str());
    if (!window)
        return 1;

    // Relies on each click taking a record off the unresolved list; there is no time limit here.
    while (!window->unresolvedRecordIDs().isEmpty())
        window->recordFinishedButton()->click();
    // Read before the timer restarts, so it isn't timed. The comparison is by content: a file
    // written again with the same bytes is reported as UNCHANGED.
    const QByteArray otherBefore = fileContents(otherPath);
    timer.restart();
    window->doneButton()->click();
    // The local document losing its edited state is taken as the end of the writing.
    runUntil([&] { return !localDoc->isDocumentEdited(); });
    std::printf("Done, both files written: %8.1f ms (the sync file %s)\n", bench::msSince(timer),
                fileContents(otherPath) == otherBefore ? "UNCHANGED" : "rewritten");
    std::printf("peak memory: %ld MB (%ld MB before Synchronize)\n", bench::peakMemoryKB() / 1024, before / 1024);
    ModalPresenter::setCurrent(nullptr);
    bench::printGoalsSummary();
    return 0;
}
