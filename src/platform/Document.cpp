/*
 * Runs a document's life around its file: saving, reverting, asking before it closes, and tracking
 * its windows and unsaved edits. A save becomes a request in the write queue; startSave takes the
 * contents and a token of the edit state when its turn comes, and finishSave uses that token to
 * clear just the edits that were written. Edits reach the edited state through the undo stack's
 * signals or updateChangeCount, and both also raise a generation number that lets a needless Save
 * be skipped. Alerts, panels and queued writes answer later through callbacks, which check first
 * whether the document still exists or has closed.
 */
#include "Document.h"

#include "Alert.h"
#include "DocumentController.h"
#include "FilePanel.h"
#include "Strings.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

namespace {

// Untitled documents open with their numbers, so a number is reused only once its document is gone.
QList<QPair<QPointer<Document>, int>> &untitledNumbers()
{
    // One list for the whole process. The QPointer turns null when its document is destroyed,
    // which is how nextUntitledNumber finds entries to drop.
    static QList<QPair<QPointer<Document>, int>> numbers;
    return numbers;
}

int nextUntitledNumber()
{
    auto &numbers = untitledNumbers();
    numbers.removeIf([](const QPair<QPointer<Document>, int> &p) { return p.first.isNull(); });
    // The lowest free number wins: with 1 and 3 taken the next document gets 2.
    int n = 1;
    while (std::any_of(numbers.begin(), numbers.end(), [n](const auto &p) { return p.second == n; }))
        ++n;
    return n;
}

}  // namespace

// One write asked for by saveToURL; the Saves that join it while it waits add their completions.
struct Document::SaveRequest {
    QString path;
    QString typeName;
    SaveOperation operation = SaveOperation::Save;
    // True for a Save to the document's current file. Such a request reads the path again when it
    // starts and may be skipped when nothing changed.
    bool ownFile = false;
    bool started = false;
    // Filled by startSave and read by finishSave, so it describes the edits as they stood before
    // the write.
    ChangeToken token;
    QList<std::function<void(bool)>> completions;

    void complete(bool saved) const
    {
        for (const auto &completion : completions)
            if (completion)
                completion(saved);
    }
};

Document::Document(QObject *parent) : QObject(parent), m_undoStack(new QUndoStack(this))
{
    // A push, undo or redo moves the index, so each raises the generation even when the stack ends
    // up clean again.
    connect(m_undoStack, &QUndoStack::indexChanged, this, [this] {
        ++m_changeGeneration;
        stackChanged();
    });
    // Marking the stack clean, or taking the mark away, moves no index, so it needs its own
    // signal.
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this] { stackChanged(); });

    const Validator validate = [this](ValidatedItem &item) { return validateMenuItem(item); };
    addAction(QStringLiteral("saveDocument:"), [this](QObject *sender) { saveDocument(sender); }, validate);
    addAction(QStringLiteral("saveDocumentAs:"), [this](QObject *sender) { saveDocumentAs(sender); }, validate);
    addAction(QStringLiteral("revertDocumentToSaved:"), [this](QObject *sender) { revertDocumentToSaved(sender); }, validate);
}

Document::~Document()
{
    for (const auto &wc : std::as_const(m_windowControllers)) {
        if (wc) {
            // Disconnected first, so that nothing the window emits from here on reaches a
            // half-destroyed document; clearing its document pointer keeps a window that outlives
            // this one from using it.
            disconnect(wc, nullptr, this, nullptr);
            if (wc->document() == this)
                wc->setDocument(nullptr);
        }
    }
}

// ---- the file

QString Document::fileURL() const
{
    return m_fileURL;
}

void Document::setFileURL(const QString &path)
{
    // Stored absolute and cleaned, so two spellings of one path compare equal here and cause no
    // second signal. An empty path makes the document untitled.
    const QString clean = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (clean == m_fileURL)
        return;
    m_fileURL = clean;
    Q_EMIT fileURLChanged(m_fileURL);
    for (const auto &wc : std::as_const(m_windowControllers)) {
        if (wc)
            wc->documentDisplayNameChanged();
    }
}

QString Document::fileType() const
{
    return m_fileType;
}

void Document::setFileType(const QString &typeName)
{
    m_fileType = typeName;
}

