#pragma once

// Window frames as the platform writes them: "{{x, y}, {w, h}}", in Qt's
// screen coordinates (top-left origin) of the window's client area.

#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace WindowFrame {

QString stringFromRect(const QRect &rect);
// Nothing when the text is not a frame string or the size is not usable
// (zero, negative or beyond any screen).
std::optional<QRect> rectFromString(const QString &text);

// The frame string of a window (of the window a widget is in).
QString frameStringOfWindow(const QWidget *widget);
// Moves and sizes the window, placed whole on its screen (WindowPlacement.h).
// False when the text is not a usable frame.
bool setFrameFromString(QWidget *window, const QString &text);
// The same with a rectangle (the size only, when sizeOnly).
void setFrame(QWidget *window, const QRect &rect, bool sizeOnly = false);

}  // namespace WindowFrame
