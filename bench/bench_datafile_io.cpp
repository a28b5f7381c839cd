// Reads and writes a 100,000-record datafile with our codec, Python's plistlib and
// libplist's own XML reader and writer, each in a child process of its own so that
// its peak memory (VmHWM) is its own, and prints times, memory and ratios.
//
//   bench_datafile_io [--records N] [--keep FILE]

#include "BenchSupport.h"
#include "plist/PropertyList.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace plist;

namespace {

// The datafile's shape: "Settings", "Records" (the fifteen record keys), "Catalog".
Value makeDatafile(int records)
{
    // A fixed seed, so that each run with the same record count measures the same content.
    std::mt19937_64 rng(42);
    auto settings = Dictionary::make();
    auto fields = Array::make();
    QStringList fieldIds;
    for (int f = 0; f < 10; ++f) {
        const QString id = bench::uuid(rng);
        fieldIds << id;
        auto def = Dictionary::make();
        def->insert(QStringLiteral("Identifier"), Value(id));
        def->insert(QStringLiteral("Name"), Value(QStringLiteral("Field %1").arg(f + 1)));
        def->insert(QStringLiteral("Width"), Value(150.0));
        def->insert(QStringLiteral("Show"), Value(true));
        fields->append(Value(def));
    }
    settings->insert(QStringLiteral("DataFormat"), Value(1));
    settings->insert(QStringLiteral("DataVersion"), Value(1));
    settings->insert(QStringLiteral("Fields"), Value(fields));
    settings->insert(QStringLiteral("TextName"), Value(QStringLiteral("Freeform Text Area")));
    settings->insert(QStringLiteral("TextColumnWidth"), Value(300.0f));
    settings->insert(QStringLiteral("Mode"), Value(QStringLiteral("Basic")));
    settings->insert(QStringLiteral("DeletedRecords"), Value(Array::make()));

    auto all = Dictionary::make();
    auto catalog = Array::make();
    // The final size is known, so both containers get their room at once and need not grow while
    // they are filled.
    all->reserve(records);
    catalog->reserve(records);
    const double base = 7.0e8;
    for (int r = 0; r < records; ++r) {
        // One identifier ties three places together: the key in "Records", the record's own
        // "RecordIdentifier" and the "Identifier" of its catalog entry. They must stay equal for
        // the file to be consistent.
        const QString id = bench::uuid(rng);
        auto rec = Dictionary::make();
        auto values = Dictionary::make();
        for (int f = 0; f < 10; ++f)
            values->insert(fieldIds[f], Value(bench::sentence(rng, 1 + int(rng() % 3), bench::manyWords, 12)));
        const Value created(Date{base + double(rng() % 100000000)});
        rec->insert(QStringLiteral("RecordIdentifier"), Value(id));
        rec->insert(QStringLiteral("RecordName"), Value(bench::sentence(rng, 2, bench::manyWords, 12)));
        rec->insert(QStringLiteral("NeedsSync"), Value(false));
        rec->insert(QStringLiteral("IsSum"), Value(false));
        // Locks records 0, 17, 34 and so on, 5,883 of 100,000, so that both boolean values occur
        // under this key.
        rec->insert(QStringLiteral("RecordLocked"), Value(r % 17 == 0));
        rec->insert(QStringLiteral("RecordWasLocked"), Value(false));
        rec->insert(QStringLiteral("RecordCreatedDate"), created);
        rec->insert(QStringLiteral("RecordModifiedDate"), Value(Date{base + double(rng() % 100000000)}));
        rec->insert(QStringLiteral("RecordViewedDate"), Value(Date{base + double(rng() % 100000000)}));
        rec->insert(QStringLiteral("RecordCreatedBy"), Value(QStringLiteral("Jo Smith")));
        rec->insert(QStringLiteral("RecordModifiedBy"), Value(QStringLiteral("Jo Smith")));
        rec->insert(QStringLiteral("RecordViewedBy"), Value(QStringLiteral("Jo Smith")));
        rec->insert(QStringLiteral("Fields"), Value(values));
        rec->insert(QStringLiteral("TextString"), Value(bench::sentence(rng, 40, bench::manyWords, 12)));
        rec->insert(QStringLiteral("TextRTFD"), Value(QByteArray()));
        // The key was newly drawn for this record, so there is no earlier entry to replace.
        all->appendUnchecked(id, Value(rec));
        auto entry = Dictionary::make();
        entry->insert(QStringLiteral("Identifier"), Value(id));
        entry->insert(QStringLiteral("CurrentlySelected"), Value(true));
        entry->insert(QStringLiteral("PreviouslySelected"), Value(false));
        catalog->append(Value(entry));
    }
    auto root = Dictionary::make();
    root->insert(QStringLiteral("Settings"), Value(settings));
    root->insert(QStringLiteral("Records"), Value(all));
    root->insert(QStringLiteral("Catalog"), Value(catalog));
    return Value(root);
}

QByteArray slurp(const char *path)
{
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        // In a child this ends the process before a result line is printed, so the parent's table
        // shows the run as failed. spit() does the same, but the parent calls it too, and there it
        // ends the whole benchmark.
        std::exit(2);
    }
    return f.readAll();
}

