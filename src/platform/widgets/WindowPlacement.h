#pragma once

// Where windows go on screen. Every window and sheet is shown whole on the
// screen it opens on: its frame (the client area plus the window manager's
// title bar and borders) inside that screen's available geometry, smaller
// when its size does not fit. The rule is placedFrame, a pure function of the
// wanted client rectangle, the frame margins and the available geometry; the
// rest of this file feeds it the real values (or the ones a test sets) and
// applies it.
//
// Rectangles are client rectangles in Qt's screen coordinates, as frame
// strings store them (WindowFrame.h). The window manager's margins are known
// only once it has decorated a window: a window shown for the first time is
// placed with the margins last seen on another window (a guess before any),
// and placed again, with its own, when it is first exposed.

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace WindowPlacement {

// The client rectangle at which a window that wants `wanted` shows whole on
// `available`: as large as wanted where it fits (never below minimum, never
// below 1x1), moved only as far as needed to bring its frame inside. Where a
// frame cannot fit (a minimum larger than the screen), the title bar and the
// left edge stay on screen. An invalid `available` changes nothing.
QRect placedFrame(const QRect &wanted, const QMargins &margins, const QRect &available,
                  const QSize &minimum = QSize());

// The client rectangle `width` wide (at most what the screen holds) whose
// frame spans the available height at the available area's left edge.
QRect zoomedFrame(int width, const QMargins &margins, const QRect &available);

// The available geometry of the screen a window wanting that rectangle opens
// on: the screen holding its centre, else the one it overlaps most, else the
// screen the window is on (a sheet's parent's), else the primary screen.
QRect availableGeometryFor(const QRect &wanted, const QWidget *window);

// The window manager's margins around the window: its own once it has been
// decorated, else those last seen on any window, else a guess for the screen.
QMargins frameMarginsOf(const QWidget *window);

// Gives the window the placed rectangle for wanted.
void placeWindow(QWidget *window, const QRect &wanted);
// The same for the window's present geometry.
void keepOnScreen(QWidget *window);
// The zoomed frame of that width.
void zoomWindow(QWidget *window, int width);

// Places every window the application positioned again when it is first
// exposed after being shown, with its own margins. Installed once, by the
// window tracker.
void watchShownWindows();

// For tests: every screen's available geometry, and every window's margins,
// as these say (nothing goes back to the real ones).
void setAvailableGeometryForTesting(const std::optional<QRect> &available);
void setFrameMarginsForTesting(const std::optional<QMargins> &margins);

}  // namespace WindowPlacement