QString Document::displayName() const
{
    if (!m_fileURL.isEmpty()) {
        const QString name = QFileInfo(m_fileURL).fileName();
        const QString ext = DocumentController::pathExtension(name);
        // The extra 1 is the dot: "notes.txt" with the extension "txt" gives 9 - 3 - 1 = 5
        // characters, "notes".
        return ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
    }
    // Zero means not numbered yet. Once given, the number stays with the document, so its title
    // does not change when other untitled documents close.
    if (m_untitledNumber == 0) {
        m_untitledNumber = nextUntitledNumber();
        untitledNumbers().append({const_cast<Document *>(this), m_untitledNumber});
    }
    return m_untitledNumber == 1 ? localizedString(QStringLiteral("Untitled"))
                                 : Strings::stringWithFormat(localizedString(QStringLiteral("Untitled %ld")), m_untitledNumber);
}

// ---- for subclasses

bool Document::readFromURLOfTypeError(const QString &, const QString &, QString *)
{
    // With no reason set, callers fall back to their generic failure text.
    return false;
}

bool Document::writeToURLOfTypeError(const QString &, const QString &, QString *)
{
    return false;
}

WriteQueue::Work Document::prepareWriteToURLOfType(const QString &path, const QString &typeName, QString *)
{
    QString reason;
    const bool written = writeToURLOfTypeError(path, typeName, &reason);
    // A failed write is told by the work and not as a refusal, so didWriteToURLOfType still hears
    // of it. The outcome is captured by value because the work runs later, on another thread.
    return [written, reason](QString *error) {
        if (!written && error)
            *error = reason;
        return written;
    };
}

WriteQueue::Work Document::prepareCopyToURLOfType(const QString &path, const QString &typeName, QString *error)
{
    return prepareWriteToURLOfType(path, typeName, error);
}

void Document::didWriteToURLOfType(const QString &, const QString &, bool)
{
}

void Document::makeWindowControllers()
{
}

// ---- commands

void Document::saveDocument(QObject *)
{
    saveDocumentThen({});
}

void Document::saveDocumentThen(std::function<void(bool)> completion)
{
    if (m_fileURL.isEmpty())
        runModalSavePanelForSaveOperation(SaveOperation::Save, std::move(completion));
    else
        saveToURL(m_fileURL, m_fileType, SaveOperation::Save, std::move(completion));
}

void Document::saveDocumentAs(QObject *)
{
    runModalSavePanelForSaveOperation(SaveOperation::SaveAs);
}

