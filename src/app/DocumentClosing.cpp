/*
 * Closes a list of documents one at a time through a short-lived object that polls with a timer.
 * closeNext takes the next document and asks it to close; check then watches it and either moves
 * on through closeNext or ends the run through finish. The two call each other directly, so
 * documents that close at once need no timer tick. The flags and the quiet counter belong to the
 * current document and are reset for each one.
 */
#include "DocumentClosing.h"

#include "platform/Document.h"
#include "platform/widgets/Sheets.h"
#include "platform/widgets/WindowController.h"
#include "platform/widgets/WindowTracker.h"

#include <QTimer>
#include <QWidget>

namespace {

// Polls while an answer may still come: a sheet is up, or a window asked to
// close again on the next turn of the event loop.
constexpr int kWatchIntervalMs = 10;
// The fourth quiet check in a row gives up. closeNext makes the first one itself, so for the first
// document that is the third tick, after about 30 ms.
constexpr int kQuietChecksBeforeRefusal = 3;

}  // namespace

// done must not be empty, because check takes an empty one as the sign that the run is over.
void DocumentClosing::closeInTurn(const QList<Document *> &documents, QObject *context, Completion done)
{
    auto *run = new DocumentClosing(documents, context, std::move(done));
    run->closeNext();
}

DocumentClosing::DocumentClosing(const QList<Document *> &documents, QObject *context, Completion done)
    : QObject(context), m_done(std::move(done))
{
    for (Document *d : documents)
        m_remaining.append(d);
    m_watch = new QTimer(this);
    m_watch->setInterval(kWatchIntervalMs);
    connect(m_watch, &QTimer::timeout, this, &DocumentClosing::check);
}

void DocumentClosing::closeNext()
{
    // Documents deleted or closed in the meantime, perhaps by an earlier one's closing, count as
    // closed. An empty list therefore ends in success at once.
    while (!m_remaining.isEmpty() && (!m_remaining.first() || m_remaining.first()->isClosed()))
        m_remaining.removeFirst();
    if (m_remaining.isEmpty()) {
        finish(true);
        return;
    }
    m_current = m_remaining.takeFirst();
    m_window = nullptr;
    m_controller = nullptr;
    m_quietChecks = 0;
    m_refused = false;
    m_waitingForSheet = false;

    WindowController *controller = nullptr;
    const auto controllers = m_current->windowControllers();
    for (WindowController *wc : controllers) {
        if (wc->windowIfLoaded()) {
            controller = wc;
            break;
        }
    }
    if (controller) {
        m_controller = controller;
        m_window = controller->windowIfLoaded();
        if (Sheets::hasSheet(m_window)) {
            m_waitingForSheet = true;
            WindowTracker::shared().makeKeyAndOrderFront(m_window);
            if (QWidget *sheet = Sheets::attachedSheet(m_window)) {
                sheet->raise();
                sheet->activateWindow();
            }
        } else {
            controller->performClose();
        }
    } else {
        // No window to close: the document's own question decides.
        QPointer<DocumentClosing> self(this);
        QPointer<Document> document = m_current;
        // The answer may come after the run has gone; the document is still closed then, and only
        // the flag is skipped.
        document->canCloseWhenWritesFinish([self, document](bool shouldClose) {
            if (shouldClose && document)
                document->close();
            if (self)
                self->m_refused = !shouldClose;
        });
    }
    // Started before check, which may end the run and stop the timer; started afterwards, it would
    // tick on for a finished run.
    if (!m_watch->isActive())
        m_watch->start();
    check();
}

void DocumentClosing::check()
{
    // A finished object lives on until the event loop deletes it, so late calls must do nothing.
    if (!m_done)
        return;
    if (!m_current || m_current->isClosed()) {
        closeNext();
        return;
    }
    if (m_refused) {
        finish(false);
        return;
    }
    // A close waits for the document's writes (and their failure alerts) too.
    if ((m_window && Sheets::hasSheet(m_window)) || m_current->hasWritesInProgress()) {
        m_quietChecks = 0;
        return;
    }
    // The user's sheet has ended and only now is the window asked to close, with a fresh count for
    // its answer.
    if (m_waitingForSheet) {
        m_waitingForSheet = false;
        m_quietChecks = 0;
        if (m_controller)
            m_controller->performClose();
        return;
    }
    if (++m_quietChecks > kQuietChecksBeforeRefusal)
        finish(false);
}

void DocumentClosing::finish(bool allClosed)
{
    m_watch->stop();
    // Taken out first, so that done can delete context, and this object with it, without harm: no
    // member is touched after the call.
    Completion done = std::move(m_done);
    m_done = nullptr;
    deleteLater();
    if (done)
        done(allClosed);
}
