// Shows a record with a very large freeform text in the editor window (offscreen):
// 1, 10 and 50 MB of text, as one paragraph and as paragraphs of a few lines,
// stored as plain text only or with the RTFD the editor itself writes. For each it
// prints the times to read the datafile, show the record, leave it, show it again,
// go to the end of the text (Ctrl+End), type there, leave it edited and save, the
// memory that showing took beyond what the datafile took to read, and whether an
// unedited save kept the stored text and RTFD as they were.
//
//   bench_bigtext [--sizes 1,10,50] [--shapes one,many] [--stored plain,rtfd] [--timeout S] [--keep DIR]
//   (--keep: the datafiles stay in DIR, one per case, to open by hand)
//
// Each case runs in a child process of its own (peak memory is per process).
// Goals: a 10 MB text shows in under 0.5 s and showing takes no more than 3x the
// text's size in memory; a text too large to show whole shows in part, read-only,
// and every unedited text is saved back byte for byte.

#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Rtfd.h"
#include "plist/PropertyList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTextBlock>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A child's exit status when it ran but missed a goal.
constexpr int kMissed = 3;

// About mb megabytes of UTF-8: words, as one paragraph or as paragraphs of 40 to 120 words.
QString bigText(int mb, bool oneParagraph)
{
    std::mt19937_64 rng(11);
    const qsizetype target = qsizetype(mb) * 1000 * 1000;
    QString s;
    s.reserve(target + 64);
    qsizetype bytes = 0;
    int inParagraph = 0, paragraphLength = 80;
    while (bytes < target) {
        const QString w = QString::fromUtf8(bench::manyWords[rng() % std::size(bench::manyWords)]);
        if (!s.isEmpty()) {
            const bool breaks = !oneParagraph && ++inParagraph >= paragraphLength;
            s += QLatin1Char(breaks ? '\n' : ' ');
            if (breaks) {
                inParagraph = 0;
                paragraphLength = 40 + int(rng() % 80);
            }
            ++bytes;
        }
        s += w;
        bytes += w.toUtf8().size();
    }
    return s;
}

struct Stored {
    QString text;
    QByteArray rtfd;
};

plist::DictionaryPtr firstRecord(const QString &path)
{
    QString error;
    const auto root = plist::readFile(path, &error);
    if (!root || !root->toDictionary())
        return nullptr;
    const auto records = root->toDictionary()->value(QStringLiteral("Records")).toDictionary();
    const auto catalog = root->toDictionary()->value(QStringLiteral("Catalog")).toArray();
    if (!records || !catalog || catalog->size() == 0)
        return nullptr;
    const QString id = catalog->value(0).toDictionary()->value(QStringLiteral("Identifier")).toString();
    return records->value(id).toDictionary();
}

