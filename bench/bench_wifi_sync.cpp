// Synchronises a 100,000-record datafile with its copy on the phone stand-in
// (tools/phone-peer on loopback), 1% of the records changed on each side and
// none on both, and prints the time from the Synchronize command until the
// datafile is open again (download, merge, upload, save), its steps as the
// traces mark them, and the peak memory.
//
//   bench_wifi_sync [--records N] [--changed C]
//
// Goal: under 3 s.

#include "BenchSupport.h"
#include "ActionRouter.h"
#include "CommandFolders.h"
#include "DatafileDocument.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "Log.h"
#include "ModalPresenter.h"
#include "ParseAhead.h"
#include "ServiceDiscovery.h"
#include "Sheets.h"
#include "UserDefaults.h"
#include "formats/PhoneProtocol.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Answers every alert with its first button (and says so) and every sheet at once.
class BenchPresenter : public ModalPresenter {
public:
    // The wait loop in main stops as soon as this is no longer 0, so an unexpected alert ends the
    // run instead of leaving it to wait out the time limit.
    int alerts = 0;
    // Returning a button straight away keeps a modal alert from holding up an unattended run; the
    // text goes to standard error, so the report on standard output stays whole.
    int runAlert(Alert alert) override
    {
        ++alerts;
        std::fprintf(stderr, "alert: %s\n%s\n", qPrintable(alert.messageText()), qPrintable(alert.informativeText()));
        return Alert::FirstButtonReturn;
    }
    // Goes through runAlert, so an alert shown as a sheet is counted too, and done has run before
    // this returns.
    void beginAlertSheet(Alert alert, QWidget *, std::function<void(int)> done) override { done(runAlert(alert)); }
    int runPanel(SavePanel) override { return SavePanel::Cancel; }
    void beginPanelSheet(SavePanel, QWidget *, std::function<void(int)> done) override { done(SavePanel::Cancel); }
    void showSheet(QWidget *dialog, QWidget *) override { dialog->show(); }
    void hideSheet(QWidget *dialog) override { dialog->hide(); }
    void beginColorPanel(const QColor &, const QString &, QWidget *, std::function<void(std::optional<QColor>)> done) override
    {
        done(std::nullopt);
    }
    void beep() override {}
    bool openURL(const QString &) override { return false; }
    bool openFile(const QString &) override { return false; }
    bool revealFile(const QString &) override { return false; }
};

// The copy of root with the records at positions flagged and their first field changed.
plist::DictionaryPtr changed(const plist::DictionaryPtr &root, const QList<int> &positions, const QString &mark)
{
    // Each dictionary on the way to a changed value is copied before it is altered and then put
    // back into its copied parent. The root passed in stays as it was read, which main needs
    // because it derives both sides from the same root.
    auto copy = root->mutableCopy();
    auto records = root->dictionary(QStringLiteral("Records"))->mutableCopy();
    // Positions index the Catalog, which gives the identifier under which Records holds the
    // record, so each position must be below the Catalog's count.
    const auto catalog = root->array(QStringLiteral("Catalog"));
    const QString field = root->dictionary(QStringLiteral("Settings"))
                              ->array(QStringLiteral("Fields"))
                              ->at(0)
                              .toDictionary()
                              ->value(QStringLiteral("Identifier"))
                              .toString();
    for (int p : positions) {
        const QString id = catalog->at(p).toDictionary()->value(QStringLiteral("Identifier")).toString();
        auto record = records->dictionary(id)->mutableCopy();
        auto values = record->dictionary(QStringLiteral("Fields"))->mutableCopy();
        // The text names the side and the position: position 42 becomes "here 42" in the local
        // datafile, or "there 42" in the phone's copy.
        values->insert(field, plist::Value(mark + QString::number(p)));
        record->insert(QStringLiteral("Fields"), plist::Value(values));
        record->insert(QStringLiteral("NeedsSync"), plist::Value(true));
        records->insert(id, plist::Value(record));
    }
    copy->insert(QStringLiteral("Records"), plist::Value(records));
    return copy;
}

}  // namespace

