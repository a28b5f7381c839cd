#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>
#include <system_error>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

std::atomic<qint64> g_diskFullAfter{-1};

std::mutex g_hookMutex;
std::function<void(const QString &)> g_temporaryFileReady;

// The temporary files this process is writing. Their locks keep other processes
// away; within one process a lock may not (flock on some network file systems
// falls back to per-process locks), so the cleaner also asks here. One mutex
// makes a writer's registering and a cleaner's removing take turns.
std::mutex g_activeMutex;
std::set<QByteArray> g_active;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "." name "." then lower-case letters and digits (the random part) then ".tmp".
bool isTemporaryName(const char *name, const QByteArray &prefix)
{
    const size_t n = std::strlen(name);
    const size_t p = size_t(prefix.size());
    if (n <= p + 4 || std::memcmp(name, prefix.constData(), p) != 0 || std::memcmp(name + n - 4, ".tmp", 4) != 0)
        return false;
    for (const char *c = name + p; c < name + n - 4; ++c) {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z')))
            return false;
    }
    return true;
}

// Removes the temporary files of earlier writes of the file that no writer holds
// any more: their writer was killed before it could rename or remove them.
void removeLeftovers(const QByteArray &folder, const QByteArray &fileName)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = '.' + fileName + '.';
    QList<QByteArray> found;
    while (const dirent *e = ::readdir(dir)) {
        if (isTemporaryName(e->d_name, prefix))
            found.append(folder + '/' + e->d_name);
    }
    ::closedir(dir);
    for (const QByteArray &path : found) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        {
            std::lock_guard lock(g_activeMutex);
            if (!g_active.count(path) && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
                && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 && sameFile(held, named))
                ::unlink(path.constData());
        }
        ::close(fd);
    }
}

