#pragma once

// Rounded rectangles.

#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace QKBezierPathCategories {

// Adds a closed rounded rectangle, from the middle of the top edge through the
// top-left, bottom-left, bottom-right and top-right corners.
void appendBezierPathWithRoundedRect(QPainterPath &path, const QRectF &rect, qreal radius);

}  // namespace QKBezierPathCategories

// Strokes a rounded rectangle with the painter's pen colour (1 wide, or width).
void QKFrameRoundedRect(QPainter &painter, const QRectF &rect, qreal radius);
void QKFrameRoundedRectWithWidth(QPainter &painter, const QRectF &rect, qreal radius, qreal width);
