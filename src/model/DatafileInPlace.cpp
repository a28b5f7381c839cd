/*
 * Changes runs of bytes inside a datafile without rewriting the whole of it, and undoes such a
 * change if it was cut short. write checks the runs, saves the bytes they will cover in a locked
 * rollback file, flushes that, and only then touches the datafile; the rollback file is removed
 * once the datafile is flushed. recover takes the same lock, reads the rollback file and puts its
 * bytes back through putBack, which write also uses when a step fails. The order of the flushes is
 * what keeps the old bytes on disk for as long as they may be needed.
 */
#include "DatafileInPlace.h"

#include "Log.h"
#include "plist/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DatafileInPlace {

namespace {

// Compared with a count of runs that starts at 0, so -1 never matches; the write it stops sets it
// back to -1.
std::atomic<int> s_crashAfterRuns{-1};

constexpr char magic[] = "norvane rollback 1\n";
// The terminating zero is left out: the array has 20 bytes, the mark in the file 19.
constexpr qsizetype magicLength = qsizetype(sizeof magic - 1);

quint64 fnv1a(QByteArrayView bytes)
{
    quint64 hash = 14695981039346656037ull;
    for (const char c : bytes) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would give another sum there.
        hash ^= quint8(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The value goes in as it lies in memory, so take must read the same types in the same order and
// with the same byte order.
template <typename T>
void append(QByteArray &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), qsizetype(sizeof value));
}

// Moves the view past the value only when there were enough bytes; otherwise both the view and the
// value stay as they were.
template <typename T>
bool take(QByteArrayView &in, T *value)
{
    if (in.size() < qsizetype(sizeof(T)))
        return false;
    // Copied rather than cast, as run bytes of any length may leave the next number unaligned.
    std::memcpy(value, in.data(), sizeof(T));
    in = in.sliced(qsizetype(sizeof(T)));
    return true;
}

bool writeAll(int fd, const char *data, qint64 size, qint64 at)
{
    while (size > 0) {
        // pwrite may write less than asked, so the loop goes on from where it stopped. A result of
        // 0 counts as a failure, or the loop might not end.
        const ssize_t n = ::pwrite(fd, data, size_t(size), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        at += n;
    }
    return true;
}

// A new or removed name is on disk only once its folder is flushed. Failures are ignored here.
void syncFolderOf(const QString &path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Puts the old bytes back into the open datafile and flushes it.
bool putBack(int fd, const Rollback &rollback)
{
    // The runs go to fixed places, so doing this again after another interruption gives the same
    // file. Cutting to the old size comes after them and undoes a longer or shorter last run.
    for (const Run &run : rollback.runs)
        if (!writeAll(fd, run.bytes.constData(), run.bytes.size(), run.at))
            return false;
    return ::ftruncate(fd, rollback.size) == 0 && ::fsync(fd) == 0;
}

// Locks the rollback file, giving a writer in another process a few seconds to end.
bool lockWithin(int fd, int ms)
{
    for (int waited = 0;; waited += 10) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // With ms at 5000 the lock is tried at 0, 10, 20 and so on up to 5000, about five seconds
        // in all.
        if (waited >= ms)
            return false;
        QThread::msleep(10);
    }
}

}  // namespace

QString rollbackPath(const QString &path)
{
    const QFileInfo info(path);
    // Beside the datafile and hidden: /data/Home.dat gives /data/.Home.dat.rollback.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".rollback");
}

// The mark, four 8-byte numbers, then for each run its place, its length and its bytes, and last a
// checksum. One run of 5 bytes makes 19 + 32 + 16 + 5 + 8 = 80 bytes.
QByteArray rollbackContents(const Rollback &rollback)
{
    QByteArray out(magic, magicLength);
    append(out, rollback.device);
    append(out, rollback.inode);
    append(out, rollback.size);
    append(out, quint64(rollback.runs.size()));
    for (const Run &run : rollback.runs) {
        append(out, run.at);
        append(out, qint64(run.bytes.size()));
        out.append(run.bytes);
    }
    // The sum is worked out before it is appended, so it covers everything ahead of it and not
    // itself.
    append(out, fnv1a(out));
    return out;
}

std::optional<Rollback> readRollback(QByteArrayView contents)
{
    // At least 27 bytes are needed, which also keeps the subtraction below from going under the
    // length of the mark.
    if (contents.size() < magicLength + qsizetype(sizeof(quint64)) || !contents.startsWith(QByteArrayView(magic, magicLength)))
        return std::nullopt;
    const QByteArrayView body = contents.first(contents.size() - qsizetype(sizeof(quint64)));
    quint64 sum = 0;
    std::memcpy(&sum, contents.data() + body.size(), sizeof sum);
    if (sum != fnv1a(body))
        return std::nullopt;
    QByteArrayView in = body.sliced(magicLength);
    Rollback rollback;
    quint64 count = 0;
    if (!take(in, &rollback.device) || !take(in, &rollback.inode) || !take(in, &rollback.size) || !take(in, &count) ||
        rollback.size < 0)
        return std::nullopt;
    qint64 end = 0;
    // The count is not used to reserve memory: each run must take at least 16 bytes from what is
    // left, so a count too large soon ends in a refusal.
    for (quint64 i = 0; i < count; ++i) {
        Run run;
        qint64 length = 0;
        // As end starts at 0, a negative place is refused along with overlapping runs. The last
        // test subtracts the length instead of adding it to the place, so it cannot overflow.
        if (!take(in, &run.at) || !take(in, &length) || length < 0 || length > in.size() || run.at < end ||
            run.at > rollback.size - length)
            return std::nullopt;
        run.length = length;
        run.bytes = in.first(qsizetype(length)).toByteArray();
        in = in.sliced(qsizetype(length));
        end = run.at + length;
        rollback.runs.push_back(std::move(run));
    }
    // Bytes left over mean that the count does not fit the contents.
    if (!in.isEmpty())
        return std::nullopt;
    return rollback;
}

Outcome write(const QString &path, const DiskIdentity &expected, const char *fileBytes, std::vector<Run> runs,
              QString *error)
{
    // Runs that change nothing are left out; every run but the last keeps its length.
    std::erase_if(runs, [&](const Run &run) {
        return run.length == run.bytes.size() && std::memcmp(fileBytes + run.at, run.bytes.constData(), size_t(run.length)) == 0;
    });
    // size becomes the length after the write. In a file of 1000 bytes, a last run at 900 of
    // length 100 with 120 new bytes gives 1020; with 60 new bytes it gives 960.
    qint64 size = expected.size, end = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run &run = runs[i];
        if (run.at < end || run.length < 0 || run.at + run.length > expected.size)
            return Outcome::NotWritten;
        const bool last = i + 1 == runs.size();
        if (run.length != run.bytes.size() && !(last && run.at + run.length == expected.size))
            return Outcome::NotWritten;
        end = run.at + run.length;
        if (last && end == expected.size)
            size = run.at + run.bytes.size();
    }
    if (runs.empty())
        return Outcome::Written;

