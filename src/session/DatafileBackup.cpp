/*
 * Writes a dated copy of a session's datafile into the Backups folder. The name is built at once
 * from the window title and the given time, while the folder and the final free path are settled
 * in a callback handed to the document with the write. Failures travel as text in the Result
 * passed to done, so the caller learns of them there and not from a return value.
 */
#include "DatafileBackup.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "QKFilePathStringCategories.h"

#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

const QString kDatafilesFolderURL = QStringLiteral("DatafilesFolderURL");
const QString kBackups = QStringLiteral("Backups");

// The locale's long time format without its time zone: the time with seconds.
QString timeFormatWithSeconds(const QLocale &locale)
{
    const QString longFormat = locale.timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    for (const QChar c : longFormat) {
        // A quote mark toggles literal text, so a "t" inside quoted words is kept. With "h:mm:ss
        // AP t" the unquoted "t" goes and simplified() trims the space before it, leaving "h:mm:ss
        // AP".
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        format.append(c);
    }
    return format.simplified();
}

// The title the datafile's window shows: a clone's is marked.
QString windowTitleOf(const DatafileSession &session, const DatafileDocument &document)
{
    const QString name = document.displayName();
    return session.isClone() ? name + localizedString(QStringLiteral("-CLONE")) : name;
}

// Nothing in a title may lead out of the Backups folder.
QString safeTitle(const QString &title)
{
    QString safe = title;
    safe.replace(QLatin1Char('/'), QLatin1Char('-'));
    safe.remove(QChar(u'\0'));
    // Tested after the slashes are replaced: "../x" has already become "..-x" and is kept, while a
    // blank title or a bare ".." turns into the localized "Untitled".
    if (safe.trimmed().isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = localizedString(QStringLiteral("Untitled"));
    return safe;
}

// The name itself, or, when a file of that name exists, the first free one
// with " 2", " 3", ... before the extension.
QString unusedPath(const QDir &folder, const QString &name, const QString &extension)
{
    QString path = folder.filePath(name);
    if (!QFileInfo::exists(path))
        return path;
    // Relies on the name ending in the extension, as backupFileName makes it. If "A 1.nv3" is
    // taken, the stem is "A 1" and the next tries are "A 1 2.nv3" and "A 1 3.nv3".
    const QString stem = name.left(name.size() - extension.size());
    for (int n = 2;; ++n) {
        path = folder.filePath(stem + QStringLiteral(" %1").arg(n) + extension);
        if (!QFileInfo::exists(path))
            return path;
    }
}

}  // namespace

QString DatafileBackup::fullDateTime(const QDateTime &now)
{
    const QLocale locale;
    // A text such as "05.03.24 14:07:09" leaves here as "05.03.24_14•07•09".
    QString text = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(now.time(), timeFormatWithSeconds(locale));
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    text.replace(QLatin1Char(':'), QChar(0x2022));
    text.replace(QLatin1Char(' '), QLatin1Char('_'));
    return text;
}

QString DatafileBackup::backupFileName(const QString &title, const QString &extension, const QString &dateTime)
{
    const QString dated = QLatin1Char(' ') + dateTime;
    QString name = title;
    // With date text D, "Clients.nv3" and "Clients" both give "Clients D.nv3". A clone's
    // "Clients.nv3-CLONE" gives "Clients D-CLONE.nv3", because the extension is replaced where it
    // stands and added again at the end.
    if (name.contains(extension))
        name.replace(extension, dated);
    else
        name.append(dated);
    return name + extension;
}

QString DatafileBackup::datafilesFolderPath()
{
    return QKFilePathStringCategories::pathForFileURL(
        UserDefaults::standardUserDefaults().URLForKey(kDatafilesFolderURL));
}

QString DatafileBackup::backupsFolderPath()
{
    const QString folder = datafilesFolderPath();
    // An empty folder path stays empty; otherwise the result would be "/Backups" at the root of
    // the disk.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kBackups;
}

void DatafileBackup::saveCurrentDatafileToBackups(DatafileSession &session, std::function<void(const Result &)> done,
                                                  const QDateTime &now)
{
    DatafileDocument *document = session.document();
    if (!document) {
        Result result;
        result.error = localizedString(QStringLiteral("The datafile has no document."));
        // In this case done runs before the function returns, so a caller must be ready for an
        // immediate answer.
        done(result);
        return;
    }
    const bool mobile = document->isMobile();
    const QString extension = mobile ? QStringLiteral(".nvm") : QStringLiteral(".nv3");
    const QString title = safeTitle(windowTitleOf(session, *document));
    const QString name = backupFileName(title, extension, fullDateTime(now));

    // Name and extension are captured by value because the callback can run after this function
    // has returned.
    auto target = [name, extension](QString *error) -> QString {
        // 1. The folder; missing parents are not made.
        const QString folderPath = backupsFolderPath();
        if (folderPath.isEmpty() || !QFileInfo(datafilesFolderPath()).isDir()) {
            *error = localizedString(QStringLiteral("The Datafiles folder does not exist."));
            return QString();
        }
        if (!QFileInfo::exists(folderPath))
            QDir().mkdir(folderPath);
        // The outcome of mkdir is judged by this fresh look at the path, which also catches a
        // plain file that already has the folder's name.
        const QFileInfo folderInfo(folderPath);
        if (!folderInfo.isDir()) {
            *error = Strings::stringWithFormat(localizedString(QStringLiteral("The folder \"%@\" could not be made.")),
                                               folderPath);
            return QString();
        }
        // 2. and 3. The name from the window's title, symbolic links resolved.
        const QDir folder(folderInfo.canonicalFilePath());
        const QString path = unusedPath(folder, name, extension);
        // The chosen path must lie directly in the folder; a name that still acts as a path with
        // directories is refused before anything is written.
        if (QFileInfo(path).absolutePath() != folder.absolutePath()) {
            *error = localizedString(QStringLiteral("The backup file name is not usable."));
            return QString();
        }
        return path;
    };
    // 4. A copy: the settings stay marked changed, for the datafile's own file.
    document->writeCopyOfType(mobile ? DatafileDocument::mobileTypeName : DatafileDocument::desktopTypeName, target,
                              [done](const QString &written, const QString &error) {
                                  Result result;
                                  // Success needs both a reported path and a file on disk.
                                  // Otherwise path stays empty, which makes ok() false, and error
                                  // gets a text even if the document gave none.
                                  if (!written.isEmpty() && QFileInfo::exists(written))
                                      result.path = written;
                                  else
                                      result.error = error.isEmpty()
                                          ? localizedString(QStringLiteral("The backup file could not be written."))
                                          : error;
                                  done(result);
                              });
}
