/*
 * Plays the person at the application's modals from scripted answers and records what was shown.
 * The scripting methods push onto one deque per kind of modal; the presenter methods take the
 * front entry when a modal comes up and hand the result back, as a return value or through the
 * done callback. Callback answers go through post(), which counts them in m_pendingAsync until the
 * event loop runs them, and waitForIdle() watches that count together with the write queue. A test
 * therefore scripts first, then acts, then runs the event loop before looking at sheet results.
 */
#include "TestDriver.h"

#include "Log.h"
#include "Sheets.h"
#include "Timer.h"
#include "WriteQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

TestDriver::TestDriver()
{
    ModalPresenter::setCurrent(this);
    Timer::setManualClock(true);
    Log::setSink([this](const QString &line, bool isTrace) {
        // Lines from worker threads are handed to the main thread.
        if (QThread::currentThread() != thread()) {
            // The line is copied into the closure because the worker's reference may be gone when
            // the call runs. With this as context, a call still queued when the driver is
            // destroyed is dropped. Such lines show up only after the event loop has run, and
            // m_pendingAsync does not count them.
            QMetaObject::invokeMethod(this, [this, line, isTrace] { (isTrace ? m_traces : m_log).append(line); },
                                      Qt::QueuedConnection);
            return;
        }
        (isTrace ? m_traces : m_log).append(line);
    });
}

TestDriver::~TestDriver()
{
    // The sink captures this, so it is removed before the members it appends to are destroyed.
    Log::setSink({});
    Timer::setManualClock(false);
    // Another presenter may have been installed meanwhile; it is left in place.
    if (ModalPresenter::current() == this)
        ModalPresenter::setCurrent(nullptr);
}

// ---- scripting

void TestDriver::answerAlert(int code, const QString &messageContains, std::optional<bool> suppress)
{
    // An empty button title makes answerFor() go by the code, which counts up from
    // Alert::FirstButtonReturn.
    m_alertScript.push_back(AlertAnswer{code, QString(), messageContains, suppress});
}

void TestDriver::answerAlertButton(const QString &buttonTitle, const QString &messageContains, std::optional<bool> suppress)
{
    m_alertScript.push_back(AlertAnswer{0, buttonTitle, messageContains, suppress});
}

void TestDriver::answerOpenPanel(const QStringList &paths)
{
    // An empty list acts like a cancel, since answerPanel() returns OK only when there are paths.
    m_panelScript.push_back(PanelAnswer{false, paths});
}

void TestDriver::answerSavePanel(const QString &path)
{
    // Open and save panels share this queue, so the order of the calls must match the order in
    // which panels of both kinds appear.
    m_panelScript.push_back(PanelAnswer{false, {path}});
}

void TestDriver::cancelPanel()
{
    m_panelScript.push_back(PanelAnswer{true, {}});
}

void TestDriver::answerSheet(std::function<void(QWidget *)> work)
{
    m_sheetScript.push_back(SheetAnswer{SheetAnswer::Work, std::move(work), 0});
}

void TestDriver::answerSheetWithCode(int code)
{
    m_sheetScript.push_back(SheetAnswer{SheetAnswer::Code, {}, code});
}

void TestDriver::leaveSheetOpen()
{
    m_sheetScript.push_back(SheetAnswer{SheetAnswer::Leave, {}, 0});
}

void TestDriver::answerColorPanel(const QColor &color)
{
    m_colorScript.push_back(color);
}

void TestDriver::cancelColorPanel()
{
    // An empty optional is an entry of its own: it means cancelled, while an empty queue means
    // nothing was scripted.
    m_colorScript.push_back(std::nullopt);
}

void TestDriver::answerPrintPanel(const QString &pdfPath, int fromPage, int toPage)
{
    m_printScript.push_back(PrintAnswer{false, pdfPath, fromPage, toPage, {}});
}

void TestDriver::cancelPrintPanel()
{
    m_printScript.push_back(PrintAnswer{true, {}, 0, 0, {}});
}

void TestDriver::answerPageLayoutPanel(std::function<void(QPrinter *printer)> work)
{
    // Page setup borrows PrintAnswer but uses only cancel and work; the path and page range stay
    // unused.
    m_pageLayoutScript.push_back(PrintAnswer{false, {}, 0, 0, std::move(work)});
}

