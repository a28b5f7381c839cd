/*
 * Shows a job's message and progress from its start to its end. Both start methods set up the bar
 * and then call begin(), which shows the dialog only if it is not up yet, so a second start merely
 * changes what is displayed. m_up ties the calls together: it is set as the dialog appears, and
 * cleared by end() or when the sheet is dismissed.
 */
#include "EditorProgressSheet.h"

#include "Sheets.h"

#include "Strings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

EditorProgressSheet::EditorProgressSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("progressPanel"));
    auto *layout = new QVBoxLayout(this);
    m_progressMessage = new QLabel(this);
    m_progressMessage->setObjectName(QStringLiteral("progressMessage"));
    m_progressMessage->setMinimumWidth(320);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressMessage);
    layout->addWidget(m_progressBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancelButton = new QPushButton(localizedString(QStringLiteral("Cancel")), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->hide();
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    connect(m_cancelButton, &QPushButton::clicked, this, &EditorProgressSheet::reject);
}

void EditorProgressSheet::setCancelAction(std::function<void()> cancel)
{
    m_cancel = std::move(cancel);
    m_cancelButton->setVisible(bool(m_cancel));
}

// Does not call the base class, so the dialog stays open unless the cancel action ends it.
void EditorProgressSheet::reject()
{
    if (!m_up || !m_cancel)
        return;
    // The action may end the sheet, which forgets it.
    const std::function<void()> cancel = m_cancel;
    cancel();
}

// With neither a parent window nor permission to stand alone, nothing appears and m_up stays
// false.
void EditorProgressSheet::begin()
{
    if (!m_up && !m_parentWindow && m_shownAlone) {
        m_up = true;
        setWindowModality(Qt::ApplicationModal);
        show();
        return;
    }
    if (m_up || !m_parentWindow)
        return;
    m_up = true;
    // The callback may come after the dialog has been deleted.
    QPointer<EditorProgressSheet> self(this);
    // Closing the sheet does nothing more.
    Sheets::presentSheet(m_parentWindow, this, [self](int) {
        if (self)
            self->m_up = false;
    });
}

void EditorProgressSheet::startIndeterminate(const QString &message)
{
    setMessage(message);
    if (m_progressBar)
        m_progressBar->setRange(0, 0);
    begin();
}

void EditorProgressSheet::setMessage(const QString &message)
{
    if (m_progressMessage)
        m_progressMessage->setText(message);
}

void EditorProgressSheet::redisplayNow()
{
    repaint();
    if (m_parentWindow)
        m_parentWindow->repaint();
    // Clicks and keys wait in the queue, so the user cannot start something else in the middle of
    // the job; other events are still delivered.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void EditorProgressSheet::startDeterminate(const QString &message)
{
    m_totalIncrements = 0.0;
    setMessage(message);
    if (m_progressBar) {
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(0);
    }
    begin();
}

void EditorProgressSheet::increment(const QString &message, quint64 fileCount)
{
    // A count of 0 would divide by zero; such a step advances nothing.
    if (fileCount > 0) {
        // The sum is kept unrounded: three files show 33, 67 and 100, where adding rounded steps
        // would stop at 99.
        m_totalIncrements += 100.0 / double(fileCount);
        if (m_progressBar)
            m_progressBar->setValue(qBound(0, qRound(m_totalIncrements), 100));
    }
    setMessage(message);
}

void EditorProgressSheet::end()
{
    // Done before the test, so an action given to a sheet that never appeared is dropped too.
    setCancelAction({});
    if (!m_up)
        return;
    Sheets::endSheet(this, 0);
    // The stand-alone window has no callback to clear the flag, so it is cleared here.
    m_up = false;
    hide();
}