// Runs the event loop until the view's background layout has reached the end of the
// text; the time that took, in ms.
double layOutInBackground(QTextEdit *view)
{
    QElapsedTimer timer;
    timer.start();
    const QTextBlock last = view->document()->lastBlock();
    while (last.layout()->lineCount() == 0 && timer.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return bench::msSince(timer);
}

void sendKey(QWidget *to, int key, Qt::KeyboardModifiers modifiers, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(to, &release);
}

// One case: open, show, leave, show again, save unedited, go to the end, type, leave.
// The datafile is opened from a copy (closing writes settings back to the file).
int child(const QString &original)
{
    // Qt's notes about the offscreen platform would break the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QTemporaryDir dir;
    qputenv("NORVANE_DEFAULTS_FILE", (dir.path() + QStringLiteral("/defaults.plist")).toUtf8());
    const QString path = dir.filePath(QStringLiteral("open.nv3"));
    QFile::copy(original, path);
    int argc = 1;
    char name[] = "bench_bigtext";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    DatafileDocument::registerDocumentTypes();
    EditorWindowController::registerWithDocuments();

    const plist::DictionaryPtr before = firstRecord(path);
    const QString storedText = before ? before->value(QStringLiteral("TextString")).toString() : QString();
    const QByteArray storedRtfd = before ? before->value(QStringLiteral("TextRTFD")).toData() : QByteArray();

    double readMs = 0;
    auto *doc = bench::readDatafile(path, &readMs);
    if (!doc)
        return 1;

    QApplication::processEvents();
    const long base = bench::statusKB("VmRSS");
    bench::resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    doc->makeWindowControllers();
    doc->showWindows();
    QApplication::processEvents();
    const double showMs = bench::msSince(timer);
    const double showPeakMB = double(bench::peakMemoryKB() - base) / 1024.0;
    auto *wc = qobject_cast<EditorWindowController *>(doc->windowControllers().first());
    FreeformTextView *view = wc->freeformTextView();
    const double shownPercent =
        storedText.isEmpty() ? 100.0 : 100.0 * double(view->document()->characterCount() - 1) / double(storedText.size());
    const bool readOnly = !view->editingAllowed();
    const double layoutMs = layOutInBackground(view);

    // A step and the events it leaves, in ms.
    const auto timed = [](const auto &step) {
        QElapsedTimer t;
        t.start();
        step();
        QApplication::processEvents();
        return bench::msSince(t);
    };
    const double leaveMs = timed([&] { wc->session().goToNextRecord(); });
    const double againMs = timed([&] { wc->session().goToPreviousRecord(); });
    // At once, before the background layout has got far.
    view->setFocus();
    const double endMs = timed([&] { sendKey(view, Qt::Key_End, Qt::ControlModifier); });

    // An unedited save (the document is made edited elsewhere: a new record's field).
    const QString out = dir.filePath(QStringLiteral("saved.nv3"));
    timer.restart();
    wc->session().setDatafileChanged();
    QString error;
    const bool saved = doc->writeToURLOfTypeError(out, DatafileDocument::desktopTypeName, &error);
    const double saveMs = bench::msSince(timer);
    const plist::DictionaryPtr after = saved ? firstRecord(out) : nullptr;
    // "yes": the same bytes; "text": the same text, with RTFD newly written for a record that had none.
    const char *kept = "NO";
    if (after && after->value(QStringLiteral("TextString")).toString() == storedText) {
        const QByteArray rtfd = after->value(QStringLiteral("TextRTFD")).toData();
        if (rtfd == storedRtfd) {
            kept = "yes";
        } else if (storedRtfd.isEmpty()) {
            const auto written = text::attributedStringFromRtfd(rtfd);
            kept = written && written->string() == storedText ? "text" : "NO";
        }
    }

    const double typeMs = timed([&] { sendKey(view, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); });
    const double leaveEditedMs = timed([&] { wc->session().goToNextRecord(); });

    // The goals are a 10 MB text's: a smaller one meets them too, in time and in memory
    // (3x 10 MB); a larger one takes no more than 3x its own size. Every text is kept.
    const double textMB = double(storedText.toUtf8().size()) / 1e6;
    std::string verdict =
        bench::goal(showPeakMB * 1.048576 <= 3.0 * std::max(textMB, 10.0), "show peak <= 3x the text, 3x 10 MB at least");
    if (textMB <= 10.5)
        verdict += ", " + bench::goal(showMs < 500.0, "show < 500 ms");
    verdict += ", " + bench::goal(std::strcmp(kept, "NO") != 0, "kept");
    std::printf("%9.0f %9.0f %10.1f %6.0f%%%-3s %9.0f %9.0f %9.0f %9.0f %9.0f %9.0f %9.0f %5s %9.0f  %s\n", readMs,
                showMs, showPeakMB, shownPercent, readOnly ? " ro" : "", layoutMs, leaveMs, againMs, endMs, saveMs, typeMs,
                leaveEditedMs, kept, double(bench::peakMemoryKB()) / 1024.0, verdict.c_str());
    std::fflush(stdout);
    doc->close();
    delete doc;
    return bench::missedGoals() ? kMissed : 0;
}

QList<int> numbers(const char *list)
{
    QList<int> out;
    for (const QByteArray &n : QByteArray(list).split(','))
        out.append(n.toInt());
    return out;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && !std::strcmp(argv[1], "--child"))
        return child(QString::fromLocal8Bit(argv[2]));

    QList<int> sizes = {1, 10, 50};
    QStringList shapes = {QStringLiteral("one"), QStringLiteral("many")};
    QStringList storedKinds = {QStringLiteral("plain"), QStringLiteral("rtfd")};
    int timeoutS = 300;
    QString keep;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--sizes"))
            sizes = numbers(argv[++i]);
        else if (!std::strcmp(argv[i], "--shapes"))
            shapes = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','));
        else if (!std::strcmp(argv[i], "--stored"))
            storedKinds = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','));
        else if (!std::strcmp(argv[i], "--timeout"))
            timeoutS = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;

    std::printf("times in ms; show peak: memory beyond the read datafile while showing, MB; shown: share of the\n"
                "text in the view (ro: read-only); laid out: until the background layout reached the end; again:\n"
                "showing it after another record; ctrl+end: right after that; save: unedited, kept: it stored\n"
                "the same text and RTFD (text: the same text and RTFD written for it); type: a key at the end;\n"
                "leave ed: leaving it edited\n\n");
    std::printf("%-16s %9s %9s %10s %10s %9s %9s %9s %9s %9s %9s %9s %5s %9s  %s\n", "case", "read", "show",
                "show peak", "shown", "laid out", "leave", "again", "ctrl+end", "save", "type", "leave ed", "kept",
                "peak MB", "goals");
    for (const QString &stored : std::as_const(storedKinds)) {
        for (const QString &shape : std::as_const(shapes)) {
            for (int mb : std::as_const(sizes)) {
                const QString text = bigText(mb, shape == QLatin1String("one"));
                QByteArray rtfd;
                if (stored == QLatin1String("rtfd")) {
                    QTextCharFormat f;
                    f.setFont(text::AttributedString::defaultFont());
                    rtfd = text::writeRtfd(text::AttributedString(text, f));
                }
                const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("big.nv3"))
                                                     : QDir(keep).filePath(QStringLiteral("%1-%2-%3MB.nv3").arg(shape, stored).arg(mb));
                bool first = true;
                bench::DatafileShape datafile;
                datafile.text = [&](std::mt19937_64 &rng) {
                    if (!std::exchange(first, false))
                        return bench::sentence(rng, 30, bench::fewWords);
                    return text;
                };
                datafile.rtfd = [&](int record) { return record == 0 ? rtfd : QByteArray(); };
                bench::writeDatafile(path, 3, datafile);
                const QString name = QStringLiteral("%1 %2 %3MB").arg(shape, stored).arg(mb);
                std::printf("%-16s ", qPrintable(name));
                std::fflush(stdout);
                QProcess p;
                p.setProcessChannelMode(QProcess::ForwardedChannels);
                p.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), path});
                if (!p.waitForFinished(timeoutS * 1000)) {
                    p.kill();
                    p.waitForFinished();
                    std::printf("more than %d s  %s\n", timeoutS, bench::goal(false, "no result").c_str());
                } else if (p.exitCode() == kMissed) {
                    ++bench::missedGoals();
                } else if (p.exitCode() != 0) {
                    std::printf("failed  %s\n", bench::goal(false, "no result").c_str());
                }
                std::fflush(stdout);
            }
        }
    }
    std::printf("\ngoals: up to 10 MB shown in < 500 ms; a show peak (MB of 2^20 bytes) <= 3x the text's MB of 10^6 "
                "UTF-8 bytes, 30 MB for a text up to 10 MB; kept: never NO\n");
    bench::printGoalsSummary();
    return 0;
}
