/*
 * Claims a path by creating a file that must not exist yet, and gives it up by deleting that file.
 * create() keeps the descriptor open beside the path, and release() uses both to check that the
 * file now at the path is the one it made. Separately, a check tells whether a path lies on a
 * network file system, from the statfs() number and, for FUSE, from the mount table. A function
 * set through setNetworkFileSystemCheck() replaces that check for the whole process.
 */
#include "LockFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// An empty function counts as unset, so setting one brings the built-in check back.
std::function<bool(const QString &)> &networkCheckOverride()
{
    static std::function<bool(const QString &)> check;
    return check;
}

// Kernel file systems that are reached over the network (statfs f_type).
bool isNetworkMagic(unsigned long type)
{
    switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x00C36400:  // Ceph
    case 0x73757245:  // Coda (davfs)
    case 0x564C:      // NCP
    case 0x01021997:  // 9P
    case 0x0BD00BD0:  // Lustre
    case 0x47504653:  // GPFS
    case 0x20030528:  // OrangeFS
        return true;
    default:
        return false;
    }
}

// FUSE reports this one number for local and remote file systems alike, so the mount's type has to
// settle it.
constexpr unsigned long kFuseMagic = 0x65735546;

// The type of the mount holding path, from the mount table ("fuse.sshfs").
QString mountTypeOf(const QString &path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return QString();
    QString best;
    qsizetype bestLength = -1;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // id parent major:minor root mount-point options... - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        // The optional fields vary in number, so the type is found from the dash: in "36 25 0:31 /
        // /mnt/a rw shared:1 - fuse.sshfs host rw" the mount point is field 4, the dash field 7
        // and the type field 8.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        QString point = QString::fromUtf8(fields.at(4));
        point.replace(QLatin1String("\\040"), QLatin1String(" "));
        // The added slash keeps "/mnt/a" from holding "/mnt/ab/f"; the root needs its own test, as
        // it already ends in one.
        const bool holds = point == QLatin1String("/") || path == point ||
                           path.startsWith(point + QLatin1Char('/'));
        // The deepest mount wins: for "/home/u/f", "/home" (length 5) beats "/" (length 1).
        if (holds && point.size() > bestLength) {
            bestLength = point.size();
            best = QString::fromUtf8(fields.at(dash + 1));
        }
    }
    return best;
}

bool isNetworkFuseType(const QString &type)
{
    static const QStringList network{QStringLiteral("fuse.sshfs"),     QStringLiteral("fuse.gvfsd-fuse"),
                                     QStringLiteral("fuse.rclone"),    QStringLiteral("fuse.s3fs"),
                                     QStringLiteral("fuse.curlftpfs"), QStringLiteral("fuse.glusterfs"),
                                     QStringLiteral("fuse.smbnetfs"),  QStringLiteral("fuse.davfs")};
    return network.contains(type);
}

}  // namespace

// Closes the descriptor only; a file still held stays on disk unless release() ran first.
LockFile::~LockFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

LockFile::Result LockFile::create(const QString &path, const QByteArray &content, QString *error)
{
    // An object holds one file at most, and the old one is given up even when the new one cannot
    // be made.
    release();
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the test and the creation one step, so of two programs racing for the path only
    // one gets Created.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int failure = errno;
        if (failure == EEXIST)
            return Result::AlreadyThere;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(failure));
        return Result::Failed;
    }
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // The rest of the content is given up, and the result is still Created.
        if (n <= 0)
            break;
        written += n;
    }
    // The file is there whatever its content: it holds the lock.
    m_path = path;
    m_descriptor = fd;
    return Result::Created;
}

void LockFile::release()
{
    if (m_descriptor < 0)
        return;
    struct stat made;
    struct stat there;
    const QByteArray native = QFile::encodeName(m_path);
    // The open descriptor keeps the inode number from being reused, so equal device and inode mean
    // the same file. A file that another program put at the path is left alone.
    if (::fstat(m_descriptor, &made) == 0 && made.st_nlink > 0 && ::lstat(native.constData(), &there) == 0 &&
        made.st_dev == there.st_dev && made.st_ino == there.st_ino)
        ::unlink(native.constData());
    ::close(m_descriptor);
    m_descriptor = -1;
    m_path.clear();
}

bool LockFile::isOnNetworkFileSystem(const QString &path)
{
    if (const auto &check = networkCheckOverride())
        return check(path);
    // A path that does not exist yet is judged by its directory; when statfs() fails, the answer
    // is false.
    QFileInfo info(path);
    const QString existing = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    struct statfs fs;
    if (::statfs(QFile::encodeName(existing).constData(), &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    if (isNetworkMagic(type))
        return true;
    if (type != kFuseMagic)
        return false;
    // The mount table lists real paths, so symbolic links are resolved before the comparison.
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return isNetworkFuseType(mountTypeOf(canonical.isEmpty() ? existing : canonical));
}

void LockFile::setNetworkFileSystemCheck(std::function<bool(const QString &path)> check)
{
    networkCheckOverride() = std::move(check);
}
