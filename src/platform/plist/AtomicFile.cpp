#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

std::atomic<qint64> g_diskFullAfter{-1};

// write(2) that goes on after partial writes and interruptions, and that the
// test seam can make fail with ENOSPC once enough bytes went out.
bool writeAll(int fd, const char *data, size_t size, qint64 &total, int &err)
{
    const qint64 limit = g_diskFullAfter.load();
    size_t written = 0;
    while (written < size) {
        size_t chunk = std::min<size_t>(size - written, size_t(1) << 30);
        if (limit >= 0) {
            if (total >= limit) {
                err = ENOSPC;
                return false;
            }
            chunk = std::min<size_t>(chunk, size_t(limit - total));
        }
        const ssize_t n = ::write(fd, data + written, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        written += size_t(n);
        total += n;
    }
    return true;
}

QString failure(const QString &path, int err)
{
    return QStringLiteral("The file \u201C%1\u201D could not be saved because %2.")
        .arg(QFileInfo(path).fileName(), reasonText(err));
}

}  // namespace

QString reasonText(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return QStringLiteral("you don\u2019t have permission to save it there");
    case EROFS:
        return QStringLiteral("the volume is read-only");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("there isn\u2019t enough space on the disk");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("there is no such file or folder");
    case EISDIR:
        return QStringLiteral("a folder has that name");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

void simulateDiskFullAfter(qint64 bytes)
{
    g_diskFullAfter.store(bytes);
}

bool write(const QString &path, const QByteArray &data, QString *error)
{
    return write(path, QList<QByteArray>{data}, error);
}

bool write(const QString &path, const QList<QByteArray> &pieces, QString *error)
{
    // A symbolic link stays a link: the file it points to is the one replaced.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QByteArray nativeTarget = QFile::encodeName(targetInfo.absoluteFilePath());
    const QByteArray nativeFolder = QFile::encodeName(folder);

    struct stat old;
    const bool exists = ::stat(nativeTarget.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        if (error)
            *error = failure(path, EISDIR);
        return false;
    }
    // The rename would replace a file that may not be written; refuse it as a plain write would.
    if (exists && ::access(nativeTarget.constData(), W_OK) != 0) {
        if (error)
            *error = failure(path, errno);
        return false;
    }

    // A hidden name that no file browser or datafile list shows, in the same folder
    // so that the rename cannot cross file systems.
    QByteArray temp;
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = nativeFolder + "/." + QFile::encodeName(targetInfo.fileName()) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = failure(path, errno);
        return false;
    }
    auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temp.constData());
        if (error)
            *error = failure(path, code);
        return false;
    };
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);
    qint64 written = 0;
    for (const QByteArray &piece : pieces) {
        if (!writeAll(fd, piece.constData(), size_t(piece.size()), written, err))
            return abandon(err);
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        err = errno;
        ::unlink(temp.constData());
        if (error)
            *error = failure(path, err);
        return false;
    }
    if (::rename(temp.constData(), nativeTarget.constData()) != 0) {
        err = errno;
        ::unlink(temp.constData());
        if (error)
            *error = failure(path, err);
        return false;
    }
    // The rename itself reaches the disk with the folder. Some file systems cannot
    // sync a folder; the new file is in place either way.
    const int dirFd = ::open(nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace AtomicFile
