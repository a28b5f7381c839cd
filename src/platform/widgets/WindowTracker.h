#pragma once

// The key window (receives keys), the main window (the frontmost document
// window; stays main while one of its sheets or a panel is key) and the order of
// the visible windows, front to back.
//
// Qt's activation arrives later through the event loop; the tracker changes
// synchronously when the application makes a window key, and follows the
// activation events the windowing system sends (a click on another window).
// It also remembers the keyboard modifiers of the last input event.

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

class WindowTracker : public QObject {
    Q_OBJECT
public:
    static WindowTracker &shared();

    QWidget *keyWindow() const;
    QWidget *mainWindow() const;
    // Visible top-level windows, frontmost first.
    QList<QWidget *> orderedWindows() const;

    // Shows the window, brings it to the front and makes it key (and main when it can be).
    void makeKeyAndOrderFront(QWidget *window);
    void makeKeyWindow(QWidget *window);
    void orderFront(QWidget *window);
    // Hides the window; key and main pass to the next windows in order.
    void orderOut(QWidget *window);

    // Dialogs, tool windows and popups never become main; a window may say otherwise.
    static bool canBecomeMainWindow(const QWidget *window);
    static void setCanBecomeMainWindow(QWidget *window, bool can);

    // The modifiers of the last key or mouse event the application received.
    Qt::KeyboardModifiers currentEventModifiers() const { return m_modifiers; }
    // For tests: what the next calls answer, until the next input event.
    void setCurrentEventModifiers(Qt::KeyboardModifiers modifiers) { m_modifiers = modifiers; }

Q_SIGNALS:
    void keyWindowChanged(QWidget *window);
    void mainWindowChanged(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowTracker();
    static bool isTrackable(const QWidget *widget);
    void toFront(QWidget *window);
    void forget(QWidget *window);
    void setKey(QWidget *window);
    void prune();

    QList<QPointer<QWidget>> m_order;  // front first
    QPointer<QWidget> m_key;
    QPointer<QWidget> m_main;
    Qt::KeyboardModifiers m_modifiers;
};
