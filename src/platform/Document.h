#pragma once

// A document: one file, its type, its edited state and its windows.
//
// Subclasses read and write the file (readFromURLOfTypeError /
// writeToURLOfTypeError) and make their windows (makeWindowControllers); this
// class runs the commands around them: Save, Save As with its panel, Revert,
// and the question before an edited document closes. "URL" arguments are local
// file paths.
//
// The edited state is a change count: updateChangeCount(Done/Undone/Redone)
// moves it, Cleared (a save or a revert) sets it to zero; the document is
// edited while it is not zero or while its undo stack is away from its clean
// state. Clearing the undo stack does not make an edited document clean.
//
// Writes run off the main thread (see WriteQueue), one after another: a write
// holds what the document held when it started, and what changes while it runs
// stays to be saved. A document's last window waits for its writes before it
// closes, and a closed document lives on until they are over.
//
// Window controllers: the first one is the main window. A controller without a
// QObject parent that is added becomes the document's and is deleted when it is
// removed or the document closes. When the last one closes, the document closes.

#include "DocumentWindow.h"
#include "Responder.h"
#include "WriteQueue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QUndoStack;
class QWidget;
class SavePanel;
class WindowController;

class Document : public QObject, public Responder {
    Q_OBJECT
public:
    enum class ChangeType { Done, Undone, Redone, Cleared };
    enum class SaveOperation { Save, SaveAs, SaveTo };

    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    // ---- the file
    QString fileURL() const;  // a local path; empty while untitled
    virtual void setFileURL(const QString &path);
    QString fileType() const;
    void setFileType(const QString &typeName);
    // The file name without its extension; "Untitled", "Untitled 2", ... for a
    // document without a file (numbered when first asked).
    virtual QString displayName() const;

    // ---- reading, writing and windows: for subclasses
    // error: a reason for the user, or left empty for the generic text.
    virtual bool readFromURLOfTypeError(const QString &path, const QString &typeName, QString *error);
    virtual bool writeToURLOfTypeError(const QString &path, const QString &typeName, QString *error);
    // The write of a save, in two halves: this one runs on the main thread when
    // the write's turn comes and takes what the file will hold; the work it
    // answers runs on a worker thread. No work (and maybe a reason in *error)
    // when the write is refused. By default the whole write happens here, through
    // writeToURLOfTypeError, and the work only tells how it went.
    virtual WriteQueue::Work prepareWriteToURLOfType(const QString &path, const QString &typeName, QString *error);
    // The same for a copy (writeCopyOfType), which must leave the document
    // as it was; by default prepareWriteToURLOfType.
    virtual WriteQueue::Work prepareCopyToURLOfType(const QString &path, const QString &typeName, QString *error);
    // Runs on the main thread once the work of a write that was not refused is
    // over, whether it wrote the file or not.
    virtual void didWriteToURLOfType(const QString &path, const QString &typeName, bool written);
    virtual void makeWindowControllers();

    // ---- commands ("saveDocument:", "saveDocumentAs:", "revertDocumentToSaved:")
    // Saves to the document's file; an untitled document asks for one first.
    virtual void saveDocument(QObject *sender);
    // Asks for a new file (the save panel, prepared by prepareSavePanel) and saves there.
    virtual void saveDocumentAs(QObject *sender);
    // Asks whether to throw the changes away, then reads the file again.
    virtual void revertDocumentToSaved(QObject *sender);
    // Enables the document's menu items; by default Revert only for an edited document with a file.
    virtual bool validateMenuItem(ValidatedItem &item);

    // ---- the save machinery
    // Queues a write through prepareWriteToURLOfType behind the document's other
    // writes. A Save writes to the document's file as it is when the write
    // starts, and is not made when nothing changed since the start of the last
    // write that succeeded there (a Save asked for while another waits joins it).
    // On success Save and SaveAs make path the document's file and clear the
    // changes the write holds (SaveTo changes neither). On failure the
    // save-failure alert is shown (as a sheet when the document has a window)
    // and the document keeps its file and its changes. completion(success) runs
    // on the main thread once that is over. Answers whether the write was queued.
    virtual bool saveToURL(const QString &path, const QString &typeName, SaveOperation operation,
                           std::function<void(bool)> completion = {});
    // A write of the document as a copy, behind its other writes: the document's
    // file and edited state stay as they are and nothing is shown. target names
    // the file when the write's turn comes (nothing, and why in *error: no
    // write), so it may look at what the writes before it left. done(the path
    // written or nothing, why not) runs on the main thread.
    using CopyTarget = std::function<QString(QString *error)>;
    void writeCopyOfType(const QString &typeName, CopyTarget target,
                         std::function<void(const QString &written, const QString &error)> done);
    // A write of the document waits or runs.
    bool hasWritesInProgress() const;
    // Runs then once no write of the document waits or runs (at once when none does).
    void whenWritesFinished(std::function<void()> then);
    // The save panel for op, then saveToURL with the chosen path; completion(saved).
    // Cancelling the panel changes nothing.
    void runModalSavePanelForSaveOperation(SaveOperation operation, std::function<void(bool)> completion = {});
    // Called with the panel before it shows; false stops the save.
    virtual bool prepareSavePanel(SavePanel &panel);
    // Reads the file again through readFromURLOfTypeError; on success the undo
    // stack is emptied and the change count cleared.
    virtual bool revertToContentsOfURLOfTypeError(const QString &path, const QString &typeName, QString *error);

