#pragma once

// Closes documents one after another, each as the close button of its main
// window would (with the window's own closing steps and the document's save
// question), and tells at the end whether every one of them closed. The run
// stops at the first document that stays open: its save question was
// cancelled, its save failed, or its window refused to close.
//
// A window's close may be answered later (a save question as a sheet, a
// window that closes another one first and is asked again), so each document
// is watched until it has closed or nothing is pending on its window any more.
//
// A window that shows a sheet of the user's own when its turn comes is brought
// to the front and asked once the sheet has ended (and any sheet that follows
// it), so its save question comes after what the user was doing, never instead.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class Document;
class QTimer;
class QWidget;
class WindowController;

class DocumentClosing : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(bool allClosed)>;

    // Starts closing; done runs once, later or before this returns. The run
    // belongs to context and ends with it.
    static void closeInTurn(const QList<Document *> &documents, QObject *context, Completion done);

private:
    DocumentClosing(const QList<Document *> &documents, QObject *context, Completion done);
    void closeNext();
    void check();
    void finish(bool allClosed);

    QList<QPointer<Document>> m_remaining;
    QPointer<Document> m_current;
    QPointer<QWidget> m_window;
    QPointer<WindowController> m_controller;
    Completion m_done;
    QTimer *m_watch = nullptr;
    int m_quietChecks = 0;
    bool m_refused = false;
    bool m_waitingForSheet = false;
};
