#pragma once

// Stands in for the user at every modal of the application. While a TestDriver
// exists it is the modal presenter, the log sink and the clock of Timer:
//
//   TestDriver driver;
//   driver.answerAlertButton("Don't Save", "Do you want to save");
//   driver.answerSavePanel(dir + "/copy.nv3");
//   driver.answerSheet([](QWidget *dialog) { ...click its widgets...; Sheets::endSheet(dialog, 1); });
//   ...act...
//   driver.waitForIdle();                     // sheets and alert sheets are answered asynchronously
//   QCOMPARE(driver.alerts().size(), 1);
//   QCOMPARE(driver.unexpected(), QStringList());
//
// Answers are taken in order, one queue per kind (alerts, panels, sheets, colours, fonts). An
// application-modal alert or panel is answered at once; sheets, alert sheets and
// panel sheets are answered from the event loop, so what happens between
// beginning a sheet and its end is observable. A modal that nothing scripted
// fails the running test (unless setFailOnUnexpected(false)), is listed in
// unexpected() and is answered with Cancel (an alert's "Cancel" button, else
// its last button), so nothing ever waits for a person.
//
// Timers do not fire by themselves while the driver exists: fireDueTimers() and
// advanceClock() fire them.

#include "ModalPresenter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

class TestDriver : public QObject, public ModalPresenter {
    Q_OBJECT
public:
    struct ShownAlert {
        QString message;
        QString informative;
        QStringList buttons;
        Alert::Style style = Alert::Style::Warning;
        bool sheet = false;
        bool showsSuppression = false;
        int answer = 0;
    };
    struct ShownPanel {
        SavePanel::Kind kind = SavePanel::Kind::Save;
        QString title, prompt, message, directory, name;
        QStringList allowedFileTypes;
        bool sheet = false;
        QStringList answer;  // empty: cancelled
    };
    struct ShownSheet {
        QPointer<QWidget> dialog;
        QPointer<QWidget> parent;
    };

    TestDriver();
    ~TestDriver() override;

    // ---- scripting
    // The next alert answers code; when messageContains is given, the alert's
    // message must contain it. suppress sets the suppression checkbox.
    void answerAlert(int code, const QString &messageContains = QString(), std::optional<bool> suppress = {});
    // The same, naming the button by its title.
    void answerAlertButton(const QString &buttonTitle, const QString &messageContains = QString(),
                           std::optional<bool> suppress = {});
    // The next panel (open or save) chooses these paths / this path, or is cancelled.
    void answerOpenPanel(const QStringList &paths);
    void answerSavePanel(const QString &path);
    void cancelPanel();
    // The next sheet is given to work, which works its widgets and ends it (or not).
    void answerSheet(std::function<void(QWidget *dialog)> work);
    // The next sheet ends with code.
    void answerSheetWithCode(int code);
    // The next sheet stays up for the test to work by hand.
    void leaveSheetOpen();
    // The next colour chooser chooses this colour, or is cancelled.
    void answerColorPanel(const QColor &color);
    void cancelColorPanel();
    // The next print dialog prints to this PDF file (the pages from and to, 1-based;
    // 0 for every page), or is cancelled.
    void answerPrintPanel(const QString &pdfPath, int fromPage = 0, int toPage = 0);
    void cancelPrintPanel();
    // The next page setup dialog is given to work, which sets the printer's page
    // layout as a person's choices would, and ends with OK; or it is cancelled.
    void answerPageLayoutPanel(std::function<void(QPrinter *printer)> work);
    void cancelPageLayoutPanel();
    // The next font chooser chooses this font, or is cancelled.
    void answerFontPanel(const QFont &font);
    void cancelFontPanel();
    // Scripted answers not used yet.
    int pendingAnswers() const;