void TestDriver::cancelPageLayoutPanel()
{
    m_pageLayoutScript.push_back(PrintAnswer{true, {}, 0, 0, {}});
}

void TestDriver::answerFontPanel(const QFont &font)
{
    m_fontScript.push_back(font);
}

void TestDriver::cancelFontPanel()
{
    m_fontScript.push_back(std::nullopt);
}

int TestDriver::pendingAnswers() const
{
    // Zero at the end of a test means that no scripted answer was left over.
    return int(m_alertScript.size() + m_panelScript.size() + m_sheetScript.size() + m_colorScript.size() +
               m_fontScript.size() + m_printScript.size() + m_pageLayoutScript.size());
}

QStringList TestDriver::alertMessages() const
{
    QStringList messages;
    for (const ShownAlert &alert : m_alerts)
        messages.append(alert.message);
    return messages;
}

// Besides the scripts, m_pendingAsync is kept, because answers already posted will still run and
// count it down.
void TestDriver::clearRecords()
{
    m_alerts.clear();
    m_panels.clear();
    m_sheets.clear();
    m_colorPanels.clear();
    m_printPanels.clear();
    m_pageLayoutPanels.clear();
    m_fontPanels.clear();
    m_beeps = 0;
    m_urls.clear();
    m_files.clear();
    m_revealed.clear();
    m_log.clear();
    m_traces.clear();
    m_unexpected.clear();
}

void TestDriver::fail(const QString &what)
{
    // Recorded even when failing is switched off, so a test can inspect it. QTest::qFail() marks
    // the test failed but returns here, and callers rely on that to go on and give their fallback
    // answer.
    m_unexpected.append(what);
    if (m_failOnUnexpected)
        QTest::qFail(qPrintable(QStringLiteral("Unexpected modal: ") + what), __FILE__, __LINE__);
}

void TestDriver::post(std::function<void()> f)
{
    // Counted at once rather than when the timer fires, so waitForIdle() cannot return between the
    // two.
    ++m_pendingAsync;
    QTimer::singleShot(0, this, [this, f = std::move(f)] {
        // Counted down before f runs: f may itself call waitForIdle(), which would otherwise wait
        // for the very answer it is inside.
        --m_pendingAsync;
        f();
    });
}

// ---- alerts

int TestDriver::answerFor(Alert &alert, bool sheet)
{
    ShownAlert shown;
    shown.message = alert.messageText();
    shown.informative = alert.informativeText();
    shown.buttons = alert.buttonTitles();
    shown.style = alert.alertStyle();
    shown.sheet = sheet;
    shown.showsSuppression = alert.showsSuppressionButton();
    const int cancelCode = alert.escapeCode();
    const QString description = QStringLiteral("alert \"%1\" (%2) [%3]")
                                    .arg(shown.message, shown.informative, shown.buttons.join(QStringLiteral(", ")));
    // The escape code stands unless a scripted answer matches and names an existing button, so
    // each failing branch below falls back to it.
    int code = cancelCode;
    if (m_alertScript.empty()) {
        fail(description + QStringLiteral(": no answer scripted"));
    } else {
        const AlertAnswer a = m_alertScript.front();
        // On a mismatch the answer stays at the front of the queue and is tried again on the next
        // alert.
        if (!a.match.isEmpty() && !shown.message.contains(a.match)) {
            fail(description + QStringLiteral(": the scripted answer expects a message with \"%1\"").arg(a.match));
        } else {
            m_alertScript.pop_front();
            if (!a.button.isEmpty()) {
                // Codes follow button order: with the buttons Save, Cancel, Don't Save, the title
                // "Don't Save" has index 2 and gives FirstButtonReturn + 2.
                const qsizetype i = shown.buttons.indexOf(a.button);
                if (i < 0)
                    fail(description + QStringLiteral(": has no button \"%1\"").arg(a.button));
                else
                    code = Alert::FirstButtonReturn + int(i);
            } else if (a.code < Alert::FirstButtonReturn || a.code >= Alert::FirstButtonReturn + shown.buttons.size()) {
                fail(description + QStringLiteral(": has no button for code %1").arg(a.code));
            } else {
                code = a.code;
            }
            // An unset optional leaves the checkbox as the alert had it; false actively clears it.
            if (a.suppress)
                alert.setSuppressionButtonState(*a.suppress);
        }
    }
    shown.answer = code;
    m_alerts.append(shown);
    return code;
}

