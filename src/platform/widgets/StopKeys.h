#pragma once

// The keys that stop a long job: Escape, or Ctrl with period. A job makes a
// StopKeys for as long as it runs and asks whether one of them was pressed.
//
// Keys go to widgets as events, so a job on a worker thread is told through
// the flag (set on the main thread when the key arrives), and a job that keeps
// the main thread busy calls poll() now and then: it delivers the input that
// waits, sees the stop keys in it and swallows everything else, so that no
// click or key starts anything else in the middle of the job.
//
// With a window, only the keys sent to that window or to a dialog on it count
// (and are kept from it); without, any key of the application.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QEvent;
class QKeyEvent;
class QWidget;

class StopKeys : public QObject {
    Q_OBJECT
public:
    explicit StopKeys(QWidget *window = nullptr, QObject *parent = nullptr);
    ~StopKeys() override;

    static bool isStopKey(const QKeyEvent *event);

    // Since this was made.
    bool wasPressed() const { return m_pressed->load(); }
    // The flag that a worker reads; shared, so that it outlives this.
    std::shared_ptr<std::atomic_bool> pressedFlag() const { return m_pressed; }
    // Runs on the main thread when a stop key is first pressed.
    void setPressedHandler(std::function<void()> handler) { m_handler = std::move(handler); }

    // Delivers the waiting input (all of it swallowed but the stop keys) and
    // answers wasPressed().
    bool poll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool concernsWindow(QObject *watched) const;
    void press();

    QPointer<QWidget> m_window;
    bool m_scoped = false;
    bool m_swallowing = false;
    std::shared_ptr<std::atomic_bool> m_pressed;
    std::function<void()> m_handler;
};
