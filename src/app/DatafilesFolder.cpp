/*
 * Converts folder paths between their "~", absolute and file URL forms, and uses these steps to
 * replace the old path default with a URL. Most functions work on the text alone; only resolving
 * links looks at the disk. Trailing slashes are removed before a path is compared or extended, so
 * that joining never doubles them.
 */
#include "DatafilesFolder.h"

#include "QKFilePathStringCategories.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace DatafilesFolder {

using QKFilePathStringCategories::withoutTrailingSlash;

QString expandTilde(const QString &path)
{
    return QKFilePathStringCategories::expandTilde(path);
}

QString abbreviateWithTilde(const QString &path)
{
    const QString home = withoutTrailingSlash(QDir::homePath());
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added slash stops a sibling from matching: with home /home/u, "/home/u2/x" stays whole
    // while "/home/u/x" becomes "~/x".
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString resolvingSymlinks(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    const QString clean = QDir::cleanPath(path);
    // The longest part that exists is resolved; the rest is kept as written.
    QString existing = clean;
    QString rest;
    // Moves one part at a time from existing to rest. If /link points to /data and holds no "new",
    // "/link/new/f" splits into "/link" and "/new/f" and gives "/data/new/f".
    while (!existing.isEmpty() && existing != QLatin1String("/") && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        rest = existing.mid(slash) + rest;
        existing = slash > 0 ? existing.left(slash) : QStringLiteral("/");
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    // Joining the root to rest would start the path with two slashes.
    if (resolved == QLatin1String("/") && !rest.isEmpty())
        return rest;
    return resolved + rest;
}

QString defaultFolderPath()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    return abbreviateWithTilde(withoutTrailingSlash(documents) + QStringLiteral("/Norvane/Norvane Pro Datafiles"));
}

QString folderURLForPath(const QString &path)
{
    const QString full = withoutTrailingSlash(expandTilde(path));
    // A path's allowed characters: "?" and "#" are encoded, so a folder named
    // with them still names that folder.
    const QByteArray encoded = QUrl::toPercentEncoding(full, QByteArrayLiteral("/!$&'()*+,=:@"));
    QString url = QStringLiteral("file://localhost") + QString::fromLatin1(encoded);
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

void migrateDatafilesFolderPath(UserDefaults &defaults)
{
    const QString pathKey = QStringLiteral("DatafilesFolderPath");
    const QString urlKey = QStringLiteral("DatafilesFolderURL");
    const QString path = defaults.stringForKey(pathKey);
    const QString url = defaults.URLForKey(urlKey);
    // Once a URL is stored, later launches skip this block, so the registered path cannot replace
    // the user's folder.
    if (url.isEmpty()) {
        if (path.isEmpty())
            return;
        defaults.setURLForKey(folderURLForPath(path), urlKey);
    }
    defaults.setObjectForKey(plist::Value(QString()), pathKey);
    defaults.removeObjectForKey(pathKey);
}

}  // namespace DatafilesFolder
