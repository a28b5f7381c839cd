#pragma once

#include "DocumentWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QWidget>
class Document;

// Owns one top-level window and ties it to its document. The window widget is
// built on demand (loadWindow), the controller takes part in the responder
// chain between the window and the document.
class WindowController : public DocumentWindow {
    Q_OBJECT

public:
    explicit WindowController(QObject *parent = nullptr);
    // Takes an existing window (the controller owns it from now on).
    explicit WindowController(QWidget *window, QObject *parent = nullptr);
    ~WindowController() override;

    // The window, loaded on first use.
    QWidget *window();
    // Sets (and owns) the window; the previous one is deleted.
    void setWindow(QWidget *window);
    bool isWindowLoaded() const;
    // The window when it is loaded, without loading it.
    QWidget *windowIfLoaded() const { return m_window.data(); }

    // Keeps the title and the edited mark with the document's.
    void setDocument(Document *document) override;
    void showForDocument() override { showWindow(); }
    void closeForDocument() override { close(); }
    QWidget *sheetWindow() override;
    void documentDisplayNameChanged() override
    {
        if (isWindowLoaded())
            synchronizeWindowTitleWithDocumentName();
    }

    // Loads the window if needed, restores its frame, shows it and makes it key.
    void showWindow();
    // Closes the window (no question asked): ends its sheets with Cancel, emits
    // windowWillClose and hides it. The window stays loaded for a later showWindow.
    void close();
    // What the window's close button does: asks windowShouldClose, then the document
    // (its save question when this is its last window), then closes.
    void performClose();

    // The window frame is saved under this name in the user defaults
    // ("NSWindow Frame <name>") whenever it moves or resizes, and restored on load.
    QString windowFrameAutosaveName() const { return m_frameAutosaveName; }
    void setWindowFrameAutosaveName(const QString &name);

    // The title shown for the document's display name; subclasses add to it.
    virtual QString windowTitleForDocumentDisplayName(const QString &displayName) const;
    // Sets the window title from the document's display name.
    void synchronizeWindowTitleWithDocumentName();
    // A window's title as its title bar shows it, without the edited mark's place.
    static QString displayedTitle(const QWidget *window);

    // The controller of a window (or of the window a widget is in), or null.
    static WindowController *controllerForWidget(const QWidget *widget);

    // Whether an item whose action passes through this window on its way to the
    // responder that performs it (a widget of the window, the window, this
    // controller, its document, or the application beyond) may be enabled. Asked
    // before the performer's own validation; every item enabled by default.
    virtual bool allowsAction(ValidatedItem &item);

protected:
    // Builds the window; the default builds nothing (setWindow must be used).
    virtual void loadWindow();
    // Called once the window exists.
    virtual void windowDidLoad();
    // Called after a sheet of the window ended, when the sheet layer posts
    // "NSWindowDidEndSheetNotification" with the window as object.
    virtual void windowDidEndSheet() {}
    // Called before the window closes; return false to keep it open.
    virtual bool windowShouldClose();
    // Sheets keep their position with the parent: only the saved size is restored.
    void setFrameAutosaveRestoresSizeOnly(bool sizeOnly) { m_frameSizeOnly = sizeOnly; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attachWindow(QWidget *window);
    void detachWindow();
    void endSheetsOfWindow();
    void saveFrame();
    void restoreFrame();

    QPointer<QWidget> m_window;
    QString m_frameAutosaveName;
    bool m_frameSizeOnly = false;
    bool m_loading = false;
    bool m_closing = false;
};
