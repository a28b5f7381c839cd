// Replace All of a term in a 100,000-record datafile whose texts hold it in
// one record of ten, from the click to the repainted List view (the shown
// record written back, the replacing, the count's alert begun, the record shown
// again), best of the runs; once with plain texts and once with every text
// rich (RTFD), whose styles the replacing keeps.
//
//   bench_replace [--records N] [--runs N]
//
// Goal: each under 1 s.

#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "EditorSearchController.h"
#include "EditorTableController.h"
#include "EditorTableView.h"
#include "EditorWindowController.h"
#include "SearchRegistration.h"
#include "SubsetSortedData.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QString kTerm = QStringLiteral("quokka");
const QString kOther = QStringLiteral("wombat");

EditorWindowController *openDatafile(const QString &path)
{
    double readMs = 0;
    DatafileDocument *doc = bench::readDatafile(path, &readMs);
    if (!doc)
        std::exit(1);
    doc->makeWindowControllers();
    doc->showWindows();
    QApplication::processEvents();
    return qobject_cast<EditorWindowController *>(doc->windowControllers().first());
}

// The panel's Replace All, without the panel: every selected record from the first.
quint64 replaceAll(EditorWindowController *wc, const QString &find, const QString &replacement)
{
    wc->updateCurrentRecord();
    wc->session().autoSaveChanges(false);
    wc->session().reloadShownRecord();
    wc->session().goToLastRecord();
    wc->session().goToFirstRecord();
    const quint64 changes = EditorSearchController::of(wc)->replaceAll(
        find, replacement, wc, false, false, EditorSearchController::AllFieldsScope, false);
    wc->session().reloadShownRecord();
    wc->editorTableController()->listTableView()->viewport()->repaint();
    QApplication::processEvents();
    return changes;
}

void run(const QString &path, const char *what, int runs)
{
    EditorWindowController *wc = openDatafile(path);
    quint64 changes = 0;
    bool forth = true;
    const double ms = bench::bestOf(runs, [&] {
        changes = forth ? replaceAll(wc, kTerm, kOther) : replaceAll(wc, kOther, kTerm);
        forth = !forth;
    });
    std::printf("replace all, %-12s %8.1f ms   %llu changes in %lld records   %s\n", what, ms, qulonglong(changes),
                qlonglong(wc->session().catalog()->count()), bench::goal(ms < 1000.0, "goal < 1000 ms").c_str());
    wc->document()->close();
}

}  // namespace

int main(int argc, char *argv[])
{
    int records = 100000;
    int runs = 3;
    bench::readOptions(argc, argv, {{"--records", &records}, {"--runs", &runs}});
    QTemporaryDir dir;
    bench::prepareEnvironment(dir);
    QApplication app(argc, argv);
    bench::registerDatafileWindows();
    registerSearch();

    QString last;
    const auto text = [&last](std::mt19937_64 &rng) {
        last = bench::sentence(rng, 20 + int(rng() % 60), bench::fewWords, 12);
        if (rng() % 10 == 0)
            last += QStringLiteral(" ") + kTerm;
        return last;
    };
    const QString plain = dir.filePath(QStringLiteral("plain.nv3"));
    bench::writeDatafile(plain, records, {31, QStringLiteral("List"), text});
    const QString rich = dir.filePath(QStringLiteral("rich.nv3"));
    bench::DatafileShape richShape{31, QStringLiteral("List"), text};
    richShape.rtfd = [&last](int) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        text::AttributedString styled(last);
        styled.setAttributes(bold, {0, std::min<qsizetype>(5, last.size())});
        return text::writeRtfd(styled);
    };
    bench::writeDatafile(rich, records, richShape);

    run(plain, "plain texts", runs);
    run(rich, "rich texts", runs);
    std::printf("peak memory: %.1f MB\n", double(bench::peakMemoryKB()) / 1024.0);
    bench::printGoalsSummary();
    return 0;
}
