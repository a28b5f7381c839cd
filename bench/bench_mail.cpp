// Mail import through the File menu's actions, into a new datafile:
//  - a Mailsmith mailbox of 20,000 messages (about 200 MB: multipart/mixed
//    with a quoted-printable text part in one of several charsets and a base64
//    attachment; a share of HTML-only and single-part base64 messages);
//  - a folder tree of 20,000 message files (".emlx"), read on the worker, with
//    the longest time the event loop was held while it ran, and once more with
//    Escape pressed on its progress sheet after a second: the time until the
//    import has ended.
//
//   bench_mail [--messages N] [--keep FOLDER]
//
// Goals: the mailbox in under 4 s, its peak memory under 3 times the file; the
// folder import never holds the event loop more than 100 ms; Escape ends it
// within 0.5 s.

#include "BenchPresenter.h"
#include "BenchSupport.h"

#include "DocumentController.h"
#include "EditorWindowController.h"
#include "ImportEmailSheetController.h"
#include "MainController.h"
#include "ModalPresenter.h"
#include "QKSheetController.h"
#include "Sheets.h"
#include "SubsetSortedData.h"
#include "WindowTracker.h"
#include "app/CommandFolders.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using C = ImportEmailSheetController;

struct Charset {
    const char *name;
    QByteArray (*encode)(const QString &);
};

QByteArray toLatin1(const QString &s) { return s.toLatin1(); }
QByteArray toUtf8(const QString &s) { return s.toUtf8(); }

// Quoted-printable of the bytes, lines of at most 76 characters.
QByteArray quotedPrintable(const QByteArray &bytes)
{
    QByteArray out;
    int column = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        QByteArray piece;
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        if (c == '=' || c > 126 || c < 32)
            piece = "=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            piece = QByteArray(1, char(c));
        if (column + piece.size() > 75) {
            out += "=\n";
            column = 0;
        }
        out += piece;
        column += int(piece.size());
    }
    return out;
}

QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray coded = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < coded.size(); i += 76)
        out += coded.mid(i, 76) + '\n';
    return out;
}

// One message: headers, then (by its number) multipart with an attachment, HTML only or base64 text.
QByteArray message(std::mt19937_64 &rng, int i)
{
    static const Charset charsets[] = {{"UTF-8", toUtf8}, {"ISO-8859-1", toLatin1}, {"windows-1252", toLatin1}};
    const Charset &charset = charsets[i % 3];
    const QString body = bench::sentence(rng, 120 + int(rng() % 80), bench::manyWords, 12);
    const QByteArray date =
        QDateTime(QDate(2020, 1, 1).addDays(int(rng() % 1500)), QTime(int(rng() % 24), 0), Qt::UTC)
            .toString(Qt::RFC2822Date)
            .toLatin1();
    QByteArray m = "Subject: " + bench::sentence(rng, 5, bench::fewWords).toUtf8() + "\nDate: " + date +
                   "\nFrom: Sender " + QByteArray::number(i) + " <s" + QByteArray::number(i) +
                   "@example.org>\nTo: me@example.org\nMessage-ID: <" + QByteArray::number(i) + "@example.org>\n";
    if (i % 10 == 9) {
        m += "Content-Type: text/html; charset=\"UTF-8\"\nContent-Transfer-Encoding: quoted-printable\n\n";
        m += quotedPrintable("<html><body><p><b>" + body.left(40).toUtf8() + "</b> " + body.toUtf8() +
                             "</p></body></html>\n");
        return m;
    }
    if (i % 10 == 8) {
        m += "Content-Type: text/plain; charset=\"UTF-8\"\nContent-Transfer-Encoding: base64\n\n";
        return m + base64Lines(body.toUtf8());
    }
    const QByteArray boundary = "==b" + QByteArray::number(i) + "==";
    m += "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
    m += "--" + boundary + "\nContent-Type: text/plain; charset=\"" + charset.name +
         "\"\nContent-Transfer-Encoding: quoted-printable\n\n" + quotedPrintable(charset.encode(body)) + "\n";
    QByteArray attachment(7200 + int(rng() % 2000), Qt::Uninitialized);
    for (char &c : attachment)
        c = char(rng());
    m += "--" + boundary + "\nContent-Type: application/octet-stream; name=\"data.bin\"\n"
         "Content-Transfer-Encoding: base64\n\n" + base64Lines(attachment);
    return m + "--" + boundary + "--\n";
}

QByteArray mailbox(int count)
{
    std::mt19937_64 rng(11);
    QByteArray box;
    for (int i = 0; i < count; ++i) {
        // Body lines that begin with "From " are escaped, as the mail programs do.
        QByteArray m = message(rng, i);
        m.replace("\nFrom ", "\n>From ");
        box += "From ???@??? Mon Jan  1 10:00:00 2024\n" + m + "\n";
    }
    return box;
}

void writeMessageFiles(const QString &folder, int count)
{
    std::mt19937_64 rng(12);
    for (int i = 0; i < count; ++i) {
        const QString sub = folder + QStringLiteral("/Box%1.mbox/Messages").arg(i % 20);
        QDir().mkpath(sub);
        const QByteArray m = message(rng, i);
        bench::writeBytes(sub + QStringLiteral("/%1.emlx").arg(i + 1),
                   QByteArray::number(m.size()) + "\n" + m + "<?xml version=\"1.0\"?><plist version=\"1.0\"/>\n");
    }
}