void spit(const char *path, const char *data, size_t size)
{
    FILE *f = std::fopen(path, "wb");
    // The result of fclose counts as well: the last buffered bytes may only be written then, so a
    // full disk can first show here.
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        std::exit(2);
    }
}

// The high-water mark of this process's own memory.
double peakMB()
{
    const long kb = bench::peakMemoryKB();
    // A negative figure means that the peak could not be read, and it is reported as 0.
    return kb < 0 ? 0 : double(kb) / 1024.0;
}

// The child side: one operation; its time in seconds and its peak memory on stdout.
int child(const std::string &op, const char *in, const char *out)
{
    QElapsedTimer timer;
    // Each branch prints one line on success, the seconds and then the megabytes, which spawn()
    // parses. Nothing else may go to stdout; messages go to stderr, and a failure returns non-zero
    // without that line.
    if (op == "read-ours") {
        timer.start();
        QString error;
        auto v = readFile(QString::fromLocal8Bit(in), &error);
        const double s = double(timer.nsecsElapsed()) / 1e9;
        if (!v) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%.3f %.1f\n", s, peakMB());
    } else if (op == "write-ours" || op == "save-ours" || op == "serialise-ours") {
        // A value to write has to be read first. The clock starts only afterwards, but the peak
        // memory covers the whole life of the process and so includes this read.
        auto v = readFile(QString::fromLocal8Bit(in));
        if (!v)
            return 1;
        timer.start();
        if (op == "save-ours") {
            QString error;
            if (!writeXmlFile(QString::fromLocal8Bit(out), *v, &error))
                return 1;
        } else if (op == "serialise-ours") {
            // Measures the making of the text alone: out is not used, and the result is only
            // tested for being empty.
            if (writeXml(*v).isEmpty())
                return 1;
        } else {
            FILE *f = std::fopen(out, "wb");
            // The pieces go to the file one after another and are not joined first. A failed open
            // is caught at the first piece, or by the test after the loop if there are none.
            for (const QByteArray &piece : writeXmlPieces(*v))
                if (!f || std::fwrite(piece.constData(), 1, size_t(piece.size()), f) != size_t(piece.size()))
                    return 1;
            // Closing is inside the timed part, because it hands the last buffered bytes to the
            // system.
            if (!f || std::fclose(f) != 0)
                return 1;
        }
        std::printf("%.3f %.1f\n", double(timer.nsecsElapsed()) / 1e9, peakMB());
    } else if (op == "read-libplist") {
        // libplist parses from memory, so the file is loaded before the clock starts and the time
        // is for parsing alone, while read-ours includes reading the file. The loaded bytes stay
        // until the end and count in the peak.
        const QByteArray bytes = slurp(in);
        timer.start();
        plist_t root = nullptr;
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
        const double s = double(timer.nsecsElapsed()) / 1e9;
        if (!root)
            return 1;
        std::printf("%.3f %.1f\n", s, peakMB());
        plist_free(root);
    } else if (op == "write-libplist") {
        const QByteArray bytes = slurp(in);
        plist_t root = nullptr;
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
        if (!root)
            return 1;
        timer.start();
        char *xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &xml, &length);
        // Writing the file is timed here as in write-ours, so that the two write figures cover the
        // same steps.
        spit(out, xml, length);
        std::printf("%.3f %.1f\n", double(timer.nsecsElapsed()) / 1e9, peakMB());
        // libplist allocated the text, so it has to be released through the library's own
        // function.
        plist_to_xml_free(xml);
        plist_free(root);
    } else {
        return 2;
    }
    return 0;
}

struct Run {
    // Negative means that no result came back; fmt() turns it into "failed".
    double seconds = -1;
    double peakMB = 0;
};

Run spawn(const std::vector<std::string> &argv)
{
    Run r;
    // If the child gives no text, or text without numbers, r keeps its starting values. Each call
    // starts a new process, so one run's peak memory cannot carry over into the next.
    if (const auto text = bench::runChild(argv))
        std::sscanf(text->c_str(), "%lf %lf", &r.seconds, &r.peakMB);
    return r;
}

// Follows the same contract as child(): one line with seconds and megabytes. With -c, Python puts
// "-c" in argv[0], so the operation and the two paths start at 1. The VmHWM line gives its figure
// in KB as the second word, hence the split and the division by 1024.
const char *plistlibScript =
    "import plistlib, sys, time\n"
    "op, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]\n"
    "if op == 'read':\n"
    "    t = time.perf_counter()\n"
    "    with open(src, 'rb') as f: v = plistlib.load(f)\n"
    "    s = time.perf_counter() - t\n"
    "else:\n"
    "    with open(src, 'rb') as f: v = plistlib.load(f)\n"
    "    t = time.perf_counter()\n"
    "    with open(dst, 'wb') as f: plistlib.dump(v, f, sort_keys=True)\n"
    "    s = time.perf_counter() - t\n"
    "hwm = [l for l in open('/proc/self/status') if l.startswith('VmHWM:')][0].split()[1]\n"
    "print('%.3f %.1f' % (s, int(hwm) / 1024.0))\n";

