#pragma once

// Window-modal dialogs ("sheets") on a parent window: at most one per window;
// a sheet begun while another is up on the same window waits until the first
// ends. Alert and panel sheets share the same queue.
//
// The layer never deletes a dialog: when the sheet ends the dialog is hidden and
// given back its own parent, so pooled sheet controllers can show it again. A
// QDialog that finishes by itself (Escape, its close button, accept/reject)
// ends its sheet with the QDialog's result code.

#include <QList>

#include <functional>

class QWidget;

class Sheets {
public:
    // Shows dialog window-modal on parent's window (or queues it); completion gets
    // the code given to endSheet. A dialog already up or queued is refused (false).
    static bool presentSheet(QWidget *parent, QWidget *dialog, std::function<void(int)> completion = {});
    // Ends the sheet: hides the dialog, calls its completion, then starts the next
    // sheet queued on that window. A queued dialog is taken out of the queue (its
    // completion gets the code). False when the dialog is not a sheet.
    static bool endSheet(QWidget *dialog, int code);

    // The dialog shown on the window of widget (nothing when none or an alert/panel is up).
    static QWidget *attachedSheet(QWidget *window);
    // True while any sheet (dialog, alert or panel) is up on the window of widget.
    static bool hasSheet(QWidget *window);
    static int queuedCount(QWidget *window);
    // The dialogs up or waiting on the window of widget, the one up first.
    static QList<QWidget *> dialogsOfWindow(QWidget *window);
    static bool isSheet(QWidget *dialog);  // up or queued

    // For the modal layer: a sheet whose showing is done by start(finish); it ends
    // when finish(code) is called, then completion(code) runs and the next queued
    // sheet starts. Used for alerts and panels.
    static void enqueue(QWidget *parent, std::function<void(std::function<void(int)> finish)> start,
                        std::function<void(int)> completion);
};
