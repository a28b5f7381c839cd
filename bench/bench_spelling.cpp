// Spelling checked as it is typed in a freeform text of 1,000,000 characters
// (one word in twenty misspelt), shown in the editor window (offscreen): as one
// paragraph and as paragraphs of 40 to 120 words. For each it prints how long
// the part in sight took to be underlined, how long all of it took, and the
// longest time the event loop was held meanwhile (a zero timer's longest gap),
// for checking it after it is shown, checking it again after a word is learned,
// taking the underlines away (checking turned off) and typing in its middle;
// and the same while the same text is shown without checking, for comparison;
// each event the application handles is timed too, to tell the checker's own
// slices from the rest (the view laying its text out, painting). The goal is
// the checker's: a slice, or what checking adds to a keystroke, over 20 ms
// prints MISSED.
//
//   bench_spelling [--characters N] [--shapes one,many]

#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "SpellChecker.h"
#include "TextSpellChecking.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr double kGoalMs = 20.0;

constexpr const char *kMisspelt[] = {"teh", "recieve", "adress", "wich", "occured", "seperate", "definately",
                                     "untill", "becuase", "thier", "tomorow", "enviroment"};

QString textOf(qsizetype characters, bool oneParagraph)
{
    std::mt19937_64 rng(5);
    QString s;
    s.reserve(characters + 64);
    int inParagraph = 0, paragraphLength = 80, word = 0;
    while (s.size() < characters) {
        if (!s.isEmpty()) {
            const bool breaks = !oneParagraph && ++inParagraph >= paragraphLength;
            s += QLatin1Char(breaks ? '\n' : ' ');
            if (breaks) {
                inParagraph = 0;
                paragraphLength = 40 + int(rng() % 80);
            }
        }
        if (++word % 20 == 0)
            s += QString::fromLatin1(kMisspelt[rng() % std::size(kMisspelt)]);
        else
            s += QString::fromUtf8(bench::manyWords[rng() % std::size(bench::manyWords)]);
    }
    s.truncate(characters);
    return s;
}

// Times every event the application handles (the outermost only): the longest
// of the checker's slices, and the longest of anything else with what it went to.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        ++m_depth;
        const bool checker = receiver->objectName() == QLatin1String("spellCheckingSlice");
        const QByteArray what = checker ? QByteArray() : QByteArray(receiver->metaObject()->className());
        const int type = int(event->type());
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = bench::msSince(clock);
        if (checker) {
            longestSliceMs = std::max(longestSliceMs, ms);
        } else if (ms > longestOtherMs) {
            longestOtherMs = ms;
            longestOther = what + " (event " + QByteArray::number(type) + ")";
        }
        return done;
    }
    void restart()
    {
        longestSliceMs = longestOtherMs = 0;
        longestOther.clear();
    }

    double longestSliceMs = 0;
    double longestOtherMs = 0;
    QByteArray longestOther;

private:
    int m_depth = 0;
};

TimedApplication *timed()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// The event loop run until done() holds (or timeoutMs), with a zero timer
// beside it: the longest gap between two of its turns, and the time it took.
struct Run {
    double longestHoldMs = 0;
    double totalMs = 0;
    double firstMs = -1;  // when first() first held
    bool finished = false;
    double longestSliceMs = 0;  // of the checker's own slices
    double longestOtherMs = 0;  // of anything else, and what it was
    QByteArray longestOther;
};

Run runUntil(const std::function<bool()> &done, const std::function<bool()> &first = nullptr, int timeoutMs = 120000)
{
    Run run;
    timed()->restart();
    QElapsedTimer clock, sinceTurn;
    clock.start();
    sinceTurn.start();
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        run.longestHoldMs = std::max(run.longestHoldMs, bench::msSince(sinceTurn));
        sinceTurn.restart();
    });
    probe.start();
    while (clock.elapsed() < timeoutMs) {
        QApplication::processEvents();
        if (first && run.firstMs < 0 && first())
            run.firstMs = bench::msSince(clock);
        if (done()) {
            run.finished = true;
            break;
        }
    }
    run.totalMs = bench::msSince(clock);
    run.longestSliceMs = timed()->longestSliceMs;
    run.longestOtherMs = timed()->longestOtherMs;
    run.longestOther = timed()->longestOther;
    return run;
}

// The goal is the checker's: its longest slice. The loop's longest hold and the
// longest event of anything else (the view laying its text out, painting) are shown beside it.
void report(const char *what, const Run &run, bool goal = true)
{
    const std::string verdict = goal ? " " + bench::goal(run.longestSliceMs <= kGoalMs, "goal <= 20 ms") : "";
    std::printf("  %-30s checker's longest hold %6.1f ms%s | loop's longest hold %6.1f ms, longest other %6.1f ms: %s\n",
                what, run.longestSliceMs, verdict.c_str(), run.longestHoldMs, run.longestOtherMs,
                run.longestOther.constData());
    std::printf("  %-30s ", "");
    if (run.firstMs >= 0)
        std::printf("in sight after %.1f ms, ", run.firstMs);
    if (goal)
        std::printf("%s after %.1f ms\n", run.finished ? "all done" : "NOT DONE", run.totalMs);
    else
        std::printf("for %.1f ms\n", run.totalMs);
}

// The window's datafile closed and gone (bench::showDatafile's are in no document list).
void closeWindow(EditorWindowController *wc)
{
    DatafileDocument *doc = wc->document();
    doc->close();
    delete doc;
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void typeKey(QWidget *view, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &release);
}

