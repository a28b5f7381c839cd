// Opens a 100,000-record datafile to its first shown record in the editor
// window, then moves through 1,000 records one by one, and prints the times
// and the peak memory.
//
//   bench_editor [--records N] [--moves M] [--keep FILE]
//
// Goals: the window is usable in under 1 s after the file is read; a move
// takes under 5 ms.

#include "DatafileDocument.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "plist/PropertyList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <random>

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
    std::mt19937_64 rng(7);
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
    settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("Basic")));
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
        r->insert(QStringLiteral("TextString"), plist::Value(sentence(rng, 20 + int(rng() % 60))));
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

}  // namespace

int main(int argc, char *argv[])
{
    int records = 100000;
    int moves = 1000;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--moves") && i + 1 < argc)
            moves = std::atoi(argv[++i]);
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

    auto *doc = new DatafileDocument;
    doc->setFileType(DatafileDocument::desktopTypeName);
    QElapsedTimer timer;
    timer.start();
    if (!doc->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    doc->setFileURL(path);
    const double readMs = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    doc->makeWindowControllers();
    doc->showWindows();
    QApplication::processEvents();
    auto *wc = qobject_cast<EditorWindowController *>(doc->windowControllers().first());
    const double windowMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("read:   %8.1f ms\n", readMs);
    std::printf("window: %8.1f ms to the first shown record (goal < 1000 ms)\n", windowMs);

    timer.restart();
    double worst = 0;
    for (int i = 0; i < moves; ++i) {
        QElapsedTimer one;
        one.start();
        wc->goToNextRecord(nullptr);
        QApplication::processEvents();
        worst = std::max(worst, double(one.nsecsElapsed()) / 1e6);
    }
    const double moveMs = double(timer.nsecsElapsed()) / 1e6 / std::max(1, moves);
    std::printf("moves:  %8.3f ms per record over %d moves, worst %.3f ms (goal < 5 ms)\n", moveMs, moves, worst);
    std::printf("shown:  %s\n", qPrintable(wc->freeformTextView()->rawString().left(40)));
    std::printf("peak memory: %.1f MB\n", double(peakMemoryKB()) / 1024.0);
    doc->close();
    delete doc;
    return 0;
}