    Rollback rollback{expected.device, expected.inode, expected.size, {}};
    // The old bytes are copied now, since fileBytes may be a mapping that shows the new ones once
    // they are written.
    for (const Run &run : runs)
        rollback.runs.push_back({run.at, run.length, QByteArray(fileBytes + run.at, qsizetype(run.length))});
    const QString journal = rollbackPath(path);
    const QByteArray journalName = QFile::encodeName(journal);
    // One there already is another write's, or what a cut-off one left: not ours to touch.
    const int jfd = ::open(journalName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (jfd < 0)
        return Outcome::NotWritten;
    const QByteArray contents = rollbackContents(rollback);
    // The old bytes must be on disk before the first new one is written, or a crash could leave a
    // half-written datafile with nothing to restore it from.
    if (::flock(jfd, LOCK_EX) != 0 || !writeAll(jfd, contents.constData(), contents.size(), 0) || ::fsync(jfd) != 0) {
        ::unlink(journalName.constData());
        ::close(jfd);
        return Outcome::NotWritten;
    }
    syncFolderOf(journal);

    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    // The identity is taken from the open descriptor, not the path, so the file that was checked
    // is the one written.
    const std::optional<DiskIdentity> now = fd >= 0 ? DiskIdentity::ofDescriptor(fd) : std::nullopt;
    if (!now || *now != expected) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(journalName.constData());
        ::close(jfd);
        return Outcome::NotWritten;
    }
    int err = 0;
    int written = 0;
    // As a crash leaves it: the datafile partly written, the rollback file in place.
    auto crashed = [&] {
        if (written != s_crashAfterRuns.load())
            return false;
        s_crashAfterRuns.store(-1);
        ::close(fd);
        ::close(jfd);
        if (error)
            *error = AtomicFile::failureText(path, EIO);
        return true;
    };
    for (const Run &run : runs) {
        if (crashed())
            return Outcome::Failed;
        if (!writeAll(fd, run.bytes.constData(), run.bytes.size(), run.at)) {
            // A pwrite that returns 0 reports no error of its own, so EIO stands in when errno is
            // empty.
            err = errno ? errno : EIO;
            break;
        }
        ++written;
    }
    if (!err && crashed())
        return Outcome::Failed;
    // Writing past the end has already made a longer file; this call matters when the last run is
    // shorter.
    if (!err && size != expected.size && ::ftruncate(fd, size) != 0)
        err = errno;
    // The datafile has to be flushed before the rollback file goes, as until then only the latter
    // surely holds a whole state.
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (err) {
        // The old bytes go back at once; failing that, at the next reading.
        if (putBack(fd, rollback))
            ::unlink(journalName.constData());
        else
            Log::warning(QStringLiteral("The file %1 is put back as it was when it is next opened").arg(path));
        ::close(fd);
        ::close(jfd);
        if (error)
            *error = AtomicFile::failureText(path, err);
        return Outcome::Failed;
    }
    ::close(fd);
    ::unlink(journalName.constData());
    // Without this the removed name could return after a power cut, and the next reading would
    // undo a finished write.
    syncFolderOf(journal);
    ::close(jfd);
    return Outcome::Written;
}

