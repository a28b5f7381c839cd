// The find box on a 100,000-record datafile, each time beside a floor measured
// in the same run (one pass of QString::indexOf over the same texts, ignoring
// case, on one thread):
//  - Select mode with two terms that 1% of the records hold both of;
//  - Find Next of a term that occurs nowhere (a full pass with the wrap);
//  - a whole-word search in one 1,000,000-character text where the word occurs
//    only inside other words (the floor: indexOf from one occurrence to the next).
//
//   bench_search [--records N] [--runs N]
//
// Goals: each under 100 ms and within 2x of its floor.

#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorSearchController.h"
#include "EditorWindowController.h"
#include "FindTextMatcher.h"
#include "RecordData.h"
#include "SearchRegistration.h"
#include "SubsetSortedData.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const QString kTerm1 = QStringLiteral("quokka");
const QString kTerm2 = QStringLiteral("marmot");
const QString kNowhere = QStringLiteral("wombat");

EditorWindowController *openDatafile(const QString &path)
{
    auto *doc = new DatafileDocument;
    doc->setFileType(DatafileDocument::desktopTypeName);
    if (!doc->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    doc->setFileURL(path);
    doc->makeWindowControllers();
    doc->showWindows();
    QApplication::processEvents();
    return qobject_cast<EditorWindowController *>(doc->windowControllers().first());
}

// The field values and the text of every selected record, in order.
std::vector<std::vector<QString>> textsOf(EditorWindowController *wc)
{
    std::vector<std::vector<QString>> texts;
    const plist::ArrayPtr fields = wc->settings()->fields();
    for (qint64 i = 0; i <= wc->session().lastIndex(); ++i) {
        const RecordDataPtr record = wc->session().recordAtIndex(i);
        std::vector<QString> values;
        for (const plist::Value &field : *fields)
            values.push_back(record->fields()->string(field.toDictionary()->value(QStringLiteral("Identifier")).toString()));
        values.push_back(record->textString());
        texts.push_back(std::move(values));
    }
    return texts;
}

bool holds(const std::vector<QString> &texts, const QString &term)
{
    for (const QString &text : texts)
        if (text.indexOf(term, 0, Qt::CaseInsensitive) >= 0)
            return true;
    return false;
}

void report(const char *what, double ms, double floorMs)
{
    const double ratio = ms / floorMs;
    std::printf("%-44s %8.2f ms   floor %8.2f ms   x%.2f   %s\n", what, ms, floorMs, ratio,
                bench::goal(ms < 100.0 && ratio <= 2.0, "goal < 100 ms, within 2x").c_str());
}

}  // namespace

int main(int argc, char *argv[])
{
    int records = 100000;
    int runs = 5;
    bench::readOptions(argc, argv, {{"--records", &records}, {"--runs", &runs}});
    QTemporaryDir dir;
    bench::prepareEnvironment(dir);
    QApplication app(argc, argv);
    bench::registerDatafileWindows();
    registerSearch();

    // A tenth of the texts hold each term, independently: a hundredth hold both.
    const QString many = dir.filePath(QStringLiteral("many.nv3"));
    bench::writeDatafile(many, records, {7, QStringLiteral("Basic"), [](std::mt19937_64 &rng) {
                                             QString text = bench::sentence(rng, 20 + int(rng() % 60), bench::fewWords);
                                             if (rng() % 10 == 0)
                                                 text += QStringLiteral(" ") + kTerm1;
                                             if (rng() % 10 == 0)
                                                 text += QStringLiteral(" ") + kTerm2;
                                             return text;
                                         }});
    // One record whose text holds "cat" only inside other words.
    const QString one = dir.filePath(QStringLiteral("one.nv3"));
    bench::writeDatafile(one, 1, {8, QStringLiteral("Basic"), [](std::mt19937_64 &rng) {
                                      static const char *const words[] = {"concatenate", "scatter", "locate", "the",
                                                                          "vacation", "of", "dedicated", "and"};
                                      QString text;
                                      while (text.size() < 1000000)
                                          text += bench::sentence(rng, 50, words) + QLatin1Char('\n');
                                      return text.left(1000000);
                                  }});

    EditorWindowController *wc = openDatafile(many);
    EditorSearchController *search = EditorSearchController::of(wc);
    const std::vector<std::vector<QString>> texts = textsOf(wc);
    std::printf("datafile: %lld records\n", qlonglong(wc->session().selectedRecordCount()));
    qsizetype sink = 0;

    // Select mode with two terms.
    wc->settings()->setFindDisplayState(1);
    wc->searchField()->setText(kTerm1 + QStringLiteral("&&") + kTerm2);
    const auto selectEverything = [&] {
        wc->session().catalog()->selectAll();
        wc->session().showRecordAtIndex(0);
    };
    const double selectMs = bench::bestOf(runs, [&] { search->forwardSearch(nullptr); }, selectEverything);
    const qint64 selected = wc->session().selectedRecordCount();
    const double selectFloor = bench::bestOf(runs, [&] {
        for (const std::vector<QString> &record : texts)
            sink += holds(record, kTerm1) && holds(record, kTerm2);
    });
    report("Select mode, two terms", selectMs, selectFloor);
    std::printf("  (selected %lld of %lld)\n", qlonglong(selected), qlonglong(wc->session().catalog()->count()));

    // Find Next of a term that occurs nowhere, from the middle: the rest of the
    // records, then the wrap from the first record back to the shown one.
    selectEverything();
    wc->settings()->setFindDisplayState(0);
    wc->searchField()->setText(kNowhere);
    const double findMs = bench::bestOf(
        runs, [&] { search->forwardSearch(nullptr); },
        [&] {
            wc->session().showRecordAtIndex(wc->session().selectedRecordCount() / 2);
            wc->session().setLastHitField(DatafileSession::NoHitField);
        });
    const double findFloor = bench::bestOf(runs, [&] {
        for (const std::vector<QString> &record : texts)
            sink += holds(record, kNowhere);
    });
    report("Find Next of a term found nowhere", findMs, findFloor);
    const FindTextMatcher nowhere(kNowhere, false);
    const double matcherMs = bench::bestOf(runs, [&] {
        for (const std::vector<QString> &record : texts)
            for (const QString &t : record)
                sink += nowhere.occursIn(t);
    });
    std::printf("  (the comparisons alone: %.2f ms)\n", matcherMs);

    // Whole words in one long text.
    EditorWindowController *single = openDatafile(one);
    EditorSearchController *singleSearch = EditorSearchController::of(single);
    const QString text = single->session().recordAtIndex(0)->textString();
    bool found = true;
    const double wordMs = bench::bestOf(
        runs,
        [&] {
            found = singleSearch->forwardSearchForString(QStringLiteral("cat"), single, false, true, false, 1002, true,
                                                         false, true);
        },
        [&] { single->session().setLastHitField(DatafileSession::NoHitField); });
    qsizetype candidates = 0;
    const double wordFloor = bench::bestOf(runs, [&] {
        candidates = 0;
        for (qsizetype at = text.indexOf(QStringLiteral("cat"), 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(QStringLiteral("cat"), at + 1, Qt::CaseInsensitive))
            ++candidates;
    });
    report("whole word in 1,000,000 characters", wordMs, wordFloor);
    std::printf("  (%lld candidates, none a whole word: %s)\n", qlonglong(candidates), found ? "FOUND ONE" : "right");
    std::printf("(check %lld)\n", qlonglong(sink));
    std::printf("peak memory: %.1f MB\n", double(bench::peakMemoryKB()) / 1024.0);
    bench::printGoalsSummary();
    return 0;
}
