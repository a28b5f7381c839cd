/*
 * Shows one sheet at a time on each window and keeps the others waiting in order. presentSheet
 * queues a dialog and enqueue a start function; both then call startNext, which starts the front
 * entry unless it is already active. Sheets end through finishEntry, reached from endSheet, from
 * the dialog's finished signal or from the callback given to start; it calls the completion and
 * starts the next entry. The queues sit in one shared state keyed by top-level window, with null
 * for sheets that have none.
 */
#include "Sheets.h"

#include "NotificationCenter.h"

#include "ModalPresenter.h"
#include "WindowPlacement.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>

namespace {

struct Entry {
    // Callbacks carry this number and no pointer, so a late or second call for an ended sheet
    // finds no entry and does nothing.
    quint64 id = 0;
    QPointer<QWidget> dialog;  // null for alerts and panels
    // Tells the kind of entry even after the dialog was deleted, when its pointer is null as well.
    bool isDialog = false;
    bool active = false;
    std::function<void(int)> completion;
    std::function<void(std::function<void(int)>)> start;
    // The dialog's own parent, given back when the sheet ends.
    bool reparented = false;
    QPointer<QWidget> originalParent;
    Qt::WindowFlags originalFlags;
    QMetaObject::Connection finished;
};

struct Queue {
    QPointer<QWidget> window;
    QMetaObject::Connection deathWatch;
    std::deque<std::shared_ptr<Entry>> entries;
};

struct SheetState {
    quint64 nextId = 1;
    QHash<QWidget *, std::shared_ptr<Queue>> queues;  // key: the parent window (may be null)
};

SheetState &state()
{
    static SheetState s;
    return s;
}

void startNext(QWidget *window);

// Does nothing to the parent of a dialog that was not moved, so it can be called for waiting
// entries too. If the original parent is gone, the dialog is left without one.
void giveBack(Entry &e)
{
    QObject::disconnect(e.finished);
    if (e.reparented && e.dialog) {
        const bool visible = e.dialog->isVisible();
        e.dialog->setParent(e.originalParent, e.originalFlags);
        if (visible)
            e.dialog->hide();
    }
    e.reparented = false;
}

void windowDied(QWidget *window)
{
    auto &s = state();
    // The queue leaves the shared state first, so calls that arrive during the clean-up find no
    // entry. QWidget emits destroyed before it deletes its children, which leaves time to move the
    // dialogs out.
    auto q = s.queues.take(window);
    if (!q)
        return;
    // The dialogs outlive the window; their owners are not called back while it dies.
    for (const auto &e : q->entries) {
        if (e->isDialog && e->dialog && e->active)
            ModalPresenter::current()->hideSheet(e->dialog);
        giveBack(*e);
    }
}

std::shared_ptr<Queue> queueFor(QWidget *window)
{
    auto &s = state();
    auto q = s.queues.value(window);
    if (q)
        return q;
    q = std::make_shared<Queue>();
    q->window = window;
    // The null queue has no window to watch.
    if (window)
        q->deathWatch = QObject::connect(window, &QObject::destroyed, [window] { windowDied(window); });
    s.queues.insert(window, q);
    return q;
}

void dropQueueIfEmpty(QWidget *window)
{
    auto &s = state();
    auto q = s.queues.value(window);
    if (q && q->entries.empty()) {
        // Without this, a later queue for the same window would add a second watch to the old one.
        QObject::disconnect(q->deathWatch);
        s.queues.remove(window);
    }
}

// Finds the entry and its window.
std::shared_ptr<Entry> findEntry(quint64 id, QWidget **window)
{
    for (auto it = state().queues.begin(); it != state().queues.end(); ++it) {
        for (const auto &e : it.value()->entries) {
            if (e->id == id) {
                *window = it.key();
                return e;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<Entry> findDialog(QWidget *dialog, QWidget **window)
{
    for (auto it = state().queues.begin(); it != state().queues.end(); ++it) {
        for (const auto &e : it.value()->entries) {
            if (e->isDialog && e->dialog == dialog) {
                *window = it.key();
                return e;
            }
        }
    }
    return nullptr;
}

void finishEntry(quint64 id, int code)
{
    QWidget *window = nullptr;
    auto e = findEntry(id, &window);
    if (!e)
        return;
    // Holding the queue keeps it alive even if the window dies during the calls below.
    auto q = state().queues.value(window);
    // An entry may be ended while it still waits. It is then neither hidden nor announced, but its
    // completion is called.
    const bool wasActive = e->active;
    // Disconnected before hiding, so that a finished signal sent on the way cannot come back here.
    QObject::disconnect(e->finished);
    if (wasActive && e->isDialog && e->dialog)
        ModalPresenter::current()->hideSheet(e->dialog);
    giveBack(*e);
    e->active = false;
    // Removed before the completion runs, which may then present another sheet on the same window.
    for (auto it = q->entries.begin(); it != q->entries.end(); ++it) {
        if (*it == e) {
            q->entries.erase(it);
            break;
        }
    }
    QPointer<QWidget> guard = window;
    const bool hadWindow = window != nullptr;
    auto completion = std::move(e->completion);
    if (completion)
        completion(code);
    // The completion destroyed the window: its queue is gone and the raw pointer must not be used.
    // hadWindow keeps the null queue, whose guard is null from the start, from stopping here.
    if (hadWindow && !guard)
        return;
    if (wasActive && window)
        NotificationCenter::defaultCenter().post(QStringLiteral("NSWindowDidEndSheetNotification"), window);
    if (hadWindow && !guard)
        return;  // an observer closed the window
    startNext(window);
    dropQueueIfEmpty(window);
}

void startNext(QWidget *window)
{
    auto q = state().queues.value(window);
    if (!q || q->entries.empty())
        return;
    auto e = q->entries.front();
    if (e->active)
        return;
    // Set before anything is shown, because start may ask for further sheets, which must find this
    // one active and wait.
    e->active = true;
    if (!e->isDialog) {
        const quint64 id = e->id;
        // start may finish at once and remove the entry from the queue; the copies keep the
        // function alive while it runs.
        auto start = e->start;
        start([id](int code) { finishEntry(id, code); });
        return;
    }
    QWidget *dialog = e->dialog;
    // The dialog was deleted while it waited: its completion gets 0, and the next sheet has its
    // turn.
    if (!dialog) {
        finishEntry(e->id, 0);
        return;
    }
    if (window && dialog->parentWidget() != window) {
        e->reparented = true;
        e->originalParent = dialog->parentWidget();
        e->originalFlags = dialog->windowFlags();
        Qt::WindowFlags flags = dialog->windowFlags();
        // Without a window flag, setParent would embed the dialog in the window as a child widget.
        if (!(flags & Qt::Window))
            flags |= Qt::Dialog;
        dialog->setParent(window, flags);
    }
    // Modal on its window whoever shows it: the keyboard rule of modal windows applies (WindowKeys.h).
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    if (window) {
        // Over its window, as large as it asks for and whole on the screen (the
        // placement shrinks it, not Qt's two thirds of the screen). Qt centres a
        // dialog only the first time it is shown; a sheet shown again would open
        // where it was left.
        dialog->resize(dialog->sizeHint().expandedTo(dialog->minimumSizeHint()));
        const QRect over = window->geometry();
        // Centre on centre: a 400 by 200 dialog over an 800 by 600 window at (100, 100) is
        // proposed at (300, 300).
        WindowPlacement::placeWindow(dialog, QRect(over.center() - dialog->rect().center(), dialog->size()));
    }
    if (auto *qd = qobject_cast<QDialog *>(dialog)) {
        // A QDialog that closes itself (Escape, accept, reject) ends its sheet.
        const quint64 id = e->id;
        e->finished = QObject::connect(qd, &QDialog::finished, qd, [id](int result) { finishEntry(id, result); });
    }
    // Shown last, with the finished signal already connected, so a dialog that closes while being
    // shown still ends its sheet. A plain widget has no such signal and needs endSheet.
    ModalPresenter::current()->showSheet(dialog, window);
}

}  // namespace

bool Sheets::presentSheet(QWidget *parent, QWidget *dialog, std::function<void(int)> completion)
{
    // A dialog can stand in only one queue, and only once: the searches stop at the first match.
    if (!dialog || isSheet(dialog))
        return false;
    QWidget *window = parent ? parent->window() : nullptr;
    auto q = queueFor(window);
    auto e = std::make_shared<Entry>();
    e->id = state().nextId++;
    e->dialog = dialog;
    e->isDialog = true;
    e->completion = std::move(completion);
    q->entries.push_back(e);
    startNext(window);
    return true;
}

bool Sheets::endSheet(QWidget *dialog, int code)
{
    QWidget *window = nullptr;
    auto e = findDialog(dialog, &window);
    if (!e)
        return false;
    finishEntry(e->id, code);
    return true;
}

QWidget *Sheets::attachedSheet(QWidget *window)
{
    auto q = state().queues.value(window ? window->window() : nullptr);
    // An alert or panel at the front gives null here, while hasSheet answers true for it.
    if (!q || q->entries.empty() || !q->entries.front()->active || !q->entries.front()->isDialog)
        return nullptr;
    return q->entries.front()->dialog;
}

bool Sheets::hasSheet(QWidget *window)
{
    auto q = state().queues.value(window ? window->window() : nullptr);
    return q && !q->entries.empty() && q->entries.front()->active;
}

int Sheets::queuedCount(QWidget *window)
{
    auto q = state().queues.value(window ? window->window() : nullptr);
    if (!q)
        return 0;
    int n = 0;
    // Counts those still waiting: of three entries with the first on show, 2.
    for (const auto &e : q->entries)
        n += e->active ? 0 : 1;
    return n;
}

QList<QWidget *> Sheets::dialogsOfWindow(QWidget *window)
{
    QList<QWidget *> dialogs;
    if (auto q = state().queues.value(window ? window->window() : nullptr)) {
        for (const auto &e : q->entries) {
            if (e->isDialog && e->dialog)
                dialogs.append(e->dialog);
        }
    }
    return dialogs;
}

bool Sheets::isSheet(QWidget *dialog)
{
    QWidget *window = nullptr;
    // The null test matters: an entry whose dialog was deleted would match a null pointer.
    return dialog && findDialog(dialog, &window) != nullptr;
}

void Sheets::enqueue(QWidget *parent, std::function<void(std::function<void(int)>)> start, std::function<void(int)> completion)
{
    QWidget *window = parent ? parent->window() : nullptr;
    auto q = queueFor(window);
    auto e = std::make_shared<Entry>();
    e->id = state().nextId++;
    e->start = std::move(start);
    e->completion = std::move(completion);
    q->entries.push_back(e);
    // On a free window start runs here, before enqueue returns.
    startNext(window);
}
