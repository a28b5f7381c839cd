// What the benchmarks share: synthetic record text and datafiles, timing and
// peak memory. Header-only; every bench is one executable of its own.
#pragma once

#include "BenchPresenter.h"
#include "DatafileDocument.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "MemoryTuning.h"
#include "plist/PropertyList.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <spawn.h>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

// A short list: field values and texts of an address book.
inline constexpr const char *fewWords[] = {
    "the",    "of",      "and",    "to",       "in",      "meeting", "address",
    "street", "invoice", "garden", "birthday", "recipe",  "Tuesday", "caf\u00e9",
    "M\u00fcller", "telephone", "number", "water", "people", "first"};

// A longer list of common words, with a few that are not ASCII.
inline constexpr const char *manyWords[] = {
    "the", "of", "and", "to", "in", "is", "you", "that", "it", "he", "was", "for", "on", "are", "as", "with", "his",
    "they", "at", "be", "this", "have", "from", "or", "one", "had", "by", "word", "but", "not", "what", "all", "were",
    "we", "when", "your", "can", "said", "there", "use", "an", "each", "which", "she", "do", "how", "their", "if",
    "will", "up", "other", "about", "out", "many", "then", "them", "these", "so", "some", "her", "would", "make",
    "like", "him", "into", "time", "has", "look", "two", "more", "write", "go", "see", "number", "no", "way", "could",
    "people", "my", "than", "first", "water", "been", "call", "who", "oil", "its", "now", "find", "long", "down",
    "day", "did", "get", "come", "made", "may", "part", "telephone", "address", "street", "meeting", "Tuesday",
    "invoice", "birthday", "garden", "recipe", "\u00e9t\u00e9", "caf\u00e9", "M\u00fcller", "na\u00efve",
};

// An identifier in the form records and fields use.
inline QString uuid(std::mt19937_64 &rng)
{
    static const char hex[] = "0123456789ABCDEF";
    QString s(36, QChar(u'-'));
    for (int i = 0; i < 36; ++i)
        if (i != 8 && i != 13 && i != 18 && i != 23)
            s[i] = QLatin1Char(hex[rng() % 16]);
    return s;
}

// n words from the list; with lineEvery > 0, a line break in place of every
// lineEvery-th space.
inline QString sentence(std::mt19937_64 &rng, int n, std::span<const char *const> words, int lineEvery = 0)
{
    QString s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s += QLatin1Char(lineEvery > 0 && i % lineEvery == 0 ? '\n' : ' ');
        s += QString::fromUtf8(words[rng() % words.size()]);
    }
    return s;
}

// A datafile of five address fields and a freeform text per record.
struct DatafileShape {
    unsigned seed = 7;
    QString mode = QStringLiteral("Basic");
    // The freeform text of one record.
    std::function<QString(std::mt19937_64 &)> text;
    // The RTFD of the record at a position (none when not given).
    std::function<QByteArray(int)> rtfd = nullptr;
};

// The fields of writeDatafile's datafiles unless the caller names others.
inline QStringList addressFields()
{
    return {QStringLiteral("Name"), QStringLiteral("Street"), QStringLiteral("City"), QStringLiteral("Phone"),
            QStringLiteral("Email")};
}