void benchShape(const QTemporaryDir &dir, qsizetype characters, bool oneParagraph)
{
    const QString text = textOf(characters, oneParagraph);
    std::printf("%s, %lld characters:\n", oneParagraph ? "one paragraph" : "paragraphs of 40 to 120 words",
                qlonglong(text.size()));
    const QString path = dir.filePath(oneParagraph ? QStringLiteral("one.nv3") : QStringLiteral("many.nv3"));
    bench::writeDatafile(path, 2, {9, QStringLiteral("Basic"), [&](std::mt19937_64 &) { return text; }});
    UserDefaults &defaults = UserDefaults::standardUserDefaults();

    // Shown without checking, for comparison: what showing alone holds.
    defaults.setBoolForKey(true, QStringLiteral("GeneralSpellCheckerOff"));
    if (EditorWindowController *shown = bench::showDatafile(path)) {
        report("shown, not checked", runUntil([] { return false; }, nullptr, 3000), false);
        closeWindow(shown);
    }

    defaults.setBoolForKey(false, QStringLiteral("GeneralSpellCheckerOff"));
    QElapsedTimer opening;
    opening.start();
    EditorWindowController *wc = bench::showDatafile(path);
    if (!wc)
        return;
    std::printf("  opening the window and showing it: %.1f ms\n", bench::msSince(opening));
    FreeformTextView *view = wc->freeformTextView();
    TextSpellChecking *checking = view->spellChecking();
    // An underlined word shown in the view near the caret (which is in sight).
    const auto inSight = [view, checking] {
        const int caret = view->textCursor().position();
        for (const SpellingWord &w : checking->underlinedWords()) {
            if (w.start < caret - 3000 || w.start > caret + 3000)
                continue;
            QTextCursor at(view->document());
            at.setPosition(int(w.start));
            if (view->viewport()->rect().intersects(view->cursorRect(at)))
                return true;
        }
        return false;
    };
    const auto upToDate = [checking] { return checking->isUpToDate(); };

    Run checked = runUntil(upToDate, inSight);
    report("checked after showing", checked);
    std::printf("  underlined: %lld words\n", qlonglong(checking->underlinedWords().size()));

    // Shown at the middle, a word learned: everything again, the middle first.
    view->setCaretLocation(int(text.size() / 2));
    QApplication::processEvents();
    SpellChecker::shared().learnWord(QStringLiteral("teh"));
    report("checked again after Learn", runUntil(upToDate, inSight));

    // Typing in the middle: the longest keystroke, with checking and without.
    view->setFocus();
    const auto longestKeystroke = [&](int at) {
        view->setCaretLocation(at);
        QApplication::processEvents();
        double longest = 0;
        for (QChar c : QStringLiteral("tset wrod ")) {
            QElapsedTimer key;
            key.start();
            typeKey(view, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, QString(c));
            QApplication::processEvents();
            longest = std::max(longest, bench::msSince(key));
        }
        return longest;
    };
    const double checkedKeyMs = longestKeystroke(int(text.size() / 2));
    defaults.setBoolForKey(true, QStringLiteral("GeneralSpellCheckerOff"));
    const double uncheckedKeyMs = longestKeystroke(int(text.size() / 2) + 100);
    defaults.setBoolForKey(false, QStringLiteral("GeneralSpellCheckerOff"));
    runUntil(upToDate);
    // Goal: what checking adds to a keystroke.
    std::printf("  %-30s longest keystroke %6.1f ms checked, %6.1f ms not checked %s\n", "typing in the middle",
                checkedKeyMs, uncheckedKeyMs,
                bench::goal(checkedKeyMs - uncheckedKeyMs <= kGoalMs, "goal: checking adds <= 20 ms").c_str());

    defaults.setBoolForKey(true, QStringLiteral("GeneralSpellCheckerOff"));
    const Run cleared = runUntil(upToDate);
    report("underlines taken away (off)", cleared);
    std::printf("  underlined after that: %lld words\n", qlonglong(checking->underlinedWords().size()));
    defaults.setBoolForKey(false, QStringLiteral("GeneralSpellCheckerOff"));
    closeWindow(wc);
}

}  // namespace

int main(int argc, char *argv[])
{
    int characters = 1000000;
    std::vector<std::string> shapes{"one", "many"};
    bench::readOptions(argc, argv, {{"--characters", &characters}}, {}, {{"--shapes", &shapes}});
    QTemporaryDir dir;
    bench::prepareEnvironment(dir);
    // The learned word goes to the scratch folder, and the dictionary is the one every machine has.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("NORVANE_SPELLING_LANGUAGE", "en_US");
    TimedApplication app(argc, argv);
    bench::registerDatafileWindows();

    QElapsedTimer loading;
    loading.start();
    SpellChecker::shared().waitUntilLoaded();
    if (SpellChecker::shared().state() != SpellChecker::State::Ready) {
        std::fprintf(stderr, "no en_US dictionary: scripts/install-deps installs hunspell-en-us\n");
        return 1;
    }
    std::printf("dictionary %s loaded in %.1f ms (on a worker in the application)\n",
                qPrintable(SpellChecker::shared().dictionaryName()), bench::msSince(loading));
    for (const std::string &shape : shapes) {
        // Each shape with nothing learned.
        QFile::remove(SpellChecker::shared().personalWordListPath());
        SpellChecker::shared().reload();
        SpellChecker::shared().waitUntilLoaded();
        benchShape(dir, characters, shape == "one");
    }
    bench::printGoalsSummary();
    return 0;
}
