/*
 * Finds icons by name in a list of folders, then in the icon theme, and draws images mirrored. The
 * folder list, theme names and finished icons live in static containers shared by all calls.
 * Adding a folder or naming a theme icon empties the icon cache, because earlier answers,
 * including null ones, may no longer hold.
 */
#include "QKImageCategories.h"

#include "platform/IconTheme.h"

#include <QFileInfo>
#include <QHash>
#include <QImage>

namespace {

QStringList &searchPaths()
{
    static QStringList paths{QStringLiteral(":/images")};
    return paths;
}

QHash<QString, QString> &themeNames()
{
    static QHash<QString, QString> names;
    return names;
}

QHash<QString, QIcon> &cache()
{
    static QHash<QString, QIcon> icons;
    return icons;
}

// Removes at most one known extension, in any case: "logo.PNG" gives "logo", while "logo.old"
// stays whole.
QString baseName(const QString &name)
{
    static const QStringList extensions{QStringLiteral(".icns"), QStringLiteral(".tiff"), QStringLiteral(".tif"),
                                        QStringLiteral(".png"), QStringLiteral(".svg")};
    for (const QString &ext : extensions) {
        if (name.endsWith(ext, Qt::CaseInsensitive))
            return name.left(name.size() - ext.size());
    }
    return name;
}

}  // namespace

namespace QKImageCategories {

QIcon imageNamed(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QIcon();
    // The cache key is the name as given, so "logo" and "logo.png" have separate entries.
    const auto found = cache().constFind(name);
    if (found != cache().constEnd())
        return *found;
    const QString base = baseName(name);
    QIcon icon;
    // Folders are tried in the order they were added, the built-in one first, and .png before .svg
    // in each.
    for (const QString &folder : std::as_const(searchPaths())) {
        for (const char *ext : {".png", ".svg"}) {
            const QString path = folder + QLatin1Char('/') + base + QLatin1String(ext);
            if (QFileInfo::exists(path)) {
                icon = QIcon(path);
                break;
            }
        }
        if (!icon.isNull())
            break;
    }
    if (icon.isNull())
        icon = IconTheme::icon(themeNames().value(base));
    // A null icon is cached too, which spares repeated searches for a missing image.
    cache().insert(name, icon);
    return icon;
}

void addImageSearchPath(const QString &folder)
{
    if (!searchPaths().contains(folder))
        searchPaths().append(folder);
    cache().clear();
}

void setThemeIconName(const QString &imageName, const QString &iconName)
{
    themeNames().insert(baseName(imageName), iconName);
    cache().clear();
}

QString themeIconName(const QString &imageName)
{
    return themeNames().value(baseName(imageName));
}

void drawFlippedInRect(QPainter &painter, const QImage &image, const QRectF &rect, QPainter::CompositionMode operation,
                       qreal fraction)
{
    painter.save();
    // The origin moves to the bottom edge and y is negated: for a rectangle at y 10 with height
    // 20, local 0 lands on 30 and local 20 on 10. The image is therefore drawn at local y 0.
    painter.translate(0, rect.y() + rect.height());
    painter.scale(1, -1);
    painter.setCompositionMode(operation);
    // This replaces the painter's opacity and does not multiply it; restore() brings the old one
    // back.
    painter.setOpacity(fraction);
    painter.drawImage(QRectF(rect.x(), 0, rect.width(), rect.height()), image);
    painter.restore();
}

}  // namespace QKImageCategories