    // ---- what was shown and done
    const QList<ShownAlert> &alerts() const { return m_alerts; }
    // The message of each alert shown, for comparisons that print what was seen.
    QStringList alertMessages() const;
    const QList<ShownPanel> &panels() const { return m_panels; }
    const QList<ShownSheet> &sheets() const { return m_sheets; }
    // The title of each colour chooser shown.
    const QStringList &colorPanels() const { return m_colorPanels; }
    // The document name of each print dialog's printer, and of each page setup dialog's.
    const QStringList &printPanels() const { return m_printPanels; }
    const QStringList &pageLayoutPanels() const { return m_pageLayoutPanels; }
    // The title of each font chooser shown.
    const QStringList &fontPanels() const { return m_fontPanels; }
    int beeps() const { return m_beeps; }
    const QStringList &openedURLs() const { return m_urls; }
    const QStringList &openedFiles() const { return m_files; }
    const QStringList &revealedFiles() const { return m_revealed; }
    const QStringList &logLines() const { return m_log; }      // Log::system
    const QStringList &traceLines() const { return m_traces; } // Log::trace
    const QStringList &unexpected() const { return m_unexpected; }
    void setFailOnUnexpected(bool fail) { m_failOnUnexpected = fail; }
    // Forgets what was recorded (not the script).
    void clearRecords();

    // ---- time and the event loop
    int fireDueTimers();
    int advanceClock(double seconds);
    QList<double> pendingTimers() const;
    // Runs the event loop until every asynchronous answer has been given, no
    // file is being written and the events they caused were delivered (at most
    // timeoutMs). False on timeout.
    bool waitForIdle(int timeoutMs = 5000);
    // Deletes the objects whose deleteLater is pending.
    void processDeferredDeletes();

    // ---- ModalPresenter
    int runAlert(Alert alert) override;
    void beginAlertSheet(Alert alert, QWidget *window, std::function<void(int)> done) override;
    int runPanel(SavePanel panel) override;
    void beginPanelSheet(SavePanel panel, QWidget *window, std::function<void(int)> done) override;
    void showSheet(QWidget *dialog, QWidget *parent) override;
    void hideSheet(QWidget *dialog) override;
    void beginColorPanel(const QColor &initial, const QString &title, QWidget *window,
                         std::function<void(std::optional<QColor>)> done) override;
    void beginPrintPanel(QPrinter *printer, QWidget *window, std::function<void(bool)> done) override;
    void beginPageLayoutPanel(QPrinter *printer, QWidget *window, std::function<void(bool)> done) override;
    void beginFontPanel(const QFont &initial, const QString &title, QWidget *window,
                        std::function<void(std::optional<QFont>)> done) override;
    void beep() override;
    bool openURL(const QString &url) override;
    bool openFile(const QString &path) override;
    bool revealFile(const QString &path) override;

private:
    struct AlertAnswer {
        int code = 0;
        QString button;
        QString match;
        std::optional<bool> suppress;
    };
    struct PanelAnswer {
        bool cancel = false;
        QStringList paths;
    };
    struct SheetAnswer {
        enum Kind { Work, Code, Leave } kind = Code;
        std::function<void(QWidget *)> work;
        int code = 0;
    };

    int answerFor(Alert &alert, bool sheet);
    int answerPanel(SavePanel &panel, bool sheet);
    void fail(const QString &what);
    void post(std::function<void()> f);

    std::deque<AlertAnswer> m_alertScript;
    std::deque<PanelAnswer> m_panelScript;
    std::deque<SheetAnswer> m_sheetScript;
    std::deque<std::optional<QColor>> m_colorScript;
    struct PrintAnswer {
        bool cancel = false;
        QString path;
        int fromPage = 0, toPage = 0;
        std::function<void(QPrinter *)> work;
    };
    std::deque<PrintAnswer> m_printScript, m_pageLayoutScript;
    QStringList m_printPanels, m_pageLayoutPanels;
    std::deque<std::optional<QFont>> m_fontScript;
    QList<ShownAlert> m_alerts;
    QList<ShownPanel> m_panels;
    QList<ShownSheet> m_sheets;
    QStringList m_colorPanels;
    QStringList m_fontPanels;
    int m_beeps = 0;
    QStringList m_urls, m_files, m_revealed, m_log, m_traces, m_unexpected;
    bool m_failOnUnexpected = true;
    int m_pendingAsync = 0;
};