int TestDriver::runAlert(Alert alert)
{
    return answerFor(alert, false);
}

void TestDriver::beginAlertSheet(Alert alert, QWidget *, std::function<void(int)> done)
{
    // The script is read when the event loop gets here, so an answer scripted after the sheet
    // began still counts. The lambda is mutable because answerFor() changes its copy of the alert.
    post([this, alert, done]() mutable {
        const int code = answerFor(alert, true);
        done(code);
    });
}

// ---- panels

int TestDriver::answerPanel(SavePanel &panel, bool sheet)
{
    ShownPanel shown;
    shown.kind = panel.kind();
    shown.title = panel.title();
    shown.prompt = panel.prompt();
    shown.message = panel.message();
    shown.directory = panel.directory();
    shown.name = panel.nameFieldStringValue();
    shown.allowedFileTypes = panel.allowedFileTypes();
    shown.sheet = sheet;
    int result = SavePanel::Cancel;
    if (m_panelScript.empty()) {
        fail(QStringLiteral("%1 panel \"%2\" in %3: no answer scripted")
                 .arg(shown.kind == SavePanel::Kind::Save ? QStringLiteral("save") : QStringLiteral("open"),
                      shown.title.isEmpty() ? shown.message : shown.title, shown.directory));
    } else {
        const PanelAnswer a = m_panelScript.front();
        m_panelScript.pop_front();
        if (!a.cancel && !a.paths.isEmpty()) {
            // The paths are read back from the panel, so the record holds what the panel reports
            // rather than what was scripted.
            panel.setChosenPaths(a.paths);
            shown.answer = panel.paths();
            result = SavePanel::OK;
        }
    }
    m_panels.append(shown);
    return result;
}

int TestDriver::runPanel(SavePanel panel)
{
    return answerPanel(panel, false);
}

void TestDriver::beginPanelSheet(SavePanel panel, QWidget *, std::function<void(int)> done)
{
    post([this, panel, done]() mutable {
        const int r = answerPanel(panel, true);
        done(r);
    });
}

// ---- the colour chooser

void TestDriver::beginColorPanel(const QColor &, const QString &title, QWidget *,
                                 std::function<void(std::optional<QColor>)> done)
{
    // Recorded when the chooser begins, whereas alerts and panels are recorded when they are
    // answered.
    m_colorPanels.append(title);
    post([this, title, done] {
        if (m_colorScript.empty()) {
            fail(QStringLiteral("colour chooser \"%1\": no answer scripted").arg(title));
            done(std::nullopt);
            return;
        }
        const std::optional<QColor> answer = m_colorScript.front();
        // Taken off the queue before done runs, since done may bring up further modals that use
        // the script.
        m_colorScript.pop_front();
        done(answer);
    });
}

// ---- print dialogs

void TestDriver::beginPrintPanel(QPrinter *printer, QWidget *, std::function<void(bool)> done)
{
    m_printPanels.append(printer->docName());
    // Only the pointer is held, so the caller must keep the printer alive until the event loop has
    // delivered the answer.
    post([this, printer, done] {
        if (m_printScript.empty()) {
            fail(QStringLiteral("print dialog \"%1\": no answer scripted").arg(printer->docName()));
            done(false);
            return;
        }
        const PrintAnswer answer = m_printScript.front();
        m_printScript.pop_front();
        if (!answer.cancel) {
            // PDF output to a named file keeps the job away from real printers. A fromPage of 2
            // with a toPage of 4 prints pages 2 to 4; the default 0 prints them all.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(answer.path);
            if (answer.fromPage > 0) {
                printer->setPrintRange(QPrinter::PageRange);
                printer->setFromTo(answer.fromPage, answer.toPage);
            } else {
                printer->setPrintRange(QPrinter::AllPages);
            }
        }
        done(!answer.cancel);
    });
}