    // ---- closing
    // Answers whether the document may close. An edited document asks
    // "Save" / "Cancel" / "Don't Save" (as a sheet on its window); Save writes
    // through saveToURL (an untitled document gets the save panel) and answers
    // true only when the write succeeded.
    virtual void canClose(std::function<void(bool)> shouldClose);
    // canClose once the document's writes are over (and any failure of theirs
    // has been told): what closing a document asks.
    void canCloseWhenWritesFinish(std::function<void(bool)> shouldClose);
    // For window controllers whose window is asked to close: the document's
    // question (after its writes, canCloseWhenWritesFinish) when that window is
    // the document's last one (or closes the document), else true at once.
    void shouldCloseWindowController(DocumentWindow *controller, std::function<void(bool)> shouldClose);
    // Closes every window and leaves the document controller (no question).
    // A second call does nothing.
    virtual void close();
    bool isClosed() const { return m_closed; }

    // ---- edited state
    QUndoStack *undoManager() const;
    void updateChangeCount(ChangeType change);
    bool isDocumentEdited() const;

    // ---- windows
    QList<DocumentWindow *> documentWindows() const;
    // The same as the window layer's controllers; defined there (WindowController.cpp),
    // so only code that links the windows calls it.
    QList<WindowController *> windowControllers() const;
    void addWindowController(DocumentWindow *controller);
    void removeWindowController(DocumentWindow *controller);
    // The first window controller's window when it is shown, else nothing.
    QWidget *windowForSheet() const;
    void showWindows();

    // The generic failure messages.
    static QString couldNotOpenMessage(const QString &name);
    static QString couldNotSaveMessage(const QString &name);
    // The reason a read gives when the user stopped it: such an open is no
    // failure and shows no alert (a log line may still name it).
    static const QString &readStoppedReason();
    static bool isReadStopped(const QString &reason);

Q_SIGNALS:
    void documentEditedChanged(bool edited);
    void fileURLChanged(const QString &path);
    void documentWillClose(Document *document);

protected:
    // The failure alert for a save, then done().
    void presentSaveFailure(const QString &name, const QString &reason, std::function<void()> done);
    // The document's writes, for writes of a subclass's own.
    WriteQueue &writeQueue() { return m_writes; }
    // The Save command's write, completion(saved) as for saveToURL; an untitled
    // document gets the save panel.
    void saveDocumentThen(std::function<void(bool)> completion);

private:
    struct SaveRequest;
    // Where the edits stood when a write started.
    struct ChangeToken {
        int changeCount = 0;
        int undoIndex = 0;
        quint64 generation = 0;
    };
    ChangeToken changeToken() const;
    // Clears what a successful write holds; the changes made since it started stay.
    void clearChangesUpTo(const ChangeToken &token);
    WriteQueue::Plan startSave(SaveRequest &request);
    void finishSave(SaveRequest &request, const WriteQueue::Result &result);

    void changeEditedState(std::function<void()> change);
    void stackChanged();
    void windowControllerWillClose(DocumentWindow *controller);
    void saveForClosing(std::function<void(bool)> done);

    QString m_fileURL;
    QString m_fileType;
    QUndoStack *m_undoStack = nullptr;
    int m_changeCount = 0;
    bool m_stackDirty = false;
    bool m_edited = false;
    bool m_closed = false;
    bool m_closeWaitsForWrites = false;
    // Counts every edit, undo and redo; never goes back.
    quint64 m_changeGeneration = 0;
    // The last write to the document's own file that succeeded: where, and the edits it held.
    QString m_lastWritePath;
    quint64 m_lastWriteGeneration = 0;
    std::shared_ptr<SaveRequest> m_waitingSave;
    WriteQueue m_writes;
    QList<QPointer<DocumentWindow>> m_windowControllers;
    mutable int m_untitledNumber = 0;
};
