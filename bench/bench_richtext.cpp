// Reads and writes a styled text of about 1 MB as RTF and as RTFD data, and prints
// each time beside a floor measured in the same run, as a ratio: putting the same
// plain text into a QTextDocument (setPlainText). Goal: within 3x of the floor.
//
// Two texts: a busy one (a change of style every dozen characters or so) and a
// plainer one (a few bold words and links per paragraph). Reading costs about one
// change of attributes in the QTextDocument per run, so the busy text is the hard
// case; a second line shows what Qt alone takes for those changes.
//
//   bench_richtext [--bytes N] [--runs N] [--only WORDS] [--text busy|plainer]
//   (--only: the rows whose name holds WORDS)

#include "BenchSupport.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Rtf.h"
#include "platform/text/Rtfd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

const char *const words[] = {
    "the", "of", "and", "to", "in", "is", "you", "that", "it", "was", "for", "on", "are", "with", "they", "be",
    "at", "one", "have", "this", "from", "by", "word", "but", "what", "some", "we", "can", "out", "other", "were",
    "all", "there", "when", "up", "use", "your", "how", "said", "an", "each", "telephone", "address", "meeting",
    "Tuesday", "invoice", "birthday", "garden", "recipe", "caf\u00e9", "M\u00fcller", "na\u00efve", "\u65e5\u672c",
    "\U0001F600",
};
constexpr int wordCount = int(sizeof words / sizeof *words);

// Paragraphs of a few sentences, with bold and italic words, colours, a font
// change now and then, links, tabs and an occasional highlight: a busy record.
text::AttributedString styledText(qsizetype targetBytes, int styledPercent)
{
    std::mt19937_64 rng(42);
    QTextCharFormat base;
    base.setFontFamilies({QStringLiteral("Helvetica")});
    base.setFontPointSize(12);
    QTextCharFormat bold = base;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = base;
    italic.setFontItalic(true);
    QTextCharFormat red = base;
    red.setForeground(QColor(200, 20, 30));
    QTextCharFormat mono;
    mono.setFontFamilies({QStringLiteral("Menlo")});
    mono.setFontPointSize(11);
    QTextCharFormat marked = base;
    marked.setBackground(QColor(255, 255, 0));
    const QTextCharFormat styles[] = {bold, italic, red, mono, marked};

    text::AttributedString s;
    QString run;
    QTextCharFormat runFormat = base;
    qsizetype bytes = 0;
    int paragraph = 0;
    while (bytes < targetBytes) {
        const int sentenceCount = 2 + int(rng() % 4);
        for (int k = 0; k < sentenceCount; ++k) {
            const int n = 6 + int(rng() % 10);
            for (int i = 0; i < n; ++i) {
                QString w = QString::fromUtf8(words[rng() % wordCount]);
                if (i == 0)
                    w[0] = w[0].toUpper();
                const auto pick = int(rng() % 100);
                if (pick < styledPercent) {
                    s.appendString(run, runFormat);
                    run.clear();
                    s.appendString(w, styles[pick % 5]);
                } else if (pick >= 95 && pick - 95 < (styledPercent + 4) / 5 && i > 0) {
                    s.appendString(run, runFormat);
                    run.clear();
                    QTextCharFormat link = base;
                    text::setLink(link, QStringLiteral("http://www.example.com/%1").arg(w));
                    s.appendString(w, link);
                } else {
                    run += w;
                }
                run += i + 1 < n ? QStringLiteral(" ") : QStringLiteral(". ");
                bytes += w.size() + 1;
            }
        }
        if (++paragraph % 7 == 0)
            run += QStringLiteral("\tTotal:\t42");
        run += QLatin1Char('\n');
        bytes += 1;
    }
    s.appendString(run, runFormat);
    return s;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qsizetype target = 1 << 20;
    int repeats = 5;
    QString only, kind;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--bytes"))
            target = args.at(i + 1).toLongLong();
        else if (args.at(i) == QLatin1String("--runs"))
            repeats = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--only"))
            only = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--text"))
            kind = args.at(i + 1);
    }

    for (const auto &[label, percent] : {std::pair{"busy", 15}, std::pair{"plainer", 2}}) {
        if (!kind.isEmpty() && kind != QLatin1String(label))
            continue;
        const text::AttributedString styled = styledText(target, percent);
        const QString plain = styled.string();
        const QByteArray rtf = text::writeRtf(styled);
        const QByteArray rtfd = text::writeRtfd(styled);
        std::printf("\n%s styled text: %lld characters, %zu attribute runs; RTF %lld bytes\n", label,
                    static_cast<long long>(plain.size()), styled.attributeRuns().size(),
                    static_cast<long long>(rtf.size()));
        const double floor = bench::bestOf(repeats, [&] {
            QTextDocument doc;
            doc.setUndoRedoEnabled(false);
            doc.setPlainText(plain);
        });
        struct Row {
            const char *name;
            std::function<void()> work;
        };
        const std::vector<Row> rows = {
            {"read RTF", [&] { (void)text::attributedStringFromRtf(rtf); }},
            {"write RTF", [&] { (void)text::writeRtf(styled); }},
            {"read RTFD data", [&] { (void)text::attributedStringFromRtfd(rtfd); }},
            {"write RTFD data", [&] { (void)text::writeRtfd(styled); }},
            {"copy into another document (a record shown)", [&] {
                 QTextDocument view;
                 styled.copyInto(&view);
             }},
            {"read + write RTFD (a record's load and write-back)", [&] {
                 const auto s = text::attributedStringFromRtfd(rtfd);
                 (void)text::writeRtfd(*s);
             }},
        };
        // What Qt itself takes to build the styled document, without any reading:
        // the text at once, then the formats of the runs that differ from the first.
        const std::vector<text::AttributeRun> runs = styled.attributeRuns();
        const double qtAlone = bench::bestOf(repeats, [&] {
            QTextDocument doc;
            doc.setUndoRedoEnabled(false);
            QTextCursor cursor(&doc);
            cursor.beginEditBlock();
            cursor.insertText(plain, runs.front().format);
            for (const text::AttributeRun &run : runs) {
                if (run.format == runs.front().format)
                    continue;
                cursor.setPosition(int(run.range.location));
                cursor.setPosition(int(run.range.end()), QTextCursor::KeepAnchor);
                cursor.setCharFormat(run.format);
            }
            cursor.endEditBlock();
        });
        std::printf("%-52s %9.2f ms   (floor: setPlainText of the same text)\n", "plain text into a QTextDocument", floor);
        std::printf("%-52s %9.2f ms   %5.2fx the floor (Qt alone: a bound on reading)\n",
                    "the same text, then the runs' ready formats", qtAlone, qtAlone / floor);
        for (const Row &row : rows) {
            if (!only.isEmpty() && !QLatin1String(row.name).contains(only))
                continue;
            const double ms = bench::bestOf(repeats, row.work);
            std::printf("%-52s %9.2f ms   %5.2fx the floor   %s\n", row.name, ms, ms / floor,
                        bench::goal(ms <= 3.0 * floor, "goal within 3x").c_str());
        }
    }
    bench::printGoalsSummary();
    return 0;
}