void TestDriver::beginPageLayoutPanel(QPrinter *printer, QWidget *, std::function<void(bool)> done)
{
    m_pageLayoutPanels.append(printer->docName());
    post([this, printer, done] {
        if (m_pageLayoutScript.empty()) {
            fail(QStringLiteral("page setup dialog \"%1\": no answer scripted").arg(printer->docName()));
            done(false);
            return;
        }
        const PrintAnswer answer = m_pageLayoutScript.front();
        m_pageLayoutScript.pop_front();
        // A cancelled entry carries no work, so the printer's layout stays untouched.
        if (answer.work)
            answer.work(printer);
        done(!answer.cancel);
    });
}

void TestDriver::beginFontPanel(const QFont &, const QString &title, QWidget *,
                                std::function<void(std::optional<QFont>)> done)
{
    m_fontPanels.append(title);
    post([this, title, done] {
        if (m_fontScript.empty()) {
            fail(QStringLiteral("font chooser \"%1\": no answer scripted").arg(title));
            done(std::nullopt);
            return;
        }
        const std::optional<QFont> answer = m_fontScript.front();
        m_fontScript.pop_front();
        done(answer);
    });
}

// ---- sheets

void TestDriver::showSheet(QWidget *dialog, QWidget *parent)
{
    m_sheets.append(ShownSheet{dialog, parent});
    dialog->show();
    // The dialog can be deleted before the posted answer runs; the QPointer then turns null.
    QPointer<QWidget> guard = dialog;
    post([this, guard] {
        // A sheet that is gone or has already ended uses up no answer, which stays for the next
        // sheet.
        if (!guard || !Sheets::isSheet(guard))
            return;
        if (m_sheetScript.empty()) {
            fail(QStringLiteral("sheet %1 \"%2\": no answer scripted")
                     .arg(QString::fromLatin1(guard->metaObject()->className()), guard->windowTitle()));
            // Ended with 0 so that the code waiting for this sheet still gets its end.
            Sheets::endSheet(guard, 0);
            return;
        }
        SheetAnswer a = m_sheetScript.front();
        // The entry is copied and removed before work runs, because work may open another sheet
        // and wait for its answer.
        m_sheetScript.pop_front();
        switch (a.kind) {
        case SheetAnswer::Work:
            a.work(guard);
            break;
        case SheetAnswer::Code:
            Sheets::endSheet(guard, a.code);
            break;
        // The posted answer is finished although the dialog is still up, so waitForIdle() can
        // return with the sheet open.
        case SheetAnswer::Leave:
            break;
        }
    });
}

void TestDriver::hideSheet(QWidget *dialog)
{
    dialog->hide();
}

// ---- desktop

void TestDriver::beep()
{
    ++m_beeps;
}

bool TestDriver::openURL(const QString &url)
{
    // Only noted, with no browser started; true tells the caller that the opening succeeded.
    m_urls.append(url);
    return true;
}

bool TestDriver::openFile(const QString &path)
{
    m_files.append(path);
    return true;
}

bool TestDriver::revealFile(const QString &path)
{
    m_revealed.append(path);
    return true;
}

// ---- time

int TestDriver::fireDueTimers()
{
    return Timer::fireDueTimers();
}

int TestDriver::advanceClock(double seconds)
{
    return Timer::advanceClock(seconds);
}

QList<double> TestDriver::pendingTimers() const
{
    return Timer::pendingDelays();
}

bool TestDriver::waitForIdle(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The body runs before the time is checked, so even a timeout of 0 gives one pass. The limit
    // is checked between passes and does not interrupt a slow handler.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_pendingAsync == 0 && !WriteQueue::anyBusy()) {
            // Once more for what the last answers posted.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Checked again because the events just delivered may have begun another sheet or
            // started a file write; in that case the loop goes on.
            if (m_pendingAsync == 0 && !WriteQueue::anyBusy())
                return true;
        }
    } while (clock.elapsed() < timeoutMs);
    return false;
}

void TestDriver::processDeferredDeletes()
{
    // The null receiver covers all objects of this thread. It is a separate step because
    // processEvents(), which waitForIdle() uses, need not deliver deferred deletes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