int main(int argc, char *argv[])
{
    // The count changed on each side should be at most half the records, because the two sides
    // take neighbouring slices of one shuffled list. With the defaults these are entries 0 to 999
    // and 1000 to 1999 out of 100,000.
    int records = 100000;
    int changedCount = 1000;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--changed") && i + 1 < argc)
            changedCount = std::atoi(argv[++i]);
    }
    QTemporaryDir dir;
    // The platform must be chosen before QApplication is constructed, since that is when Qt loads
    // its platform plugin. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVANE_DEFAULTS_FILE", (dir.path() + QStringLiteral("/defaults.plist")).toUtf8());
    QApplication app(argc, argv);

    // The datafile and the phone's copy: 1% changed in each, none in both.
    const QString localPath = dir.filePath(QStringLiteral("Mac/Addresses.nv3"));
    const QString phoneFolder = dir.filePath(QStringLiteral("Phone"));
    const QString datafiles = dir.filePath(QStringLiteral("Datafiles"));
    for (const QString &folder : {QFileInfo(localPath).absolutePath(), phoneFolder, datafiles})
        QDir().mkpath(folder);
    bench::writeDatafile(localPath, records, {7, QStringLiteral("Basic"), [](std::mt19937_64 &rng) {
                                                  return bench::sentence(rng, 20 + int(rng() % 40), bench::fewWords);
                                              }});
    // The file is read back once and both copies are made from that one root, so records have the
    // same identifiers on both sides and differ only where changed() altered them.
    auto root = plist::readFile(localPath)->toDictionary();
    // Inserted before the two copies are made, so that both carry the same SyncID.
    root->dictionary(QStringLiteral("Settings"))
        ->insert(QStringLiteral("SyncID"), plist::Value(QStringLiteral("5A5A5A5A-0000-4000-8000-000000000001")));
    // The fixed seed picks the same records on every run of a build, which keeps its timings
    // comparable.
    std::mt19937 rng(11);
    QList<int> order(records);
    for (int i = 0; i < records; ++i)
        order[i] = i;
    // Each position occurs once in the shuffled list, so two slices that do not overlap can never
    // name the same record. This is what keeps any record from being changed on both sides.
    std::shuffle(order.begin(), order.end(), rng);
    plist::writeXmlFile(localPath, plist::Value(changed(root, order.mid(0, changedCount), QStringLiteral("here "))));
    plist::writeXmlFile(phoneFolder + QStringLiteral("/Addresses.nv3"),
                        plist::Value(changed(root, order.mid(changedCount, changedCount), QStringLiteral("there "))));
    std::printf("datafile: %d records, %.1f MB; %d changed on each side\n", records,
                double(QFile(localPath).size()) / 1e6, changedCount);

    // The phone stand-in on a free loopback port.
    QProcess peer;
    peer.setProgram(QStringLiteral(NORVANE_PHONE_PEER));
    // Port 0 lets the system choose a free port, which is then read from the peer's output. The
    // 600 seconds asked for outlast the 300 seconds the wait below may take.
    peer.setArguments({QStringLiteral("--root"), phoneFolder, QStringLiteral("--port"), QStringLiteral("0"),
                       QStringLiteral("--max-seconds"), QStringLiteral("600")});
    peer.start();
    QString port;
    QElapsedTimer waiting;
    waiting.start();
    while (port.isEmpty() && waiting.elapsed() < 10000 && peer.waitForReadyRead(1000)) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("LISTENING [0-9.]+:([0-9]+)")).match(QString::fromUtf8(peer.readAll()));
        if (m.hasMatch())
            port = m.captured(1);
    }
    if (port.isEmpty()) {
        std::fprintf(stderr, "the phone stand-in did not start: %s\n", NORVANE_PHONE_PEER);
        return 1;
    }
    qputenv(qPrintable(ServiceDiscovery::staticServersVariable()), ("Test Phone=127.0.0.1:" + port).toUtf8());
    phone::setPortsForTesting(QStringLiteral("1"), port);

    BenchPresenter presenter;
    ModalPresenter::setCurrent(&presenter);
    UserDefaults::standardUserDefaults().setIntegerForKey(2, QStringLiteral("DefaultSynchMethod"));
    UserDefaults::standardUserDefaults().setURLForKey(QUrl::fromLocalFile(datafiles).toString(),
                                                      QStringLiteral("DatafilesFolderURL"));
    DatafileDocument::registerDocumentTypes();
    registerCommandFolders();

    // The callback fills localDoc and the next statement uses it, so the open must have called
    // back by the time it returns.
    Document *localDoc = nullptr;
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        localPath, true, [&](Document *d, bool, const QString &) { localDoc = d; });
    auto *wc = qobject_cast<EditorWindowController *>(localDoc->windowControllers().first());
    wc->setCanSaveChanges();
    QApplication::processEvents();

    // Each trace line, with the time it came.
    QElapsedTimer timer;
    QList<QPair<double, QString>> marks;
    bool reopened = false;
    // The sink holds references to timer, marks and reopened, so it has to be removed before main
    // leaves their scope. The trace that mentions toggleOriginalDatafile is taken as the sign that
    // the datafile is open again.
    Log::setSink([&](const QString &line, bool isTrace) {
        if (!isTrace)
            return;
        marks.append({bench::msSince(timer), line.trimmed()});
        if (line.contains(QLatin1String("toggleOriginalDatafile")))
            reopened = true;
    });
    // A peak never falls, so this has to be read before the command is sent; if synchronising
    // needs no more than was used before, the two figures printed come out equal.
    const long before = bench::peakMemoryKB();
    timer.start();
    ActionRouter::sendAction(QStringLiteral("synchronizeDatafiles:"), nullptr, wc->window());
    // Waits for events rather than polling, so the wait takes no processor from what it times.
    QTimer wake;
    // WaitForMoreEvents sleeps until something happens. This timer wakes it every 100 ms, so the
    // time limit is still checked when no other event arrives.
    wake.start(100);
    while (!reopened && presenter.alerts == 0 && timer.elapsed() < 300000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Taken before the marks are printed, so that output does not count towards the time.
    const double total = bench::msSince(timer);
    Log::setSink({});
    for (const auto &[ms, line] : marks)
        std::printf("  %8.1f ms  %s\n", ms, qPrintable(line.left(60)));
    // A run cut short by an alert or the time limit can have a small total, so the goal also
    // requires reopened.
    std::printf("Synchronize until the datafile is open again: %8.1f ms%s   %s\n", total, reopened ? "" : " NOT FINISHED",
                bench::goal(reopened && total < 3000.0, "goal < 3000 ms").c_str());
    std::printf("peak memory: %ld MB (%ld MB before Synchronize)\n", bench::peakMemoryKB() / 1024, before / 1024);
    std::printf("reads that used the parse made while their file was written: %llu\n",
                static_cast<unsigned long long>(ParseAhead::offersUsed()));
    // The presenter is a local of main and must stop being the current one before it is destroyed.
    ModalPresenter::setCurrent(nullptr);
    peer.kill();
    peer.waitForFinished(2000);
    bench::printGoalsSummary();
    // The exit status tells whether the synchronisation finished, not whether it was fast enough:
    // a finished run of 4 seconds misses the goal and still returns 0.
    return reopened ? 0 : 1;
}