void Document::revertDocumentToSaved(QObject *)
{
    if (m_fileURL.isEmpty())
        return;
    Alert alert;
    alert.setMessageText(Strings::stringWithFormat(
        localizedString(QStringLiteral("Do you want to revert to the most recently saved version of the document “%@”?")),
        displayName()));
    alert.setInformativeText(localizedString(QStringLiteral("Your current changes will be lost.")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Revert")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    QPointer<Document> self = this;
    // Time passes between the question and this call, both for the sheet and for the writes, so
    // the document is checked again before it is touched.
    auto revert = [self] {
        if (!self || self->m_closed)
            return;
        QString reason;
        // A revert the user stopped leaves the document as it was, and says nothing.
        if (self->revertToContentsOfURLOfTypeError(self->m_fileURL, self->m_fileType, &reason) || isReadStopped(reason))
            return;
        Alert failed;
        failed.setMessageText(Strings::stringWithFormat(
            localizedString(QStringLiteral("The document “%@” could not be reverted.")), self->displayName()));
        failed.setInformativeText(reason.isEmpty() ? localizedString(QStringLiteral("The file could not be read."))
                                                   : reason);
        if (QWidget *w = self->windowForSheet())
            failed.beginSheetModalForWindow(w, {});
        else
            failed.runModal();
    };
    auto answered = [self, revert](int code) {
        // What is read back is the last write, once it is on disk.
        if (self && !self->m_closed && code == Alert::FirstButtonReturn)
            self->whenWritesFinished(revert);
    };
    // A sheet answers later through the callback, while a modal alert blocks and returns its code;
    // both end in the same handler. Code placed after this would run before the answer to a sheet.
    if (QWidget *w = windowForSheet())
        alert.beginSheetModalForWindow(w, answered);
    else
        answered(alert.runModal());
}

bool Document::validateMenuItem(ValidatedItem &item)
{
    if (item.action() == QLatin1String("revertDocumentToSaved:"))
        return !m_fileURL.isEmpty() && isDocumentEdited();
    return true;
}

// ---- the save machinery

QString Document::couldNotOpenMessage(const QString &name)
{
    return Strings::stringWithFormat(localizedString(QStringLiteral("The document “%@” could not be opened.")), name);
}

const QString &Document::readStoppedReason()
{
    static const QString reason = QStringLiteral("The open was stopped.");
    return reason;
}

bool Document::isReadStopped(const QString &reason)
{
    // Compared by its end, so a reason that has other text in front of the marker still counts as
    // stopped. The marker is not localized, which keeps the comparison independent of the
    // language.
    return reason.endsWith(readStoppedReason());
}

QString Document::couldNotSaveMessage(const QString &name)
{
    return Strings::stringWithFormat(localizedString(QStringLiteral("The document “%@” could not be saved.")), name);
}

void Document::presentSaveFailure(const QString &name, const QString &reason, std::function<void()> done)
{
    Alert alert;
    alert.setMessageText(couldNotSaveMessage(name));
    alert.setInformativeText(reason.isEmpty() ? localizedString(QStringLiteral("The file could not be written.")) : reason);
    // The completion waits until the alert is dismissed, so a caller told of the failure does not
    // go on while the user is still reading it.
    auto finished = [done](int) {
        if (done)
            done();
    };
    if (QWidget *w = windowForSheet())
        alert.beginSheetModalForWindow(w, finished);
    else
        finished(alert.runModal());
}

bool Document::saveToURL(const QString &path, const QString &typeName, SaveOperation operation,
                         std::function<void(bool)> completion)
{
    if (path.isEmpty()) {
        // Nothing is queued, but the completion still runs with false once the alert is over. A
        // caller must not report the failure a second time because of the false return.
        presentSaveFailure(displayName(), QString(), [completion] {
            if (completion)
                completion(false);
        });
        return false;
    }
    // A plain string comparison: a path spelled differently from m_fileURL counts as another file,
    // so such a Save neither joins a waiting one nor gets skipped.
    const bool ownFile = operation == SaveOperation::Save && path == m_fileURL;
    if (ownFile && m_waitingSave && m_waitingSave->typeName == typeName) {
        // The waiting request has not taken its contents yet, so its write will also hold the
        // edits made up to now. One write then answers both callers.
        m_waitingSave->completions.append(std::move(completion));
        return true;
    }
    auto request = std::make_shared<SaveRequest>();
    request->path = path;
    request->typeName = typeName;
    request->operation = operation;
    request->ownFile = ownFile;
    request->completions.append(std::move(completion));
    // Set before the request is queued, so that startSave finds and clears it even if the queue
    // starts it at once.
    if (ownFile)
        m_waitingSave = request;
    // The queue's callbacks can run after the document is destroyed; a raw this would dangle
    // there.
    QPointer<Document> self = this;
    m_writes.enqueue(
        [self, request]() -> WriteQueue::Plan {
            if (!self)
                return WriteQueue::Plan::refusal();
            return self->startSave(*request);
        },
        [self, request](const WriteQueue::Result &result) {
            // A document that is gone has no one left to tell.
            if (self)
                self->finishSave(*request, result);
        });
    return true;
}

WriteQueue::Plan Document::startSave(SaveRequest &request)
{
    request.started = true;
    // From here on the contents are being taken, so a Save asked for later must queue a write of
    // its own instead of joining this one.
    if (m_waitingSave.get() == &request)
        m_waitingSave.reset();
    if (request.ownFile) {
        // An earlier write in the queue may have been a Save As that gave the document a new file;
        // this Save must follow it there and not write to the old path.
        request.path = m_fileURL;
        if (request.path.isEmpty())
            return WriteQueue::Plan::refusal();
        // After a write that held generation 7, a Save at generation 7 is skipped and one at 8
        // writes. The path must match too, so a document that has moved to another file is written
        // again.
        if (request.path == m_lastWritePath && m_lastWriteGeneration == m_changeGeneration)
            return WriteQueue::Plan::nothingToWrite();
    }
    // Taken before the contents: an edit made while they are being prepared then counts as unsaved
    // instead of being cleared with the rest.
    request.token = changeToken();
    QString reason;
    WriteQueue::Work work = prepareWriteToURLOfType(request.path, request.typeName, &reason);
    return WriteQueue::Plan::writeOrRefuse(std::move(work), reason);
}

void Document::finishSave(SaveRequest &request, const WriteQueue::Result &result)
{
    // Called for failed work too, and before the file and edited state change, so an override
    // still sees the old ones.
    if (result.worked)
        didWriteToURLOfType(request.path, request.typeName, result.ok);
    if (result.ok) {
        // A skipped Save is ok without having worked: it succeeds but leaves the state alone. A
        // SaveTo also stops here, since its file is not the document's.
        if (result.worked && request.operation != SaveOperation::SaveTo) {
            setFileType(request.typeName);
            setFileURL(request.path);
            clearChangesUpTo(request.token);
            // Read back from m_fileURL rather than from the request, because setFileURL cleans the
            // path and startSave compares against the cleaned one.
            m_lastWritePath = m_fileURL;
            // The token's generation, not the current one. If the write began at 7 and edits have
            // reached 9, storing 9 would make the next Save skip those two edits.
            m_lastWriteGeneration = request.token.generation;
        }
        request.complete(true);
        return;
    }
    // Copied so the completions stay alive until a sheet is dismissed, which can be after this
    // method has returned.
    const SaveRequest done = request;
    presentSaveFailure(displayName(), result.error, [done] { done.complete(false); });
}

void Document::writeCopyOfType(const QString &typeName, CopyTarget target,
                               std::function<void(const QString &, const QString &)> done)
{
    QPointer<Document> self = this;
    // Shared by both callbacks: the first fills in the path when the write's turn comes, the
    // second reports it.
    auto path = std::make_shared<QString>();
    m_writes.enqueue(
        [self, typeName, target, path]() -> WriteQueue::Plan {
            if (!self)
                return WriteQueue::Plan::refusal();
            QString reason;
            *path = target(&reason);
            if (path->isEmpty())
                return WriteQueue::Plan::refusal(reason);
            WriteQueue::Work work = self->prepareCopyToURLOfType(*path, typeName, &reason);
            return WriteQueue::Plan::writeOrRefuse(std::move(work), reason);
        },
        [self, typeName, path, done](const WriteQueue::Result &result) {
            if (self && result.worked)
                self->didWriteToURLOfType(*path, typeName, result.ok);
            // Unlike a save, a copy reports back even when the document is gone. The path is empty
            // unless the file was really written, so an empty path is the sign of failure.
            if (done)
                done(result.worked && result.ok ? *path : QString(), result.error);
        });
}

bool Document::hasWritesInProgress() const
{
    return m_writes.isBusy();
}

void Document::whenWritesFinished(std::function<void()> then)
{
    m_writes.whenIdle(this, std::move(then));
}

void Document::runModalSavePanelForSaveOperation(SaveOperation operation, std::function<void(bool)> completion)
{
    SavePanel panel;
    const QStringList extensions = DocumentController::fileExtensionsFromType(m_fileType);
    // Just the type's first extension is offered; mid gives an empty list when the type has none.
    panel.setAllowedFileTypes(extensions.mid(0, 1));
    panel.setCanCreateDirectories(true);
    panel.setDirectory(m_fileURL.isEmpty() ? QDir::homePath() : QFileInfo(m_fileURL).absolutePath());
    panel.setNameFieldStringValue(displayName());
    if (!prepareSavePanel(panel)) {
        if (completion)
            completion(false);
        return;
    }
    QPointer<Document> self = this;
    auto chosen = [self, panel, operation, completion](int result) {
        // Cancelling, an empty path and a document closed meanwhile all answer false, so a caller
        // waiting to close gets its answer in each case.
        if (!self || self->m_closed || result != SavePanel::OK || panel.path().isEmpty()) {
            if (completion)
                completion(false);
            return;
        }
        QString type = DocumentController::typeForContentsOfURL(panel.path());
        // A chosen name whose type is not recognised keeps the document's present type.
        if (type.isEmpty())
            type = self->m_fileType;
        // A Save turned into SaveAs is never an own-file request, so startSave keeps the chosen
        // path and writes even when nothing changed.
        self->saveToURL(panel.path(), type, operation == SaveOperation::Save ? SaveOperation::SaveAs : operation, completion);
    };
    if (QWidget *w = windowForSheet())
        panel.beginSheetModalForWindow(w, chosen);
    else
        chosen(panel.runModal());
}

bool Document::prepareSavePanel(SavePanel &)
{
    return true;
}

bool Document::revertToContentsOfURLOfTypeError(const QString &path, const QString &typeName, QString *error)
{
    // A failed read returns before the path, type, undo stack and change count are touched here.
    if (!readFromURLOfTypeError(path, typeName, error))
        return false;
    setFileType(typeName);
    setFileURL(path);
    // Emptying a dirty stack adds one to the change count through stackChanged, so the count has
    // to be cleared after this and not before.
    m_undoStack->clear();
    updateChangeCount(ChangeType::Cleared);
    return true;
}

// ---- closing

void Document::canClose(std::function<void(bool)> shouldClose)
{
    if (!isDocumentEdited()) {
        shouldClose(true);
        return;
    }
    Alert alert;
    alert.setMessageText(Strings::stringWithFormat(
        localizedString(QStringLiteral("Do you want to save the changes made to the document “%@”?")), displayName()));
    alert.setInformativeText(localizedString(QStringLiteral("Your changes will be lost if you don't save them.")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Save")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Don't Save")));
    QPointer<Document> self = this;
    auto answered = [self, shouldClose](int code) {
        if (!self || self->m_closed) {
            // Evaluates to true on this path: a document already gone or closed has nothing left
            // to ask about.
            shouldClose(!self || self->m_closed);
            return;
        }
        switch (code) {
        case Alert::FirstButtonReturn:
            self->saveForClosing(shouldClose);
            break;
        case Alert::ThirdButtonReturn:
            shouldClose(true);
            break;
        // Cancel and any other code keep the document open, so an unexpected answer loses no
        // changes.
        default:
            shouldClose(false);
            break;
        }
    };
    if (QWidget *w = windowForSheet())
        alert.beginSheetModalForWindow(w, answered);
    else
        answered(alert.runModal());
}

void Document::saveForClosing(std::function<void(bool)> done)
{
    // The save machinery itself, not the Save command: a subclass that turns the
    // command off still gets its changes written when the user asks for it here.
    if (m_fileURL.isEmpty())
        runModalSavePanelForSaveOperation(SaveOperation::SaveAs, done);
    else
        saveToURL(m_fileURL, m_fileType, SaveOperation::Save, done);
}

void Document::shouldCloseWindowController(DocumentWindow *controller, std::function<void(bool)> shouldClose)
{
    int open = 0;
    // Windows already destroyed leave null pointers in the list and are not counted. With two live
    // windows, closing one asks nothing unless that window closes the document.
    for (const auto &wc : std::as_const(m_windowControllers))
        open += wc ? 1 : 0;
    const bool last = open <= 1 || (controller && controller->shouldCloseDocument());
    if (!last || m_closed) {
        shouldClose(true);
        return;
    }
    canCloseWhenWritesFinish(std::move(shouldClose));
}

void Document::canCloseWhenWritesFinish(std::function<void(bool)> shouldClose)
{
    if (!m_writes.isBusy()) {
        canClose(std::move(shouldClose));
        return;
    }
    // The window stays until the writes are over and a failure has been told; a
    // second request meanwhile is only turned down.
    if (m_closeWaitsForWrites) {
        shouldClose(false);
        return;
    }
    m_closeWaitsForWrites = true;
    m_writes.whenIdle(this, [this, shouldClose] {
        // Lowered before asking again; otherwise, if another write had been queued meanwhile, the
        // repeated call would turn itself down. The repeat checks the queue afresh until it is
        // idle.
        m_closeWaitsForWrites = false;
        if (m_closed)
            shouldClose(true);
        else
            canCloseWhenWritesFinish(shouldClose);
    });
}

void Document::close()
{
    if (m_closed)
        return;
    // Set before the signal and before the windows close: a window closing below may report back
    // through windowControllerWillClose or call close again, and both return at once on this flag.
    m_closed = true;
    Q_EMIT documentWillClose(this);
    // A copy, because removeWindowController takes entries out of the member list during the loop.
    const auto controllers = m_windowControllers;
    for (const auto &wc : controllers) {
        if (!wc)
            continue;
        wc->closeForDocument();
        removeWindowController(wc);
    }
    m_windowControllers.clear();
    // A closed document's untitled number is free for the next new one.
    untitledNumbers().removeIf([this](const QPair<QPointer<Document>, int> &p) { return p.first.data() == this; });
    DocumentController::sharedDocumentController().removeDocument(this);
}

void Document::windowControllerWillClose(DocumentWindow *controller)
{
    if (m_closed)
        return;
    const bool closesDocument = controller && controller->shouldCloseDocument();
    // Removed before counting, so the loop below sees just the windows that remain. The controller
    // may be emitting its signal right now and is at most scheduled for deletion.
    removeWindowController(controller);
    bool any = false;
    for (const auto &wc : std::as_const(m_windowControllers))
        any = any || wc;
    if (!any || closesDocument)
        close();
}

// ---- edited state

QUndoStack *Document::undoManager() const
{
    return m_undoStack;
}

void Document::changeEditedState(std::function<void()> change)
{
    change();
    // A change can make the undo stack emit and so enter here again from inside. Comparing with
    // m_edited afterwards keeps the outer call from repeating a signal the inner one has already
    // sent.
    const bool edited = m_changeCount != 0 || m_stackDirty;
    if (edited == m_edited)
        return;
    m_edited = edited;
    Q_EMIT documentEditedChanged(edited);
}

void Document::stackChanged()
{
    changeEditedState([this] {
        const bool dirty = !m_undoStack->isClean();
        // Emptying the stack makes it clean but leaves the changes unsaved.
        if (m_undoStack->count() == 0 && m_stackDirty && !dirty)
            ++m_changeCount;
        m_stackDirty = dirty;
    });
}

Document::ChangeToken Document::changeToken() const
{
    return {m_changeCount, m_undoStack->index(), m_changeGeneration};
}

void Document::clearChangesUpTo(const ChangeToken &token)
{
    changeEditedState([this, token] {
        // Subtracted, not zeroed: with 3 changes when the write began and 5 now, 2 stay unsaved.
        // One undone since gives 2 - 3 = -1, which also counts as edited.
        m_changeCount -= token.changeCount;
        if (m_undoStack->index() == token.undoIndex) {
            m_undoStack->setClean();
            m_stackDirty = false;
        } else {
            // Moved on since the write started: no state of the stack is the one on disk.
            m_undoStack->resetClean();
            m_stackDirty = true;
        }
    });
}

void Document::updateChangeCount(ChangeType change)
{
    // Clearing alters no content. Done followed by Undone brings the count back to where it was
    // but raises the generation by two, so a Save after them still writes.
    if (change != ChangeType::Cleared)
        ++m_changeGeneration;
    changeEditedState([this, change] {
        switch (change) {
        case ChangeType::Done:
        case ChangeType::Redone:
            ++m_changeCount;
            break;
        case ChangeType::Undone:
            // May go below zero when a change already saved is undone; any value other than zero
            // means edited.
            --m_changeCount;
            break;
        case ChangeType::Cleared:
            m_changeCount = 0;
            m_undoStack->setClean();
            m_stackDirty = false;
            break;
        }
    });
}

bool Document::isDocumentEdited() const
{
    return m_edited;
}

// ---- windows

QList<DocumentWindow *> Document::documentWindows() const
{
    QList<DocumentWindow *> r;
    for (const auto &wc : m_windowControllers) {
        if (wc)
            r.append(wc);
    }
    return r;
}

void Document::addWindowController(DocumentWindow *controller)
{
    if (!controller || documentWindows().contains(controller))
        return;
    // Entries of destroyed windows are dropped here so the list does not grow with them.
    m_windowControllers.removeIf([](const QPointer<DocumentWindow> &p) { return p.isNull(); });
    m_windowControllers.append(controller);
    // Ownership is decided here: removeWindowController deletes a controller whose parent is this
    // document and leaves others to their owners.
    if (!controller->parent())
        controller->setParent(this);
    controller->setDocument(this);
    connect(controller, &DocumentWindow::windowWillClose, this,
            [this](DocumentWindow *wc) { windowControllerWillClose(wc); });
}

void Document::removeWindowController(DocumentWindow *controller)
{
    if (!controller)
        return;
    const qsizetype i = m_windowControllers.indexOf(controller);
    if (i < 0)
        return;
    m_windowControllers.removeAt(i);
    disconnect(controller, nullptr, this, nullptr);
    if (controller->document() == this)
        controller->setDocument(nullptr);
    // Deleted later and not at once, because this can run inside the controller's own
    // windowWillClose signal.
    if (controller->parent() == this)
        controller->deleteLater();
}

QWidget *Document::windowForSheet() const
{
    for (const auto &wc : m_windowControllers) {
        if (!wc)
            continue;
        // The first live controller decides, even when it returns null; later windows are not
        // tried, and callers then show their alert or panel modally.
        return wc->sheetWindow();
    }
    return nullptr;
}

void Document::showWindows()
{
    for (DocumentWindow *wc : documentWindows())
        wc->showForDocument();
}
