#pragma once

// The editor window's progress sheet: a message and a bar, shown as a sheet on
// the window while a long job runs. Indeterminate, or determinate from 0 to 100
// in steps of 100 / file count. A job that can be stopped gives the sheet a
// Cancel button while it may be. Work that has no window yet (an open) shows it
// as a window of its own, modal to the application.

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <functional>

class EditorProgressSheet : public QDialog {
    Q_OBJECT
public:
    explicit EditorProgressSheet(QWidget *parent = nullptr);

    QProgressBar *progressBar() const { return m_progressBar; }
    void setProgressBar(QProgressBar *bar) { m_progressBar = bar; }
    QLabel *progressMessage() const { return m_progressMessage; }
    void setProgressMessage(QLabel *message) { m_progressMessage = message; }

    // The window the sheet hangs on.
    void setParentWindow(QWidget *window) { m_parentWindow = window; }
    // Shown as a window of its own when started, without a window to hang on.
    void setShownAlone(bool alone) { m_shownAlone = alone; }

    void startIndeterminate(const QString &message);
    void setMessage(const QString &message);
    // Draws the sheet and its window at once, for callers that keep the main thread busy.
    void redisplayNow();
    void startDeterminate(const QString &message);
    // One step of 100 / fileCount; a count of 0 adds nothing.
    void increment(const QString &message, quint64 fileCount);
    double totalIncrements() const { return m_totalIncrements; }
    // Ends the sheet; nothing when none is up.
    void end();
    bool isUp() const { return m_up; }
    // What Cancel does (it should end the sheet), shown as a button until the
    // sheet ends or another (or none) is given.
    void setCancelAction(std::function<void()> cancel);
    QPushButton *cancelButton() const { return m_cancelButton; }

protected:
    // Escape and the close box do what Cancel does; nothing while the job
    // cannot be stopped (only the job ends the sheet).
    void reject() override;

private:
    void begin();

    // Its own, or ones a job put in their place; they clear when they go.
    QPointer<QLabel> m_progressMessage;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QWidget> m_parentWindow;
    QPushButton *m_cancelButton = nullptr;
    std::function<void()> m_cancel;
    double m_totalIncrements = 0.0;
    bool m_up = false;
    bool m_shownAlone = false;
};
