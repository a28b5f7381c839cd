#pragma once

// Points stored as text.

#include <QPointF>
#include <QString>

namespace QKPropertyListStringCategories {

// "x, y" with six decimals each ("%f, %f").
QString stringWithPoint(const QPointF &point);
// The point read back: the text split at ", ", x and y read as single-precision
// numbers from the first two parts; a part that is missing reads as 0.
QPointF pointValue(const QString &string);

}  // namespace QKPropertyListStringCategories
