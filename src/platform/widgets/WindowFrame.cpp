/*
 * Turns window frames into text such as "{{10, 20}, {640, 480}}" and back, and applies them to
 * windows. Reading is strict: text other than two pairs of finite numbers in range, with a
 * positive size, gives no rectangle, and setFrameFromString() then leaves the window alone.
 */
#include "WindowFrame.h"

#include "WindowPlacement.h"

#include <QRegularExpression>
#include <QWidget>

#include <cmath>

namespace {

// Larger than any real desktop; a bigger value comes from a damaged file.
constexpr double kMaxCoordinate = 1.0e6;

QString number(int v)
{
    return QString::number(v);
}

}  // namespace

namespace WindowFrame {

QString stringFromRect(const QRect &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

std::optional<QRect> rectFromString(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = m.captured(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(v[i]) || std::fabs(v[i]) > kMaxCoordinate)
            return std::nullopt;
    }
    // Sizes are tested after rounding: 0.4 becomes 0 and is refused, 639.5 becomes 640. The limit
    // above keeps each value within int.
    const int w = int(std::lround(v[2]));
    const int h = int(std::lround(v[3]));
    if (w <= 0 || h <= 0)
        return std::nullopt;
    return QRect(int(std::lround(v[0])), int(std::lround(v[1])), w, h);
}

QString frameStringOfWindow(const QWidget *widget)
{
    if (!widget)
        return QString();
    return stringFromRect(widget->window()->geometry());
}

void setFrame(QWidget *window, const QRect &rect, bool sizeOnly)
{
    if (!window || rect.width() <= 0 || rect.height() <= 0)
        return;
    QRect r = rect;
    // Keeps the window's own position: at (100, 50), a saved {{10, 20}, {640, 480}} becomes {{100,
    // 50}, {640, 480}}.
    if (sizeOnly)
        r.moveTopLeft(window->geometry().topLeft());
    WindowPlacement::placeWindow(window, r);
}

bool setFrameFromString(QWidget *window, const QString &text)
{
    const std::optional<QRect> rect = rectFromString(text);
    if (!window || !rect)
        return false;
    setFrame(window, *rect);
    return true;
}

}  // namespace WindowFrame