// Makes and locks a new temporary file; -1 (errno set) when none could be made.
int makeTemporaryFile(const QByteArray &folder, const QByteArray &fileName, QByteArray &temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder + "/." + fileName + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A cleaner may have taken the new file for a leftover before it was locked:
        // then it is (or is about to be) gone, and another name is tried.
        bool mine = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (mine) {
            std::lock_guard lock(g_activeMutex);
            struct stat held, named;
            mine = ::fstat(fd, &held) == 0 && ::lstat(temp.constData(), &named) == 0 && sameFile(held, named);
            if (mine)
                g_active.insert(temp);
        }
        if (mine)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

void forgetTemporaryFile(const QByteArray &temp)
{
    std::lock_guard lock(g_activeMutex);
    g_active.erase(temp);
}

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

// Copies length bytes of from at offset to the end of fd, in the kernel where it
// can; the test seam's full disk applies as to writeAll.
bool copyAll(int from, qint64 offset, qint64 length, int fd, qint64 &total, int &err)
{
    const qint64 limit = g_diskFullAfter.load();
    off64_t in = offset;
    bool kernel = true;
    std::vector<char> buffer;
    while (length > 0) {
        size_t chunk = size_t(std::min<qint64>(length, qint64(1) << 30));
        if (limit >= 0) {
            if (total >= limit) {
                err = ENOSPC;
                return false;
            }
            chunk = std::min<size_t>(chunk, size_t(limit - total));
        }
        ssize_t n;
        if (kernel) {
            n = ::copy_file_range(from, &in, fd, nullptr, chunk, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                // Not between these two files: through a buffer of our own.
                kernel = false;
                continue;
            }
        } else {
            buffer.resize(size_t(1) << 20);
            n = ::pread(from, buffer.data(), std::min(chunk, buffer.size()), in);
            if (n > 0) {
                qint64 before = total;
                if (!writeAll(fd, buffer.data(), size_t(n), total, err))
                    return false;
                total = before;
                in += n;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            // The file to copy from ended before the run did.
            err = EIO;
            return false;
        }
        length -= n;
        total += n;
    }
    return true;
}

// Sends what a long write has written to the disk as it goes, a window at a
// time, rather than all of it at the end: the disk works while the rest is
// made, the final flush has little left to do, and the file's dirty pages never
// pile up to where the system holds every write back to make room for them.
class FlushBehind {
public:
    static constexpr qint64 window = qint64(32) << 20;

    explicit FlushBehind(bool enabled) : m_enabled(enabled) {}

    void wrote(int fd, qint64 total)
    {
        if (!m_enabled || total - m_started < window)
            return;
        // The window before the one now started has had its time: wait for it.
        if (m_started > m_waited)
            ::sync_file_range(fd, m_waited, m_started - m_waited,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        m_waited = m_started;
        ::sync_file_range(fd, m_started, total - m_started, SYNC_FILE_RANGE_WRITE);
        m_started = total;
    }

private:
    bool m_enabled;
    qint64 m_started = 0;
    qint64 m_waited = 0;
};

// Hands over contents given in pieces, in order.
Producer producerOf(const QList<QByteArray> &pieces)
{
    return [&pieces](const Put &put, QString *) {
        for (const QByteArray &piece : pieces)
            if (!put(piece))
                return false;
        return true;
    };
}

}  // namespace

QString failureText(const QString &path, int err)
{
    return QStringLiteral("The file \u201C%1\u201D could not be saved because %2.")
        .arg(QFileInfo(path).fileName(), reasonText(err));
}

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

void onTemporaryFileReady(std::function<void(const QString &)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_temporaryFileReady = std::move(hook);
}

bool write(const QString &path, const QByteArray &data, QString *error, Flush flush)
{
    return write(path, QList<QByteArray>{data}, error, flush);
}

bool write(const QString &path, const QList<QByteArray> &pieces, QString *error, Flush flush)
{
    return writeProduced(path, producerOf(pieces), error, flush);
}

namespace {

// A temporary file written in full beside its target and closed; the second
// descriptor keeps its lock until it is renamed or removed.
struct Written {
    QByteArray temp;
    QByteArray target;
    QByteArray folder;
    int lockFd = -1;
    bool replacesFile = false;  // a regular file was there when the write began
};

// Closes fd on a thread of its own: the last close of a replaced file frees its
// blocks and pages, which for a large file holds the caller up a moment.
void closeAside(int fd)
{
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error &) {
        ::close(fd);
    }
}

// Writes the temporary file of a write of path; false (and why in *error) when
// it could not be, with nothing left of it.
bool writeTemporary(const QString &path, const SplicingProducer &produce, QString *error, Flush flush, Written &out)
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
            *error = failureText(path, EISDIR);
        return false;
    }
    // The rename would replace a file that may not be written; refuse it as a plain write would.
    if (exists && ::access(nativeTarget.constData(), W_OK) != 0) {
        if (error)
            *error = failureText(path, errno);
        return false;
    }

    // A hidden name that no file browser or datafile list shows, in the same folder
    // so that the rename cannot cross file systems.
    const QByteArray nativeName = QFile::encodeName(targetInfo.fileName());
    removeLeftovers(nativeFolder, nativeName);
    QByteArray temp;
    int err = 0;
    const int fd = makeTemporaryFile(nativeFolder, nativeName, temp);
    if (fd < 0) {
        if (error)
            *error = failureText(path, errno);
        return false;
    }
    // Known to this process's cleaners until it is handed on, renamed or removed.
    struct Held {
        const QByteArray &temp;
        bool handedOn = false;
        ~Held()
        {
            if (!handedOn)
                forgetTemporaryFile(temp);
        }
    } held{temp};
    {
        std::function<void(const QString &)> hook;
        {
            std::lock_guard lock(g_hookMutex);
            hook = g_temporaryFileReady;
        }
        if (hook)
            hook(QFile::decodeName(temp));
    }
    auto abandon = [&](int code) {
        ::unlink(temp.constData());
        ::close(fd);
        if (error)
            *error = failureText(path, code);
        return false;
    };
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);
    qint64 written = 0;
    bool putFailed = false;
    QString reason;
    FlushBehind behind(flush == Flush::ToDisk);
    const Put put = [&](const QByteArray &piece) {
        putFailed = !writeAll(fd, piece.constData(), size_t(piece.size()), written, err);
        behind.wrote(fd, written);
        return !putFailed;
    };
    const Copy copy = [&](int from, qint64 offset, qint64 length) {
        // In windows, so that the disk has each while the next is copied.
        while (length > 0 && !putFailed) {
            const qint64 run = std::min(length, FlushBehind::window);
            putFailed = !copyAll(from, offset, run, fd, written, err);
            behind.wrote(fd, written);
            offset += run;
            length -= run;
        }
        return !putFailed;
    };
    if (!produce(put, copy, &reason)) {
        if (putFailed || reason.isEmpty())
            return abandon(putFailed ? err : EIO);
        ::unlink(temp.constData());
        ::close(fd);
        if (error)
            *error = reason;
        return false;
    }
    if (flush == Flush::ToDisk && ::fsync(fd) != 0)
        return abandon(errno);
    // Closing reports the last write errors of some file systems; a second
    // descriptor keeps the lock until the rename is done.
    const int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lockFd < 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        err = errno;
        ::unlink(temp.constData());
        ::close(lockFd);
        if (error)
            *error = failureText(path, err);
        return false;
    }
    held.handedOn = true;
    out = {temp, nativeTarget, nativeFolder, lockFd, exists && S_ISREG(old.st_mode)};
    return true;
}

