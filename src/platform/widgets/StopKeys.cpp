/*
 * Watches the whole application's events through a filter on the application object, installed by
 * the constructor and removed by the destructor. A stop key that passes concernsWindow() goes to
 * press(), which sets the shared flag and runs the handler. poll() raises m_swallowing just around
 * processEvents(), so other input is dropped then and passes on at other times.
 */
#include "StopKeys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

StopKeys::StopKeys(QWidget *window, QObject *parent)
    : QObject(parent), m_window(window), m_scoped(window != nullptr), m_pressed(std::make_shared<std::atomic_bool>(false))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

StopKeys::~StopKeys()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool StopKeys::isStopKey(const QKeyEvent *event)
{
    if (!event)
        return false;
    if (event->key() == Qt::Key_Escape)
        return true;
    // Other modifiers may be held as well: Ctrl+Shift+Period also stops the job.
    return event->key() == Qt::Key_Period && event->modifiers().testFlag(Qt::ControlModifier);
}

bool StopKeys::poll()
{
    m_swallowing = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_swallowing = false;
    return wasPressed();
}

bool StopKeys::concernsWindow(QObject *watched) const
{
    // m_scoped remembers that a window was given. Once that window is destroyed m_window is null,
    // and then no key counts, rather than every key.
    if (!m_scoped)
        return true;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_window)
        return false;
    // Climbs from window to window through their parents, so a dialog on a dialog of m_window
    // counts too.
    for (QWidget *w = widget->window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w == m_window)
            return true;
    }
    return false;
}

void StopKeys::press()
{
    // exchange() gives back the old value, so a repeated key does not run the handler again.
    if (m_pressed->exchange(true))
        return;
    if (m_handler)
        m_handler();
}

bool StopKeys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (isStopKey(static_cast<QKeyEvent *>(event)) && concernsWindow(watched)) {
            // Taken before any shortcut can have it; the key press itself stops the job.
            if (event->type() == QEvent::KeyPress)
                press();
            else
                event->accept();
            return true;
        }
        return m_swallowing;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::Close:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return m_swallowing;
    default:
        return false;
    }
}
