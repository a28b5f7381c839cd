// Reading and writing a FileWrapper as a real folder.

#include "FileWrapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <unistd.h>

namespace text {

namespace {

// One instance is passed by reference through the whole recursion, so the limits hold for the tree
// as a whole and not for each folder.
struct ReadBudget {
    qint64 bytes = 0;
    qsizetype entries = 0;
};

// Fills out from whatever lies at path, calling itself for the entries of a folder. One failure
// anywhere gives up the whole read, and out may then be partly filled.
bool readEntry(const QString &path, int depth, ReadBudget &budget, FileWrapper &out)
{
    // The outermost folder is read at depth 0 and counts as an entry itself. With kMaximumDepth at
    // 16, an entry at depth 16 is still read and one at 17 fails the read.
    if (depth > FileWrapper::kMaximumDepth || ++budget.entries > FileWrapper::kMaximumEntries)
        return false;
    const QFileInfo info(path);
    // Links come first because isDir() and isFile() follow them: a link to a folder would
    // otherwise be walked as a folder, and one to its own parent would go round until the depth
    // limit.
    if (info.isSymLink()) {
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return false;
        // readlink() adds no terminating NUL; its return value is the only sign of where the
        // target ends.
        target.truncate(qsizetype(n));
        out = FileWrapper::symbolicLink(QFile::decodeName(target));
        return true;
    }
    if (info.isDir()) {
        out = FileWrapper::directory();
        // Hidden brings in dot files, System brings in broken links and special files. Without
        // these flags such entries would be dropped silently from the result.
        const QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                       QDir::Name);
        for (const QString &name : names) {
            FileWrapper child;
            if (!FileWrapper::isValidName(name) || !readEntry(path + QLatin1Char('/') + name, depth + 1, budget, child))
                return false;
            out.setChild(name, child);
        }
        return true;
    }
    // Pipes, sockets and devices end up here and fail the whole read before anything tries to open
    // them.
    if (!info.isFile())
        return false;
    // The size is counted before the file is opened, so a file that breaks the limit is not loaded
    // into memory first.
    budget.bytes += info.size();
    if (budget.bytes > FileWrapper::kMaximumFolderBytes)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray contents = f.readAll();
    // readAll() returns what it got even after an error, so the size check is what catches a short
    // read or a file that changed since it was examined.
    if (contents.size() != info.size())
        return false;
    out = FileWrapper::regularFile(contents);
    const qint64 mtime = info.lastModified().toSecsSinceEpoch();
    // The time must fit an unsigned 32-bit word where 0 means none; times before 1970 or too large
    // become 0.
    out.setModificationTime(mtime > 0 && mtime < 0xffffffffLL ? quint32(mtime) : 0);
    return true;
}

// Creates w at path, which must not exist yet: symlink(), mkdir() and NewOnly each refuse an
// existing entry. What was written before a failure stays there for the caller to clear away.
bool writeEntry(const QString &path, const FileWrapper &w, QString *error)
{
    auto fail = [&](const QString &what) {
        if (error)
            *error = what;
        return false;
    };
    if (w.isSymbolicLink()) {
        if (::symlink(w.regularFileContents().constData(), QFile::encodeName(path).constData()) != 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        return true;
    }
    if (w.isDirectory()) {
        if (!QDir().mkdir(path))
            return fail(QStringLiteral("cannot create the folder %1").arg(path));
        for (const QString &name : w.childNames()) {
            // setChild() takes any name, so the check belongs here: a name holding "/" or equal to
            // ".." would lead out of the folder being written.
            if (!FileWrapper::isValidName(name))
                return fail(QStringLiteral("invalid file name"));
            if (!writeEntry(path + QLatin1Char('/') + name, *w.child(name), error))
                return false;
        }
        return true;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(f.errorString());
    // flush() hands Qt's buffer to the system; fsync() below could not reach bytes still held in
    // it.
    if (f.write(w.regularFileContents()) != w.regularFileContents().size() || !f.flush())
        return fail(f.errorString());
    if (::fsync(f.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    f.close();
    return true;
}

// Syncing a file does not by itself store its name in the folder, hence this separate step. It is
// best effort: failures are not reported.
void syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::optional<FileWrapper> FileWrapper::readFromFolder(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return std::nullopt;
    ReadBudget budget;
    FileWrapper out;
    // A path that is a link to a folder passes the isDir() test above, but readEntry() returns it
    // as a link, so it is refused here.
    if (!readEntry(path, 0, budget, out) || !out.isDirectory())
        return std::nullopt;
    out.setPreferredFilename(QFileInfo(path).fileName());
    return out;
}

bool FileWrapper::writeToFolder(const QString &path, QString *error) const
{
    if (!isDirectory()) {
        if (error)
            *error = QStringLiteral("not a folder");
        return false;
    }
    const QFileInfo target(path);
    // The parent hosts the staging folder because rename() works only within one file system.
    const QString parent = target.absolutePath();
    const QString name = target.fileName();
    // The new folder is built beside the target and renamed over it at the end.
    QTemporaryDir staging(parent + QLatin1String("/.") + name + QLatin1String(".new-XXXXXX"));
    if (!staging.isValid()) {
        if (error)
            *error = staging.errorString();
        return false;
    }
    // The folder is built one level down, since writeEntry() needs a path that does not exist and
    // the staging folder already does.
    const QString built = staging.path() + QLatin1String("/f");
    if (!writeEntry(built, *this, error))
        return false;
    syncFolder(built);

    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    const QByteArray from = QFile::encodeName(built);
    // exists() follows links and is false for a broken one, so isSymLink() is needed to notice
    // that the name is taken.
    if (target.exists() || target.isSymLink()) {
        // Swap the two in one step where the file system can; otherwise move the old one aside first.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
            // The old folder is moved into staging, so it is removed along with it. Between the
            // two renames the target name is briefly absent.
            const QByteArray old = QFile::encodeName(staging.path() + QLatin1String("/old"));
            if (::rename(to.constData(), old.constData()) != 0) {
                if (error)
                    *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            if (::rename(from.constData(), to.constData()) != 0) {
                // Saved first, because the rename that puts the old folder back may overwrite
                // errno.
                const int err = errno;
                ::rename(old.constData(), to.constData());
                if (error)
                    *error = QString::fromLocal8Bit(std::strerror(err));
                return false;
            }
        }
    } else if (::rename(from.constData(), to.constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The renames changed entries in the parent, so that is the folder to sync now.
    syncFolder(parent);
    // The staging folder, now holding the old folder, goes when `staging` does.
    return true;
}

}  // namespace text
