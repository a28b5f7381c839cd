#include "WindowPlacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

std::optional<QRect> s_testAvailable;
std::optional<QMargins> s_testMargins;
// What the window manager put around the last window it decorated.
std::optional<QMargins> s_lastSeenMargins;

// A title bar and thin borders, in device pixels, until a window manager has shown its own.
const QMargins kGuessedDeviceMargins(4, 32, 4, 6);

bool isPlaceable(const QWidget *widget)
{
    if (!widget || !widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        break;
    default:
        return false;
    }
    return !(widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

int overlapArea(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return common.isValid() ? common.width() * common.height() : 0;
}

QScreen *screenFor(const QRect &wanted, const QWidget *window)
{
    const auto screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen->geometry().contains(wanted.center()))
            return screen;
    }
    QScreen *best = nullptr;
    int bestArea = 0;
    for (QScreen *screen : screens) {
        const int area = overlapArea(screen->geometry(), wanted);
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (best)
        return best;
    if (window) {
        const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (parent && parent->isVisible() && parent->screen())
            return parent->screen();
        if (window->screen())
            return window->screen();
    }
    return QGuiApplication::primaryScreen();
}

QMargins ownMargins(const QWidget *window)
{
    const QWindow *handle = window ? window->windowHandle() : nullptr;
    return handle && window->isVisible() ? handle->frameMargins() : QMargins();
}

// Watches windows between their showing and their first exposure, when the
// window manager has decorated them.
class ShownWindowWatcher : public QObject {
public:
    static ShownWindowWatcher &shared()
    {
        static auto *watcher = new ShownWindowWatcher;
        return *watcher;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && !event->spontaneous()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (isPlaceable(widget) && !m_pending.contains(widget))
                m_pending.append(widget);
            fitBeforeItIsMapped(widget);
        } else if (event->type() == QEvent::Expose && watched->isWindowType() && !m_pending.isEmpty()) {
            const auto *window = static_cast<QWindow *>(watched);
            m_pending.removeIf([](const QPointer<QWidget> &w) { return w.isNull() || !w->isVisible(); });
            for (qsizetype i = 0; i < m_pending.size(); ++i) {
                QWidget *widget = m_pending.at(i);
                if (widget->windowHandle() != window)
                    continue;
                m_pending.removeAt(i);
                const QMargins margins = ownMargins(widget);
                if (!margins.isNull())
                    s_lastSeenMargins = margins;
                // Where the window manager chose the place, it keeps the window on screen itself;
                // its position may not have arrived yet.
                if (isPlaceable(widget) && widget->testAttribute(Qt::WA_Moved))
                    WindowPlacement::keepOnScreen(widget);
                break;
            }
        } else if (event->type() == QEvent::Resize && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const auto *resize = static_cast<const QResizeEvent *>(event);
            const QSize before = resize->oldSize();
            if (widget->isWindow() && widget->isVisible() && before.isValid() &&
                (resize->size().width() > before.width() || resize->size().height() > before.height()))
                keepOnScreenOnceGrown(widget);
        }
        return false;
    }

private:
    // A window the window manager places keeps the place it gets, but one larger
    // than the screen is made to fit first: no window manager makes it smaller
    // (Qt's file dialog at scale 2 is taller than a 1280x800 screen).
    static void fitBeforeItIsMapped(QWidget *widget)
    {
        if (!isPlaceable(widget) || widget->testAttribute(Qt::WA_Moved))
            return;
        const QRect available = WindowPlacement::availableGeometryFor(widget->geometry(), widget);
        const QSize room = available.marginsRemoved(WindowPlacement::frameMarginsOf(widget)).size();
        if (available.isValid() && (widget->width() > room.width() || widget->height() > room.height()))
            WindowPlacement::placeWindow(widget, widget->geometry());
    }

    // A window that grows itself once shown (Qt's print dialog showing its
    // options) is brought back whole onto the screen, which no window manager
    // does for it; on the next turn of the event loop, once the growth is done.
    static void keepOnScreenOnceGrown(QWidget *widget)
    {
        // keepOnScreen leaves a window whose frame is inside its screen where it is.
        QTimer::singleShot(0, widget, [widget] {
            if (widget->isVisible())
                WindowPlacement::keepOnScreen(widget);
        });
    }

    ShownWindowWatcher()
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

    QList<QPointer<QWidget>> m_pending;
};

}  // namespace

namespace WindowPlacement {

QRect placedFrame(const QRect &wanted, const QMargins &margins, const QRect &available, const QSize &minimum)
{
    if (!available.isValid() || !wanted.isValid())
        return wanted;
    // Where the client area may go so that the frame around it stays inside.
    const QRect room = available.marginsRemoved(margins);
    const int roomWidth = std::max(1, room.width());
    const int roomHeight = std::max(1, room.height());
    const int width = std::max({1, minimum.width(), std::min(wanted.width(), roomWidth)});
    const int height = std::max({1, minimum.height(), std::min(wanted.height(), roomHeight)});
    // The right and bottom edges first, then the left edge and the title bar,
    // which stay on screen when a frame cannot fit.
    int x = std::min(wanted.x(), room.left() + roomWidth - width);
    int y = std::min(wanted.y(), room.top() + roomHeight - height);
    x = std::max(x, room.left());
    y = std::max(y, room.top());
    return QRect(x, y, width, height);
}

QRect zoomedFrame(int width, const QMargins &margins, const QRect &available)
{
    const QRect room = available.marginsRemoved(margins);
    return QRect(room.left(), room.top(), std::max(1, std::min(width, room.width())), std::max(1, room.height()));
}

QRect availableGeometryFor(const QRect &wanted, const QWidget *window)
{
    if (s_testAvailable)
        return *s_testAvailable;
    const QScreen *screen = screenFor(wanted, window);
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMarginsOf(const QWidget *window)
{
    if (s_testMargins)
        return *s_testMargins;
    const QMargins own = ownMargins(window);
    if (!own.isNull())
        return own;
    if (s_lastSeenMargins)
        return *s_lastSeenMargins;
    const QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const qreal ratio = screen ? std::max<qreal>(1.0, screen->devicePixelRatio()) : 1.0;
    const auto logical = [ratio](int devicePixels) { return int(std::ceil(devicePixels / ratio)); };
    return QMargins(logical(kGuessedDeviceMargins.left()), logical(kGuessedDeviceMargins.top()),
                    logical(kGuessedDeviceMargins.right()), logical(kGuessedDeviceMargins.bottom()));
}

void placeWindow(QWidget *window, const QRect &wanted)
{
    if (!window || !wanted.isValid())
        return;
    const QRect placed =
        placedFrame(wanted, frameMarginsOf(window), availableGeometryFor(wanted, window), window->minimumSize());
    if (placed != window->geometry())
        window->setGeometry(placed);
}

void keepOnScreen(QWidget *window)
{
    if (window && isPlaceable(window))
        placeWindow(window, window->geometry());
}

void zoomWindow(QWidget *window, int width)
{
    if (!window)
        return;
    const QRect available = availableGeometryFor(window->geometry(), window);
    if (!available.isValid())
        return;
    window->setGeometry(zoomedFrame(width, frameMarginsOf(window), available));
}

void watchShownWindows()
{
    ShownWindowWatcher::shared();
}

void setAvailableGeometryForTesting(const std::optional<QRect> &available)
{
    s_testAvailable = available;
}

void setFrameMarginsForTesting(const std::optional<QMargins> &margins)
{
    s_testMargins = margins;
}

}  // namespace WindowPlacement