void recover(const QString &path)
{
    const QString journal = rollbackPath(path);
    const QByteArray journalName = QFile::encodeName(journal);
    const int jfd = ::open(journalName.constData(), O_RDONLY | O_CLOEXEC);
    if (jfd < 0)
        return;
    struct stat held, named;
    // Once the lock is had, the rollback file must still be the one named: a
    // writer that ended meanwhile removed it.
    if (!lockWithin(jfd, 5000) || ::fstat(jfd, &held) != 0 || ::stat(journalName.constData(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        ::close(jfd);
        return;
    }
    QFile file;
    std::optional<Rollback> rollback;
    // The handle stays open when the QFile is closed, because closing it would give up the lock.
    if (file.open(jfd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        rollback = readRollback(file.readAll());
    file.close();
    // True once the rollback file has no more use; while false, it stays for the next reading to
    // try again.
    bool done = false;
    if (!rollback) {
        // Cut off while it was written: the datafile was not touched yet.
        done = true;
    } else {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        struct stat st;
        if (fd < 0 && errno == ENOENT) {
            // The datafile is gone: nothing to put back into.
            done = true;
        } else if (fd >= 0 && ::fstat(fd, &st) == 0) {
            // The size is not compared, since the cut-off write may have changed it.
            if (quint64(st.st_dev) != rollback->device || quint64(st.st_ino) != rollback->inode) {
                // The datafile was replaced since: this one is left from another.
                done = true;
            } else if (putBack(fd, *rollback)) {
                Log::system(QStringLiteral("A write of %1 was cut off; the file is as it was before it").arg(path));
                done = true;
            }
        }
        if (fd >= 0)
            ::close(fd);
        if (!done)
            Log::warning(QStringLiteral("A cut-off write of %1 could not be put back: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (done) {
        ::unlink(journalName.constData());
        syncFolderOf(journal);
    }
    ::close(jfd);
}

void simulateCrashAfterRuns(int runs)
{
    s_crashAfterRuns.store(runs);
}

}  // namespace DatafileInPlace
