#include "SyncDownload.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLock = QStringLiteral(".lock");

// "<ID>.lock", "<ID>.nv3", "<ID>.nvm", ".<ID>.nv3.<random>.tmp": the ID of a name of ours, else empty.
QString idOfName(const QString &name)
{
    static const QRegularExpression ours(QStringLiteral(
        "^\\.?([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})(?:\\.lock|\\.nv3|\\.nvm|\\.nv[3m]\\.[0-9a-z]+\\.tmp)$"));
    const QRegularExpressionMatch m = ours.match(name);
    // A hidden name is only a temporary file's, a visible one never is.
    if (!m.hasMatch() || name.startsWith(QLatin1Char('.')) != name.endsWith(QStringLiteral(".tmp")))
        return QString();
    return m.captured(1);
}

QStringList namesIn(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *e = ::readdir(dir))
        names.append(QFile::decodeName(e->d_name));
    ::closedir(dir);
    return names;
}

bool sameFile(int descriptor, const QByteArray &path)
{
    struct stat held, named;
    return ::fstat(descriptor, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// The copy and the temporary files of its writing (not the lock).
void removeFilesOf(const QString &folder, const QString &id, const QStringList &names)
{
    for (const QString &name : names) {
        if (idOfName(name) == id && !name.endsWith(kLock))
            ::unlink(QFile::encodeName(folder + QLatin1Char('/') + name).constData());
    }
}

}  // namespace

QString SyncDownload::folderPath()
{
    // The base directory spec takes only an absolute path.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/Norvane/Synchronization");
}

void SyncDownload::removeLeftovers()
{
    const QString folder = folderPath();
    const QStringList names = namesIn(folder);
    QSet<QString> ids;
    for (const QString &name : names) {
        const QString id = idOfName(name);
        if (!id.isEmpty())
            ids.insert(id);
    }
    for (const QString &id : std::as_const(ids)) {
        const QByteArray lock = QFile::encodeName(folder + QLatin1Char('/') + id + kLock);
        const int fd = ::open(lock.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // A copy is written only while its lock is held, and its lock goes
            // only after it: without one, nothing is using it.
            if (errno == ENOENT)
                removeFilesOf(folder, id, names);
            continue;
        }
        // Held: its synchronisation runs, here or in another instance. Gone or
        // replaced meanwhile: its owner let it go, and this is looked at next time.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, lock)) {
            removeFilesOf(folder, id, names);
            ::unlink(lock.constData());
        }
        ::close(fd);
    }
}

std::unique_ptr<SyncDownload> SyncDownload::make(const QString &extension, QString *error)
{
    removeLeftovers();
    const QString folder = folderPath();
    // It holds copies of the user's datafiles: for the user's eyes only.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (error)
            *error = QStringLiteral("The folder \u201C%1\u201D could not be made.").arg(folder);
        return nullptr;
    }
    int err = EEXIST;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QByteArray lock = QFile::encodeName(folder + QLatin1Char('/') + id + kLock);
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            err = errno;
            if (err == EEXIST)
                continue;
            break;
        }
        // A cleaner may have taken the new lock for a leftover before it was held:
        // then it is gone, and another is made.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, lock))
            return std::unique_ptr<SyncDownload>(new SyncDownload(folder, id, extension, fd));
        ::close(fd);
    }
    if (error)
        *error = QStringLiteral("No file could be made in the folder \u201C%1\u201D: %2.")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(err)));
    return nullptr;
}

SyncDownload::SyncDownload(const QString &folder, const QString &id, const QString &extension, int lockDescriptor)
    : m_folder(folder), m_id(id), m_path(folder + QLatin1Char('/') + id + extension), m_lock(lockDescriptor)
{
}

SyncDownload::~SyncDownload()
{
    removeFilesOf(m_folder, m_id, namesIn(m_folder));
    // The lock goes last, still held: a cleaner that opened it meanwhile finds it gone.
    ::unlink(QFile::encodeName(m_folder + QLatin1Char('/') + m_id + kLock).constData());
    ::close(m_lock);
}
