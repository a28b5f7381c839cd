#pragma once

// What a document knows of the controller of one of its windows: whose it is,
// whether closing it closes the document, and the few things the document asks
// of it. WindowController (the window layer) is the one kind there is; this
// half lets documents live below the windows, free of widgets.

#include "Responder.h"

#include <QObject>
#include <QPointer>

class Document;
class QWidget;

class DocumentWindow : public QObject, public Responder {
    Q_OBJECT

public:
    explicit DocumentWindow(QObject *parent = nullptr) : QObject(parent) {}

    Document *document() const;
    // The document as a QObject (for code that does not know the Document class).
    QObject *documentObject() const { return m_document.data(); }
    // Called by the document when the controller is added to or removed from it.
    virtual void setDocument(Document *document);

    // Whether closing this window closes the document too.
    bool shouldCloseDocument() const { return m_shouldCloseDocument; }
    void setShouldCloseDocument(bool flag) { m_shouldCloseDocument = flag; }

    // What the document asks of the window: show it (Document::showWindows),
    // close it without a question (Document::close), and the window its sheets
    // go on: the window when it is loaded and shown, else nothing.
    virtual void showForDocument() = 0;
    virtual void closeForDocument() = 0;
    virtual QWidget *sheetWindow() = 0;
    // The document's file or name changed: a loaded window's title follows.
    virtual void documentDisplayNameChanged() = 0;

Q_SIGNALS:
    // Emitted by the window controller itself as its window closes.
    void windowWillClose(DocumentWindow *controller);

private:
    QPointer<QObject> m_document;  // a Document
    bool m_shouldCloseDocument = false;
};