// Lets go of a temporary file that was not renamed: removed, its lock and its name given up.
void dropTemporary(Written &file)
{
    ::unlink(file.temp.constData());
    ::close(file.lockFd);
    forgetTemporaryFile(file.temp);
    file.lockFd = -1;
}

// Puts the written file in its target's place; false (and why in *error) when
// the rename failed, the temporary file then removed.
bool putInPlace(const QString &path, Written &file, QString *error, Flush flush)
{
    // Held open across the rename, the file replaced goes when this is closed.
    const int replaced =
        file.replacesFile ? ::open(file.target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    const bool renamed = ::rename(file.temp.constData(), file.target.constData()) == 0;
    const int err = errno;
    if (replaced >= 0)
        closeAside(replaced);
    if (!renamed) {
        dropTemporary(file);
        if (error)
            *error = failureText(path, err);
        return false;
    }
    ::close(file.lockFd);
    forgetTemporaryFile(file.temp);
    file.lockFd = -1;
    if (flush == Flush::NotNeeded)
        return true;
    // The rename itself reaches the disk with the folder. Some file systems cannot
    // sync a folder; the new file is in place either way.
    const int dirFd = ::open(file.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace

bool writeProduced(const QString &path, const Producer &produce, QString *error, Flush flush)
{
    Written file;
    const SplicingProducer produceAll = [&produce](const Put &put, const Copy &, QString *reason) {
        return produce(put, reason);
    };
    return writeTemporary(path, produceAll, error, flush, file) && putInPlace(path, file, error, flush);
}

bool writeSpliced(const QString &path, const SplicingProducer &produce, QString *error)
{
    Written file;
    return writeTemporary(path, produce, error, Flush::ToDisk, file) && putInPlace(path, file, error, Flush::ToDisk);
}

struct Kept::Parts {
    QString path;
    Written file;
};

Kept::Kept(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}

Kept::~Kept()
{
    if (m_parts->file.lockFd >= 0)
        dropTemporary(m_parts->file);
}

QString Kept::temporaryPath() const
{
    return QFile::decodeName(m_parts->file.temp);
}

bool Kept::install(QString *error)
{
    if (m_parts->file.lockFd < 0) {
        if (error)
            *error = failureText(m_parts->path, ENOENT);
        return false;
    }
    return putInPlace(m_parts->path, m_parts->file, error, Flush::ToDisk);
}

std::unique_ptr<Kept> keep(const QString &path, const QList<QByteArray> &pieces, QString *error)
{
    auto parts = std::make_unique<Kept::Parts>();
    parts->path = path;
    const Producer produce = producerOf(pieces);
    const SplicingProducer produceAll = [&produce](const Put &put, const Copy &, QString *reason) {
        return produce(put, reason);
    };
    if (!writeTemporary(path, produceAll, error, Flush::ToDisk, parts->file))
        return nullptr;
    return std::make_unique<Kept>(std::move(parts));
}

}  // namespace AtomicFile