std::string fmt(double v, const char *unit)
{
    char buf[64];
    if (v < 0)
        std::snprintf(buf, sizeof buf, "failed");
    else
        std::snprintf(buf, sizeof buf, "%.2f %s", v, unit);
    return buf;
}

}  // namespace

int main(int argc, char **argv)
{
    // Comes before the application object and the option parsing, so a child does its one
    // operation and leaves. Operations without an output file get an empty string for it.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argc > 3 ? argv[3] : "", argc > 4 ? argv[4] : "");

    QCoreApplication app(argc, argv);
    int records = 100000;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir dir;
    // Without --keep the datafile goes with the temporary directory at the end. A file named by
    // --keep is written anew on each run, even if it exists.
    const std::string file = (keep.isEmpty() ? dir.filePath(QStringLiteral("bench.nv3")) : keep).toStdString();
    const std::string out = dir.filePath(QStringLiteral("out.nv3")).toStdString();
    {
        // The inner scope frees the text, and the value tree goes even sooner, so the parent does
        // not hold them while the children are measured.
        const QByteArray bytes = writeXml(makeDatafile(records));
        spit(file.c_str(), bytes.constData(), size_t(bytes.size()));
    }
    // Counted in units of 1024 * 1024 bytes like peakMB(), so that the two can be divided further
    // down.
    const double fileMB = double(QFile(QString::fromStdString(file)).size()) / (1024.0 * 1024.0);
    std::printf("datafile: %d records, %.1f MB of XML\n\n", records, fileMB);

    // The children of our codec and of libplist are this same program, started again with --child.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string python = qEnvironmentVariable("NORVANE_PYTHON", QStringLiteral("python3")).toStdString();
    struct Tool {
        const char *name;
        Run read, write;
    };
    std::vector<Tool> tools;
    // Values in braces are evaluated from left to right, so the read child has finished before the
    // write child starts and the two do not compete for the machine.
    tools.push_back({"ours", spawn({self, "--child", "read-ours", file}), spawn({self, "--child", "write-ours", file, out})});
    tools.push_back({"libplist 2.2", spawn({self, "--child", "read-libplist", file}),
                     spawn({self, "--child", "write-libplist", file, out})});
    tools.push_back({"plistlib", spawn({python, "-c", plistlibScript, "read", file, out}),
                     spawn({python, "-c", plistlibScript, "write", file, out})});
    // Measured apart from the table: this save also waits for the disk, which none of the three
    // compared writes does.
    const Run save = spawn({self, "--child", "save-ours", file, out});
    const Run serialise = spawn({self, "--child", "serialise-ours", file, out});

    std::printf("%-14s %12s %16s %12s %16s\n", "", "read", "read peak", "write", "write peak");
    for (const auto &t : tools)
        std::printf("%-14s %12s %16s %12s %16s\n", t.name, fmt(t.read.seconds, "s").c_str(),
                    fmt(t.read.peakMB, "MB").c_str(), fmt(t.write.seconds, "s").c_str(), fmt(t.write.peakMB, "MB").c_str());
    std::printf("\n(write: to text and into a file, without fsync)\n");
    std::printf("ours, to text in memory only: %s\n", fmt(serialise.seconds, "s").c_str());
    std::printf("ours, atomic save with fsync: %s\n", fmt(save.seconds, "s").c_str());
    // Relies on our own codec having been added first; the loop below starts at 1 to compare the
    // others with it. At 4.5 s against our 0.9 s, a tool shows as 5.0x.
    const Tool &ours = tools[0];
    std::printf("\nratios (their time / ours):\n");
    for (size_t i = 1; i < tools.size(); ++i)
        std::printf("  %-12s read %.1fx, write %.1fx\n", tools[i].name, tools[i].read.seconds / ours.read.seconds,
                    tools[i].write.seconds / ours.write.seconds);
    std::printf("\nour read peak memory: %.2fx the file size\n", ours.read.peakMB / fileMB);
    // The two time limits stay the same whatever --records says, while the memory limit grows with
    // the file: 50 MB of XML allows a peak below 150 MB.
    std::printf("read: %s; write: %s; read peak: %s\n", bench::goal(ours.read.seconds < 1.0, "goal < 1 s").c_str(),
                bench::goal(ours.write.seconds < 0.5, "goal < 0.5 s").c_str(),
                bench::goal(ours.read.peakMB < 3.0 * fileMB, "goal < 3x the file").c_str());
    bench::printGoalsSummary();
    return 0;
}
