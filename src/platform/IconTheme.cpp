#include "IconTheme.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Settled once, on the first look-up (the platform's theme is known only once
// the application object exists).
void settleTheme()
{
    static bool settled = false;
    if (settled || !qGuiApp)
        return;
    settled = true;
    // Some platforms (offscreen) search no folder of the desktop's data dirs.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &dir : dataDirs) {
        const QString icons = QDir(dir).filePath(QStringLiteral("icons"));
        if (!paths.contains(icons) && QDir(icons).exists())
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    const QString desktop = QIcon::themeName();
    if (desktop.isEmpty() || desktop == QLatin1String("hicolor"))
        QIcon::setThemeName(IconTheme::installedThemeName());
    QIcon::setFallbackThemeName(IconTheme::installedThemeName());
}

}  // namespace

namespace IconTheme {

QString installedThemeName()
{
    return QStringLiteral("elementary-xfce");
}

QIcon icon(const QString &name)
{
    if (name.isEmpty())
        return QIcon();
    settleTheme();
    return QIcon::fromTheme(name);
}

}  // namespace IconTheme
