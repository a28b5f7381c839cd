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
// Window controllers: the first one is the main window. A controller without a
// QObject parent that is added becomes the document's and is deleted when it is
// removed or the document closes. When the last one closes, the document closes.

#include "Responder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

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
    // Writes through writeToURLOfTypeError. On success Save and SaveAs make path
    // the document's file and clear the change count (SaveTo changes neither).
    // On failure the save-failure alert is shown (as a sheet when the document
    // has a window) and the document keeps its file. completion(success) runs
    // once that is over: at once on success, after the alert on failure.
    virtual bool saveToURL(const QString &path, const QString &typeName, SaveOperation operation,
                           std::function<void(bool)> completion = {});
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
    // For window controllers whose window is asked to close: the document's
    // question when that window is the document's last one (or closes the
    // document), else true at once.
    void shouldCloseWindowController(WindowController *controller, std::function<void(bool)> shouldClose);
    // Closes every window and leaves the document controller (no question).
    // A second call does nothing.
    virtual void close();
    bool isClosed() const { return m_closed; }

    // ---- edited state
    QUndoStack *undoManager() const;
    void updateChangeCount(ChangeType change);
    bool isDocumentEdited() const;

    // ---- windows
    QList<WindowController *> windowControllers() const;
    void addWindowController(WindowController *controller);
    void removeWindowController(WindowController *controller);
    // The first window controller's window when it is shown, else nothing.
    QWidget *windowForSheet() const;
    void showWindows();

    // The generic failure messages.
    static QString couldNotOpenMessage(const QString &name);
    static QString couldNotSaveMessage(const QString &name);

Q_SIGNALS:
    void documentEditedChanged(bool edited);
    void fileURLChanged(const QString &path);
    void documentWillClose(Document *document);

protected:
    // The failure alert for a save, then done().
    void presentSaveFailure(const QString &name, const QString &reason, std::function<void()> done);

private:
    void changeEditedState(std::function<void()> change);
    void stackChanged();
    void windowControllerWillClose(WindowController *controller);
    void saveForClosing(std::function<void(bool)> done);

    QString m_fileURL;
    QString m_fileType;
    QUndoStack *m_undoStack = nullptr;
    int m_changeCount = 0;
    bool m_stackDirty = false;
    bool m_edited = false;
    bool m_closed = false;
    QList<QPointer<WindowController>> m_windowControllers;
    mutable int m_untitledNumber = 0;
};