inline void writeDatafile(const QString &path, int records, const DatafileShape &shape,
                          const QStringList &fieldNames = addressFields())
{
    std::mt19937_64 rng(shape.seed);
    auto settings = plist::Dictionary::make();
    auto fields = plist::Array::make();
    QStringList fieldIds;
    for (const QString &name : fieldNames) {
        auto d = plist::Dictionary::make();
        fieldIds.append(uuid(rng));
        d->insert(QStringLiteral("Identifier"), plist::Value(fieldIds.last()));
        d->insert(QStringLiteral("Name"), plist::Value(name));
        d->insert(QStringLiteral("Width"), plist::Value(150.0));
        fields->append(plist::Value(d));
    }
    settings->insert(QStringLiteral("Fields"), plist::Value(fields));
    settings->insert(QStringLiteral("Mode"), plist::Value(shape.mode));
    auto all = plist::Dictionary::make();
    auto catalog = plist::Array::make();
    const plist::Date now = plist::Date::now();
    for (int i = 0; i < records; ++i) {
        const QString id = uuid(rng);
        auto r = plist::Dictionary::make();
        r->insert(QStringLiteral("RecordIdentifier"), plist::Value(id));
        auto values = plist::Dictionary::make();
        for (const QString &f : std::as_const(fieldIds))
            values->insert(f, plist::Value(sentence(rng, 2 + int(rng() % 3), fewWords)));
        r->insert(QStringLiteral("Fields"), plist::Value(values));
        r->insert(QStringLiteral("TextString"), plist::Value(shape.text(rng)));
        r->insert(QStringLiteral("TextRTFD"), plist::Value(shape.rtfd ? shape.rtfd(i) : QByteArray()));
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

// Reads "--name value" pairs into the numbers, texts and comma-separated lists
// named; anything else is skipped.
inline void readOptions(int argc, char *argv[], std::initializer_list<std::pair<const char *, int *>> numbers,
                        std::initializer_list<std::pair<const char *, QString *>> texts = {},
                        std::initializer_list<std::pair<const char *, std::vector<std::string> *>> lists = {})
{
    for (int i = 1; i + 1 < argc; ++i) {
        bool taken = false;
        for (const auto &[name, value] : numbers)
            if (!taken && !std::strcmp(argv[i], name)) {
                *value = std::atoi(argv[i + 1]);
                taken = true;
            }
        for (const auto &[name, value] : texts)
            if (!taken && !std::strcmp(argv[i], name)) {
                *value = QString::fromLocal8Bit(argv[i + 1]);
                taken = true;
            }
        for (const auto &[name, value] : lists)
            if (!taken && !std::strcmp(argv[i], name)) {
                value->clear();
                for (const QByteArray &item : QByteArray(argv[i + 1]).split(','))
                    value->push_back(item.toStdString());
                taken = true;
            }
        if (taken)
            ++i;
    }
}

// Before the QApplication: offscreen unless a platform is named, and the
// defaults in scratch, so no run sees the user's own.
inline void prepareEnvironment(const QTemporaryDir &scratch)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("NORVANE_DEFAULTS_FILE", (scratch.path() + QStringLiteral("/defaults.plist")).toUtf8());
}

// The folder the files go to: keep when given (made if missing), else scratch.
inline QString filesFolder(const QTemporaryDir &scratch, const QString &keep)
{
    const QString folder = keep.isEmpty() ? scratch.path() : keep;
    QDir().mkpath(folder);
    return folder;
}

// Datafiles open in editor windows.
inline void registerDatafileWindows()
{
    DatafileDocument::registerDocumentTypes();
    EditorWindowController::registerWithDocuments();
}

// A size in kB from this process's status ("VmHWM", "VmRSS"), or -1 where unknown.
inline long statusKB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLong();
    return -1;
}

// The high-water mark of this process's memory (VmHWM), or -1 where unknown.
// (ru_maxrss of a spawned child would also count its parent's high-water mark.)
inline long peakMemoryKB()
{
    return statusKB("VmHWM");
}

// A fresh start for VmHWM.
inline void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Every document closed and its windows gone.
inline void closeAll()
{
    for (Document *d : DocumentController::sharedDocumentController().documents())
        d->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Watches the event loop: the longest it was held up between two turns.
class StallWatch {
public:
    StallWatch()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, msSince(m_since));
            m_since.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    // The stretch since the last turn counts too: work that never lets the
    // loop turn is held up all along.
    double stop()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, msSince(m_since));
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// The goals this process found missed (see goal).
inline int &missedGoals()
{
    static int missed = 0;
    return missed;
}

// The verdict on one goal, for the line that shows its measure: "ok (what)" when
// met, "MISSED (what)" when not, so that a grep for MISSED over any run finds
// every miss. what names the goal, e.g. "goal < 1000 ms".
inline std::string goal(bool met, const std::string &what)
{
    if (!met)
        ++missedGoals();
    return (met ? "ok (" : "MISSED (") + what + ")";
}

// The last line of a benchmark: every goal met, or how many were missed
// (plus extra, the misses a child process reported).
inline void printGoalsSummary(int extra = 0)
{
    const int missed = missedGoals() + extra;
    if (missed)
        std::printf("goals: %d MISSED\n", missed);
    else
        std::printf("goals: all met\n");
    std::fflush(stdout);
}

