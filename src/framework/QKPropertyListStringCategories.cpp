/*
 * Writes a point as text and reads it back; six decimals one way and single precision the other
 * mean a round trip can lose digits.
 */
#include "QKPropertyListStringCategories.h"

#include "plist/Value.h"

#include <QStringList>

namespace QKPropertyListStringCategories {

QString stringWithPoint(const QPointF &point)
{
    return QString::asprintf("%f, %f", point.x(), point.y());
}

QPointF pointValue(const QString &string)
{
    // The space counts: "3,4" stays one part, so y reads as 0.
    const QStringList parts = string.split(QStringLiteral(", "));
    const float x = parts.size() > 0 ? float(plist::stringDoubleReading(parts.at(0))) : 0.0f;
    const float y = parts.size() > 1 ? float(plist::stringDoubleReading(parts.at(1))) : 0.0f;
    return QPointF(x, y);
}

}  // namespace QKPropertyListStringCategories