// The user: chooses the file or folder, answers the mail sheet with Create New, cancels the Save panel.
class MailPresenter : public bench::QuietPresenter {
public:
    void showSheet(QWidget *dialog, QWidget *) override
    {
        auto *sheet = qobject_cast<C *>(WindowController::controllerForWidget(dialog));
        if (!sheet)
            return;
        QTimer::singleShot(0, [sheet] {
            sheet->createNew()->setChecked(true);
            sheet->okay();
        });
    }
};

qint64 recordsInFront()
{
    auto *editor = qobject_cast<EditorWindowController *>(
        WindowController::controllerForWidget(WindowTracker::shared().mainWindow()));
    return editor ? editor->session().catalog()->count() : -1;
}

struct FolderRun {
    double totalMs = 0, longestHoldMs = 0, stopMs = -1;
    qint64 records = 0;
};

// The folder import until it has ended; with stopAfterMs >= 0, Escape on its progress sheet then.
FolderRun importFolder(MainController &controller, double stopAfterMs)
{
    FolderRun run;
    QElapsedTimer timer, sinceTick, sinceStop;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestHoldMs = std::max(run.longestHoldMs, bench::msSince(sinceTick));
        sinceTick.restart();
        if (stopAfterMs >= 0 && !sinceStop.isValid() && bench::msSince(timer) >= stopAfterMs) {
            QWidget *window = WindowTracker::shared().mainWindow();
            QWidget *sheet = window ? Sheets::attachedSheet(window) : nullptr;
            if (!sheet)
                return;
            sinceStop.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(sheet, &press);
        }
    });
    timer.start();
    controller.importNewAppleMail(nullptr);
    QApplication::processEvents();
    sinceTick.start();
    ticker.start();
    while (C::mailImportRunning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    ticker.stop();
    run.totalMs = bench::msSince(timer);
    if (sinceStop.isValid())
        run.stopMs = bench::msSince(sinceStop);
    run.records = recordsInFront();
    return run;
}

}  // namespace

int main(int argc, char *argv[])
{
    int count = 20000;
    QString keep;
    bench::readOptions(argc, argv, {{"--messages", &count}}, {{"--keep", &keep}});
    QTemporaryDir dir;
    const QString folder = bench::filesFolder(dir, keep);
    bench::prepareEnvironment(dir);
    QApplication app(argc, argv);
    MailPresenter presenter;
    bench::startCommands(presenter);
    MainController controller;

    const QString box = folder + QStringLiteral("/bench.mbox");
    const QString tree = folder + QStringLiteral("/Mail");
    if (!QFile::exists(box))
        bench::writeBytes(box, mailbox(count));
    if (!QDir(tree).exists())
        writeMessageFiles(tree, count);
    const qint64 boxBytes = QFile(box).size();
    std::printf("mailbox: %d messages, %.1f MB\n", count, double(boxBytes) / 1e6);

    double best = 1e300;
    long mostKB = 0;
    qint64 records = 0;
    for (int i = 0; i < 3; ++i) {
        presenter.openPath = box;
        QApplication::processEvents();
        const long baseKB = bench::statusKB("VmRSS");
        bench::resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        controller.importEmailFile(C::Mailsmith);
        QApplication::processEvents();
        if (QWidget *main = WindowTracker::shared().mainWindow())
            main->repaint();
        best = std::min(best, bench::msSince(timer));
        mostKB = std::max(mostKB, bench::peakMemoryKB() - baseKB);
        records = recordsInFront();
        bench::closeAll();
    }
    const double fileShare = double(mostKB) * 1024.0 / double(boxBytes);
    std::printf("mailbox import: %.0f ms %s, %lld records; peak +%.1f MB, %.2fx the file %s\n", best,
                bench::goal(best < 4000.0, "goal < 4000 ms").c_str(), static_cast<long long>(records),
                double(mostKB) / 1024.0, fileShare, bench::goal(fileShare < 3.0, "goal < 3x").c_str());

    presenter.openPath = tree;
    const FolderRun whole = importFolder(controller, -1);
    bench::closeAll();
    std::printf("folder import: %.0f ms, %lld records; the event loop held at most %.1f ms %s\n", whole.totalMs,
                static_cast<long long>(whole.records), whole.longestHoldMs,
                bench::goal(whole.longestHoldMs < 100.0, "goal < 100 ms").c_str());
    const FolderRun stopped = importFolder(controller, 1000);
    bench::closeAll();
    std::printf("folder import, Escape after 1 s: ended %.1f ms after the key %s, %lld records; "
                "the event loop held at most %.1f ms\n",
                stopped.stopMs, bench::goal(stopped.stopMs < 500.0, "goal < 500 ms").c_str(),
                static_cast<long long>(stopped.records), stopped.longestHoldMs);

    QKSheetController::resetSharedSheetControllers();
    ModalPresenter::setCurrent(nullptr);
    bench::printGoalsSummary();
    return 0;
}
