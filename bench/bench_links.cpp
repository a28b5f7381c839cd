// Marking links: a freeform text of 1,000,000 characters holding 10,000 links
// (finding them, marking them on a document, and showing that record in the
// editor window), and a datafile of 100,000 records whose texts and cells hold
// links, shown one by one with a cell put into editing. Prints the times.
//
//   bench_links [--records N] [--shows M]
//
// Goals: the long text is marked in under 0.1 s; showing a record never waits
// on marking for more than 10 ms.

#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FreeformLinks.h"
#include "FreeformTextView.h"
#include "text/AttributedString.h"
#include "text/LinkDetection.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Samples with a scheme stand beside a bare host name and a bare mail address, so the finder is
// timed on both kinds. textWithLinks draws one at random for each link it places.
constexpr const char *kLinks[] = {"http://example.org/a/b?c=d", "www.example.com", "ann@example.org",
                                  "uuid://0A1B1C00-0000-4000-9000-000000000002", "tel://555-0101",
                                  "file:///home/ann/notes.txt", "https://example.net/x", "ftp://example.org/f"};

// Words with a link among them every wordsPerLink words, lines of about 12 words.
QString textWithLinks(std::mt19937_64 &rng, qsizetype characters, int wordsPerLink)
{
    // The text depends only on the state of rng and the two numbers, so a generator with a fixed
    // seed gives the same text on every run.
    QString s;
    s.reserve(characters + 64);
    int word = 0;
    while (s.size() < characters) {
        // word counts separators, so it stays 0 for the first word and is the index of the word
        // about to be added. It must go up before the link test below: with wordsPerLink 4, words
        // 3, 7 and 11 become links.
        if (!s.isEmpty())
            s += QLatin1Char(++word % 12 == 0 ? '\n' : ' ');
        if (word % wordsPerLink == wordsPerLink - 1)
            s += QString::fromLatin1(kLinks[rng() % std::size(kLinks)]);
        else
            s += QString::fromUtf8(bench::manyWords[rng() % std::size(bench::manyWords)]);
    }
    // The last word usually runs past the wanted length; the cut makes the size exact but may
    // leave a shortened word or link at the end.
    s.truncate(characters);
    return s;
}

// Gives null when the file can't be read or the first window controller is of another class.
// Otherwise the caller ends with closeWindow, which deletes the document made here.
EditorWindowController *openWindow(const QString &path)
{
    double readMs = 0;
    DatafileDocument *doc = bench::readDatafile(path, &readMs);
    if (!doc)
        return nullptr;
    doc->makeWindowControllers();
    doc->showWindows();
    QApplication::processEvents();
    return qobject_cast<EditorWindowController *>(doc->windowControllers().first());
}

void closeWindow(EditorWindowController *wc)
{
    // The document is fetched first, so that wc isn't needed once closing has begun.
    DatafileDocument *doc = wc->document();
    doc->close();
    delete doc;
}

}  // namespace

