/*
 * Keeps the application's windows in front-to-back order and knows which one is key and which is
 * main. An application-wide event filter feeds it: activation moves a window to the front and
 * makes it key, a first showing adds it, and a hide by the application drops it and picks
 * successors. The public calls change the same state directly, and signals report changes of key
 * and main.
 */
#include "WindowTracker.h"

#include "WindowKeys.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QWidget>

namespace {
const char kCanBecomeMain[] = "norvaneCanBecomeMainWindow";

// The tracker and the rules it installs follow every window from the application's start,
// also the alerts shown before any window controller exists.
void startTracking()
{
    // Without a QApplication there are no widgets to follow, so no tracker is made.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        WindowTracker::shared();
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startTracking)

WindowTracker &WindowTracker::shared()
{
    // Never deleted, so it outlives the static destructors at exit.
    static WindowTracker *tracker = new WindowTracker;
    return *tracker;
}

WindowTracker::WindowTracker()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    // Every window shown is brought whole onto its screen and answers the keys of its kind.
    WindowPlacement::watchShownWindows();
    // Neither installer may call shared(): its static is still being initialised here. Qt runs the
    // filter installed last first, so the key rules see an event before the tracker does.
    WindowKeys::install();
}

bool WindowTracker::isTrackable(const QWidget *widget)
{
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

bool WindowTracker::canBecomeMainWindow(const QWidget *window)
{
    if (!window)
        return false;
    // A value set on the window wins in both directions; otherwise only a plain Qt::Window
    // qualifies, not a dialog or a tool window.
    const QVariant v = window->property(kCanBecomeMain);
    if (v.isValid())
        return v.toBool();
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window;
}

void WindowTracker::setCanBecomeMainWindow(QWidget *window, bool can)
{
    if (window)
        window->setProperty(kCanBecomeMain, can);
}

void WindowTracker::prune()
{
    m_order.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
}

QWidget *WindowTracker::keyWindow() const
{
    return m_key && m_key->isVisible() ? m_key.data() : nullptr;
}

QWidget *WindowTracker::mainWindow() const
{
    return m_main && m_main->isVisible() ? m_main.data() : nullptr;
}

QList<QWidget *> WindowTracker::orderedWindows() const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &w : m_order) {
        if (w && w->isVisible())
            result.append(w.data());
    }
    // Visible windows the tracker has not seen yet come last.
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (isTrackable(w) && w->isVisible() && !result.contains(w))
            result.append(w);
    }
    return result;
}

void WindowTracker::toFront(QWidget *window)
{
    prune();
    // Removing before prepending keeps one entry per window: A, B, C becomes C, A, B when C comes
    // forward.
    m_order.removeIf([window](const QPointer<QWidget> &w) { return w.data() == window; });
    m_order.prepend(window);
}

void WindowTracker::setKey(QWidget *window)
{
    const bool keyChanged = m_key.data() != window;
    m_key = window;
    bool mainChanged = false;
    // A window that cannot be main, such as a tool panel, takes the key role and leaves the main
    // window as it was.
    if (window && canBecomeMainWindow(window) && m_main.data() != window) {
        m_main = window;
        mainChanged = true;
    }
    // Both members are set before either signal, so a slot that asks for the key or main window
    // gets the new one.
    if (keyChanged)
        Q_EMIT keyWindowChanged(window);
    if (mainChanged)
        Q_EMIT mainWindowChanged(window);
}

void WindowTracker::makeKeyAndOrderFront(QWidget *window)
{
    if (!window)
        return;
    window = window->window();
    if (!window->isVisible())
        window->show();
    window->raise();
    toFront(window);
    makeKeyWindow(window);
}

void WindowTracker::makeKeyWindow(QWidget *window)
{
    if (!window)
        return;
    window = window->window();
    if (!isTrackable(window))
        return;
    // A window already in the order keeps its place here; only an unknown one is put in front.
    if (!m_order.contains(window))
        toFront(window);
    // Set before activation, which may arrive later; the WindowActivate event then finds the key
    // unchanged and emits nothing more.
    setKey(window);
    window->activateWindow();
}

void WindowTracker::orderFront(QWidget *window)
{
    if (!window)
        return;
    window = window->window();
    if (!window->isVisible())
        window->show();
    window->raise();
    toFront(window);
}

void WindowTracker::orderOut(QWidget *window)
{
    if (!window)
        return;
    window = window->window();
    window->hide();
    // Hiding a visible window already gets here through the event filter; this call covers one
    // that was hidden before, and a repeat finds nothing left to do.
    forget(window);
}

void WindowTracker::forget(QWidget *window)
{
    prune();
    m_order.removeIf([window](const QPointer<QWidget> &w) { return w.data() == window; });
    const bool wasKey = m_key.data() == window;
    const bool wasMain = m_main.data() == window;
    if (!wasKey && !wasMain)
        return;
    QWidget *nextKey = nullptr;
    QWidget *nextMain = nullptr;
    for (const QPointer<QWidget> &w : m_order) {
        if (!w || !w->isVisible() || w.data() == window)
            continue;
        if (!nextKey)
            nextKey = w.data();
        // The two successors can differ: with a panel in front of document B, closing document A
        // makes the panel key and B main.
        if (!nextMain && canBecomeMainWindow(w))
            nextMain = w.data();
    }
    if (wasMain) {
        m_main = nextMain;
        Q_EMIT mainWindowChanged(nextMain);
    }
    if (wasKey) {
        // Cleared first so that setKey sees a change for any successor. With none, null equals
        // null and setKey stays silent, hence the separate signal below.
        m_key = nullptr;
        setKey(nextKey);
        if (!nextKey)
            Q_EMIT keyWindowChanged(nullptr);
    }
}

bool WindowTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        m_modifiers = static_cast<QInputEvent *>(event)->modifiers();
        break;
    case QEvent::WindowActivate:
        if (watched->isWidgetType()) {
            QWidget *w = static_cast<QWidget *>(watched);
            // Qt also sends activation to the child widgets of a window; isTrackable lets only the
            // window itself through.
            if (isTrackable(w) && w->isVisible()) {
                toFront(w);
                setKey(w);
            }
        }
        break;
    case QEvent::Show:
        if (watched->isWidgetType()) {
            QWidget *w = static_cast<QWidget *>(watched);
            // A window already in the order, such as one restored after minimising, is not moved
            // by being shown.
            if (isTrackable(w) && !m_order.contains(w))
                toFront(w);
        }
        break;
    case QEvent::Hide:
        if (watched->isWidgetType()) {
            QWidget *w = static_cast<QWidget *>(watched);
            // Spontaneous hides are minimising; the window stays in the order.
            if (w->isWindow() && !event->spontaneous())
                forget(w);
        }
        break;
    default:
        break;
    }
    return false;
}