// A desktop datafile read as opening reads it, before any window; the time that
// took in *ms. Null, with a note, when it cannot be read.
inline DatafileDocument *readDatafile(const QString &path, double *ms)
{
    auto *doc = new DatafileDocument;
    doc->setFileType(DatafileDocument::desktopTypeName);
    QElapsedTimer timer;
    timer.start();
    if (!doc->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        delete doc;
        return nullptr;
    }
    doc->setFileURL(path);
    *ms = msSince(timer);
    return doc;
}

// readDatafile's datafile in its shown window, events handled; null, with a note, when it cannot be read.
inline EditorWindowController *showDatafile(const QString &path)
{
    double readMs = 0;
    DatafileDocument *doc = readDatafile(path, &readMs);
    if (!doc)
        return nullptr;
    doc->makeWindowControllers();
    doc->showWindows();
    QApplication::processEvents();
    return qobject_cast<EditorWindowController *>(doc->windowControllers().first());
}

// The fastest of runs runs of work, in ms; prepare, if given, runs untimed before each.
template<class F>
double bestOf(int runs, F &&work, const std::function<void()> &prepare = nullptr)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, msSince(timer));
    }
    return best;
}

// Runs a program (often this benchmark again, as a child whose memory is its
// own) and answers what it printed; nothing when it did not end with 0. With
// quiet its standard error goes nowhere.
inline std::optional<std::string> runChild(const std::vector<std::string> &argv, bool quiet = false)
{
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// A child run's application (see runChild): offscreen with defaults of its
// own, the benchmark's name its only argument, datafiles opening in windows.
// Alerts are answered as QuietPresenter answers them (the size warning of a
// datafile over 1 GB among them), unless the child installs a presenter of its own.
class ChildApplication {
public:
    explicit ChildApplication(const char *name)
        : m_tuned((MemoryTuning::forLargeDatafiles(), true)), m_name(name),
          m_prepared((prepareEnvironment(m_scratch), true)), m_app(m_argc, m_argv.data())
    {
        registerDatafileWindows();
        ModalPresenter::setCurrent(&m_presenter);
    }
    ~ChildApplication()
    {
        if (ModalPresenter::current() == &m_presenter)
            ModalPresenter::setCurrent(nullptr);
    }
    ChildApplication(const ChildApplication &) = delete;
    ChildApplication &operator=(const ChildApplication &) = delete;

private:
    // First: the tuning may start the program again, and nothing made before it would be cleaned up.
    bool m_tuned;
    QTemporaryDir m_scratch;
    QByteArray m_name;
    int m_argc = 1;
    std::array<char *, 2> m_argv{m_name.data(), nullptr};
    bool m_prepared;
    QApplication m_app;
    QuietPresenter m_presenter;
};

// In a child: work timed from the events waiting handled to the events it left
// handled, printed as "ms beforeMB peakMB" (and count's answer after it) for
// fastestChild.
inline void printChildRun(const std::function<void()> &work, const std::function<long long()> &count = nullptr)
{
    QApplication::processEvents();
    const double beforeMB = double(statusKB("VmRSS")) / 1024.0;
    QElapsedTimer timer;
    timer.start();
    work();
    QApplication::processEvents();
    const double ms = msSince(timer);
    std::printf("%.1f %.1f %.1f", ms, beforeMB, double(peakMemoryKB()) / 1024.0);
    if (count)
        std::printf(" %lld", count());
    std::printf("\n");
    std::fflush(stdout);
}

// The numbers printChildRun printed in the fastest of runs runs of
// "self --child command path"; empty when a run failed or printed fewer than expected.
inline std::vector<double> fastestChild(const std::string &self, const std::string &command, const QString &path,
                                        int runs, std::size_t expected)
{
    std::vector<double> best;
    for (int i = 0; i < runs; ++i) {
        const auto text = runChild({self, "--child", command, path.toStdString()}, true);
        if (!text)
            return {};
        std::istringstream in(*text);
        std::vector<double> numbers;
        for (double n; numbers.size() < expected && in >> n;)
            numbers.push_back(n);
        if (numbers.size() != expected)
            return {};
        if (best.empty() || numbers[0] < best[0])
            best = numbers;
    }
    return best;
}

}  // namespace bench
