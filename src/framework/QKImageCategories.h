#pragma once

// Images of the application's resources by name, and drawing an image upside down.

#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

class QImage;

namespace QKImageCategories {

// The image of that name in the application's resources (":/images/<name>.png"
// or .svg, and the folders added with addImageSearchPath); a name may carry the
// extension of the other platform (".icns", ".tiff", ".png"). An image the
// resources do not carry comes from the icon theme when a theme icon was named
// for it. A null icon when there is none.
QIcon imageNamed(const QString &name);
void addImageSearchPath(const QString &folder);
// Shows the image of that name (without extension) as the theme icon of that
// freedesktop name (IconTheme; a "-symbolic" name for the one-colour look).
void setThemeIconName(const QString &imageName, const QString &iconName);
// The theme icon named for the image (extension ignored); empty when none.
QString themeIconName(const QString &imageName);

// Draws the whole image mirrored vertically into rect, at the opacity fraction.
void drawFlippedInRect(QPainter &painter, const QImage &image, const QRectF &rect,
                       QPainter::CompositionMode operation = QPainter::CompositionMode_SourceOver,
                       qreal fraction = 1.0);

}  // namespace QKImageCategories
