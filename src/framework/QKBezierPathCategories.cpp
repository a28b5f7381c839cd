/*
 * Traces a rounded rectangle into a path and strokes that path with a painter.
 */
#include "QKBezierPathCategories.h"

#include <algorithm>

namespace QKBezierPathCategories {

void appendBezierPathWithRoundedRect(QPainterPath &path, const QRectF &rect, qreal radius)
{
    // Half the shorter side is the largest usable radius: 15 on a 100 by 20 rectangle becomes 10.
    const qreal r = std::clamp(radius, qreal(0), std::min(rect.width(), rect.height()) / 2);
    const qreal d = 2 * r;
    // Qt's y grows downwards: the top edge is rect.top().
    path.moveTo(rect.left() + rect.width() / 2, rect.top());
    // Angles run counterclockwise from three o'clock, so 90 to 180 is the top-left corner. arcTo
    // first draws a line to the arc's start, which yields the straight edges.
    path.arcTo(QRectF(rect.left(), rect.top(), d, d), 90, 90);
    path.arcTo(QRectF(rect.left(), rect.bottom() - d, d, d), 180, 90);
    path.arcTo(QRectF(rect.right() - d, rect.bottom() - d, d, d), 270, 90);
    path.arcTo(QRectF(rect.right() - d, rect.top(), d, d), 0, 90);
    path.closeSubpath();
}

}  // namespace QKBezierPathCategories

void QKFrameRoundedRectWithWidth(QPainter &painter, const QRectF &rect, qreal radius, qreal width)
{
    QPainterPath path;
    QKBezierPathCategories::appendBezierPathWithRoundedRect(path, rect, radius);
    painter.save();
    QPen pen = painter.pen();
    pen.setWidthF(width);
    painter.setPen(pen);
    // drawPath would fill the shape with the painter's brush.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void QKFrameRoundedRect(QPainter &painter, const QRectF &rect, qreal radius)
{
    QKFrameRoundedRectWithWidth(painter, rect, radius, 1.0);
}
