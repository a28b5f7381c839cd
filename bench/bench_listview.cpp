// Opens a 100,000-record datafile in List view, scrolls its table from the top
// to the bottom a page at a time (each page painted), then sorts the records
// by a column from the right-click menu, and prints the times and the peak
// memory.
//
//   bench_listview [--records N] [--keep FILE]
//
// Goals: every page under 16 ms (scrolling never stalls); a sort under 1 s.

#include "DatafileDocument.h"
#include "EditorSplitter.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "MenuItem.h"
#include "plist/PropertyList.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

const char *const words[] = {"the",    "of",      "and",     "to",        "in",      "meeting", "address",
                             "street", "invoice", "garden",  "birthday",  "recipe",  "Tuesday", "caf\u00e9",
                             "M\u00fcller", "telephone", "number", "water", "people", "first"};
constexpr int wordCount = int(sizeof words / sizeof *words);

QString uuid(std::mt19937_64 &rng)
{
    static const char hex[] = "0123456789ABCDEF";
    QString s(36, QChar(u'-'));
    for (int i = 0; i < 36; ++i)
        if (i != 8 && i != 13 && i != 18 && i != 23)
            s[i] = QLatin1Char(hex[rng() % 16]);
    return s;
}

QString sentence(std::mt19937_64 &rng, int n)
{
    QString s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s += QLatin1Char(' ');
        s += QString::fromUtf8(words[rng() % wordCount]);
    }
    return s;
}

void writeDatafile(const QString &path, int records)
{
    std::mt19937_64 rng(11);
    auto settings = plist::Dictionary::make();
    auto fields = plist::Array::make();
    QStringList fieldIds;
    for (const char *name : {"Name", "Street", "City", "Phone", "Email"}) {
        auto d = plist::Dictionary::make();
        fieldIds.append(uuid(rng));
        d->insert(QStringLiteral("Identifier"), plist::Value(fieldIds.last()));
        d->insert(QStringLiteral("Name"), plist::Value(QString::fromLatin1(name)));
        d->insert(QStringLiteral("Width"), plist::Value(150.0));
        fields->append(plist::Value(d));
    }
    settings->insert(QStringLiteral("Fields"), plist::Value(fields));
    settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
    auto all = plist::Dictionary::make();
    auto catalog = plist::Array::make();
    const plist::Date now = plist::Date::now();
    for (int i = 0; i < records; ++i) {
        const QString id = uuid(rng);
        auto r = plist::Dictionary::make();
        r->insert(QStringLiteral("RecordIdentifier"), plist::Value(id));
        auto values = plist::Dictionary::make();
        for (const QString &f : std::as_const(fieldIds))
            values->insert(f, plist::Value(sentence(rng, 2 + int(rng() % 3))));
        r->insert(QStringLiteral("Fields"), plist::Value(values));
        // Several lines: the text column shows the first.
        r->insert(QStringLiteral("TextString"),
                  plist::Value(sentence(rng, 10 + int(rng() % 40)) + QLatin1Char('\n') + sentence(rng, 40)));
        r->insert(QStringLiteral("TextRTFD"), plist::Value(QByteArray()));
        r->insert(QStringLiteral("RecordCreatedDate"), plist::Value(now));
        r->insert(QStringLiteral("RecordModifiedDate"), plist::Value(now));
        r->insert(QStringLiteral("RecordViewedDate"), plist::Value(now));
        all->insert(id, plist::Value(r));
        auto entry = plist::Dictionary::make();
        entry->insert(QStringLiteral("Identifier"), plist::Value(id));
        entry->insert(QStringLiteral("CurrentlySelected"), plist::Value(true));
        entry->insert(QStringLiteral("PreviouslySelected"), plist::Value(true));
        catalog->append(plist::Value(entry));
    }
    auto root = plist::Dictionary::make();
    root->insert(QStringLiteral("Settings"), plist::Value(settings));
    root->insert(QStringLiteral("Records"), plist::Value(all));
    root->insert(QStringLiteral("Catalog"), plist::Value(catalog));
    QString error;
    if (!plist::writeXmlFile(path, plist::Value(root), &error))
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
}

long peakMemoryKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The right-click menu of a cell, as the table opens it.
QMenu *sortMenuOfCell(QAbstractItemView *table, int row, int column)
{
    const QPoint at = table->visualRect(table->model()->index(row, column)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Chooses a quick sort from the cell's menu; the time to the repainted table.
double sortFromMenu(QAbstractItemView *table, int column, const QString &action)
{
    QMenu *menu = sortMenuOfCell(table, 0, column);
    if (!menu)
        return -1;
    MenuItem *chosen = nullptr;
    for (QAction *a : menu->actions())
        if (auto *item = qobject_cast<MenuItem *>(a); item && item->actionName() == action)
            chosen = item;
    menu->hide();
    if (!chosen)
        return -1;
    QElapsedTimer timer;
    timer.start();
    chosen->trigger();
    table->viewport()->repaint();
    QApplication::processEvents();
    return msSince(timer);
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVANE_DEFAULTS_FILE", (dir.path() + QStringLiteral("/defaults.plist")).toUtf8());
    QApplication app(argc, argv);

    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.nv3")) : keep;
    if (!QFile::exists(path))
        writeDatafile(path, records);
    std::printf("datafile: %d records, %.1f MB\n", records, double(QFile(path).size()) / 1e6);

    DatafileDocument::registerDocumentTypes();
    EditorWindowController::registerWithDocuments();

    // ---- open in List view
    QElapsedTimer timer;
    timer.start();
    auto *doc = new DatafileDocument;
    doc->setFileType(DatafileDocument::desktopTypeName);
    if (!doc->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    doc->setFileURL(path);
    const double readMs = msSince(timer);
    timer.restart();
    doc->makeWindowControllers();
    doc->showWindows();
    auto *wc = qobject_cast<EditorWindowController *>(doc->windowControllers().first());
    EditorTableController *tc = wc->editorTableController();
    ZVTableView *list = tc->listTableView();
    list->viewport()->repaint();
    QApplication::processEvents();
    const double windowMs = msSince(timer);
    if (tc->currentTableViewName() != EditorTableController::ListMode) {
        std::fprintf(stderr, "the window did not open in List view\n");
        return 1;
    }
    std::printf("read:   %8.1f ms\n", readMs);
    std::printf("open:   %8.1f ms to the painted List view of %d rows\n", windowMs, list->model()->rowCount());

    // ---- scroll from top to bottom, one page at a time
    // A large window whose table takes most of it: pages of about 45 rows.
    wc->window()->resize(1400, 1000);
    QApplication::processEvents();
    wc->splitterView()->setPaneHeights(800, 100);
    QApplication::processEvents();
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    std::vector<double> pages;
    const int step = std::max(1, bar->pageStep());
    timer.restart();
    while (true) {
        QElapsedTimer one;
        one.start();
        bar->setValue(std::min(bar->maximum(), bar->value() + step));
        list->viewport()->repaint();
        QApplication::processEvents();
        pages.push_back(msSince(one));
        if (bar->value() >= bar->maximum())
            break;
    }
    const double scrollMs = msSince(timer);
    std::vector<double> sorted = pages;
    std::sort(sorted.begin(), sorted.end());
    const double mean = scrollMs / double(pages.size());
    const double p99 = sorted.at(std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99)));
    const size_t slow = size_t(std::count_if(pages.begin(), pages.end(), [](double ms) { return ms >= 16.0; }));
    std::printf("scroll: %zu pages of %d rows in %.1f ms: mean %.3f ms, p99 %.3f ms, worst %.3f ms, %zu pages "
                "at 16 ms or more (goal: none)\n",
                pages.size(), step, scrollMs, mean, p99, sorted.back(), slow);

    // ---- sort by a column from the right-click menu
    const double alphaMs = sortFromMenu(list, 0, QStringLiteral("sortAlpha:"));
    std::printf("sort:   %8.1f ms, Name alphabetically (goal < 1000 ms); first row \"%s\"\n", alphaMs,
                qPrintable(list->model()->index(0, 0).data().toString()));
    const double reverseMs = sortFromMenu(list, 2, QStringLiteral("sortAlphaReverse:"));
    std::printf("sort:   %8.1f ms, City descending (goal < 1000 ms)\n", reverseMs);
    const double textMs = sortFromMenu(list, 5, QStringLiteral("sortAlpha:"));
    std::printf("sort:   %8.1f ms, the freeform text (goal < 1000 ms)\n", textMs);

    // ---- Option-click on a header: the column fitted to its widest cell
    timer.restart();
    tc->adjustColumnWidthToFieldContent(list, qobject_cast<QKTableDataModel *>(list->model())->columns().at(0));
    std::printf("fit:    %8.1f ms, Name to its widest of %d cells\n", msSince(timer), list->model()->rowCount());
    std::printf("peak memory: %.1f MB\n", double(peakMemoryKB()) / 1024.0);
    doc->close();
    delete doc;
    return 0;
}