int main(int argc, char *argv[])
{
    int records = 100000;
    int shows = 1000;
    bench::readOptions(argc, argv, {{"--records", &records}, {"--shows", &shows}});
    QTemporaryDir dir;
    // Must come before QApplication, whose constructor reads the platform settings from the
    // environment.
    bench::prepareEnvironment(dir);
    QApplication app(argc, argv);
    bench::registerDatafileWindows();

    // ---- one long text
    std::mt19937_64 rng(11);
    // About 100 characters between links.
    const QString longText = textWithLinks(rng, 1000000, 17);
    // Filled by the finding runs and then used by the marking runs, so the ranges fit longText and
    // finding isn't counted in the marking time.
    std::vector<text::FoundLink> found;
    const double findMs = bench::bestOf(5, [&] { found = text::linksInString(longText, text::URLCharacters::Freeform); });
    QTextDocument document;
    // The document starts empty and keeps its marks after a run; the second function puts the
    // plain text back, so that each run marks unmarked text.
    const double markMs = bench::bestOf(
        5, [&] { text::markLinks(&document, found); }, [&] { document.setPlainText(longText); });
    std::printf("long text: %lld characters, %zu links\n", qlonglong(longText.size()), found.size());
    std::printf("  finding:  %8.1f ms\n", findMs);
    std::printf("  marking:  %8.1f ms on a document\n", markMs);
    std::printf("  together: %8.1f ms   %s\n", findMs + markMs,
                bench::goal(findMs + markMs < 100.0, "goal < 100 ms").c_str());

    const QString longPath = dir.filePath(QStringLiteral("long.nv3"));
    // Both records hold the same long text, since the function ignores its generator. Two are
    // needed so that going to 1 and back to 0 changes the record each time.
    bench::writeDatafile(longPath, 2, {3, QStringLiteral("Basic"), [&longText](std::mt19937_64 &) { return longText; }});
    if (EditorWindowController *wc = openWindow(longPath)) {
        const double showMs = bench::bestOf(3, [&] {
            wc->session().showRecordAtIndex(1);
            wc->session().showRecordAtIndex(0);
        });
        const double windowMarkMs = bench::bestOf(3, [&] { FreeformLinks::activateFreeformLinks(wc); });
        std::printf("  in the window: showing two such records %.1f ms, marking the shown one %.1f ms\n", showMs,
                    windowMarkMs);
        closeWindow(wc);
    }

    // ---- many records
    const QString manyPath = dir.filePath(QStringLiteral("many.nv3"));
    // Texts of 200 to 799 characters, every ninth word a link.
    bench::writeDatafile(manyPath, records, {5, QStringLiteral("Basic"), [](std::mt19937_64 &r) {
                                                 return textWithLinks(r, 200 + qsizetype(r() % 600), 9);
                                             }});
    std::vector<QString> cells;
    cells.reserve(size_t(records));
    for (int i = 0; i < records; ++i)
        cells.push_back(textWithLinks(rng, 20 + qsizetype(rng() % 60), 4));
    QElapsedTimer timer;
    timer.start();
    size_t cellLinks = 0;
    double worstCell = 0;
    for (const QString &cell : cells) {
        QElapsedTimer one;
        one.start();
        // Cells are searched with the FieldTable character set, not the Freeform one used for the
        // long text.
        cellLinks += text::linksInString(cell, text::URLCharacters::FieldTable).size();
        worstCell = std::max(worstCell, bench::msSince(one));
    }
    std::printf("cells: %d values, %zu links found in %.1f ms, worst %.3f ms\n", records, cellLinks,
                bench::msSince(timer), worstCell);

    EditorWindowController *wc = openWindow(manyPath);
    if (!wc)
        return 1;
    EditorTableController *tc = wc->editorTableController();
    // The records shown get links in their cells too.
    const plist::ArrayPtr fields = wc->settings()->fields();
    // Runs to shows inclusive because the loops below show records 1 to shows, and record 0 is the
    // starting point. All fields of a record get the same text, and a null record is skipped.
    for (int i = 0; i <= shows; ++i) {
        const RecordDataPtr record = wc->session().recordAtIndex(i);
        for (qsizetype f = 0; record && f < fields->size(); ++f)
            record->fields()->insert(fields->value(f).toDictionary()->value(QStringLiteral("Identifier")).toString(),
                                     plist::Value(cells[size_t(i)]));
    }
    // The same records shown without marking, as before links were marked at all.
    wc->settings()->setAutomaticallyEnableLinks(false);
    double plainTotal = 0, plainWorst = 0;
    for (int i = 0; i < shows; ++i) {
        QElapsedTimer one;
        one.start();
        wc->session().showRecordAtIndex(i + 1);
        // Lets posted work and repaints finish inside the measured time.
        QApplication::processEvents();
        plainWorst = std::max(plainWorst, bench::msSince(one));
        plainTotal += bench::msSince(one);
    }
    wc->settings()->setAutomaticallyEnableLinks(true);
    // Leaves the last record of the plain pass, outside the timing. With --shows 1 that pass ends
    // on record 1, and showing it again would change nothing.
    wc->session().showRecordAtIndex(0);
    double worstShow = 0, worstText = 0, worstField = 0, totalShow = 0;
    int worstAt = 0;
    for (int i = 0; i < shows; ++i) {
        QElapsedTimer one;
        one.start();
        wc->session().showRecordAtIndex(i + 1);
        QApplication::processEvents();
        const double show = bench::msSince(one);
        if (show > worstShow) {
            worstShow = show;
            worstAt = i + 1;
        }
        totalShow += show;
        one.restart();
        // Marks the shown text once more, to time marking apart from the rest of showing a record.
        FreeformLinks::activateFreeformLinks(wc);
        worstText = std::max(worstText, bench::msSince(one));
        // Selecting the cell comes before the timer restarts, so only activateURLInField is
        // measured. The index goes round 0 to 4: i = 7 takes 2.
        tc->selectRangeInFieldColumnRowForRangeHighlightFindField(tc->basicTableView(), quint64(i % 5), 0,
                                                                  text::TextRange{}, false);
        one.restart();
        tc->activateURLInField();
        worstField = std::max(worstField, bench::msSince(one));
    }
    std::printf("showing %d of %d records: %.3f ms each, worst %.3f ms (the %d. shown; without marking: %.3f ms, "
                "worst %.3f ms)\n",
                shows, records, totalShow / shows, worstShow, worstAt, plainTotal / shows, plainWorst);
    // The goal judges the two marking times alone; the whole time of a show is printed above
    // beside the unmarked pass for comparison.
    std::printf("  marking a shown record's text: worst %.3f ms; a cell put into editing: worst %.3f ms   %s\n",
                worstText, worstField, bench::goal(worstText < 10.0 && worstField < 10.0, "goal < 10 ms").c_str());
    std::printf("peak memory: %.1f MB\n", double(bench::peakMemoryKB()) / 1024.0);
    closeWindow(wc);
    bench::printGoalsSummary();
    return 0;
}
