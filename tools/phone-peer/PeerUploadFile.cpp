/*
 * Passes an upload's bytes from the caller's thread to one writer thread through a queue with a
 * byte limit. open() has to succeed before write(), since it starts the thread that empties the
 * queue. commit() lets the queue drain, ends the thread and only then renames, while destruction
 * without it discards what is still queued. One mutex guards the queue and its counters, and one
 * condition variable wakes both sides.
 */
#include "PeerUploadFile.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace peer {

namespace {

constexpr qsizetype kMaxWaitingBytes = 32 * 1024 * 1024;

}  // namespace

UploadFile::UploadFile(const QString &target) : m_target(target), m_file(target + QStringLiteral(".XXXXXX")) {}

UploadFile::~UploadFile()
{
    stop();
}

bool UploadFile::open()
{
    if (!m_file.open() ||
        !m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther))
        return false;
    m_descriptor = m_file.handle();
    m_writer = std::thread([this] { run(); });
    return true;
}

void UploadFile::write(const QByteArray &chunk, qsizetype offset, qsizetype size)
{
    if (size <= 0)
        return;
    std::unique_lock lock(m_mutex);
    // The limit is checked before the piece is added, so one piece may overshoot it: with 31 MiB
    // waiting, a 4 MiB piece is taken and the next call blocks at 35 MiB.
    m_changed.wait(lock, [this] { return m_waitingBytes < kMaxWaitingBytes; });
    m_waiting.push_back({chunk, offset, size});
    m_waitingBytes += size;
    m_changed.notify_all();
}

void UploadFile::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;
        const Piece piece = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_writing = true;
        lock.unlock();
        const char *at = piece.chunk.constData() + piece.offset;
        // After a failure, later pieces are taken off the queue unwritten, so that write() and
        // commit() do not wait forever.
        qsizetype left = m_failed ? 0 : piece.size;
        bool failed = false;
        while (left > 0) {
            const ssize_t n = ::write(m_descriptor, at, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = true;
                break;
            }
            at += n;
            left -= n;
        }
        lock.lock();
        m_failed = m_failed || failed;
        m_writing = false;
        m_waitingBytes -= piece.size;
        m_changed.notify_all();
    }
}

void UploadFile::stop()
{
    if (!m_writer.joinable())
        return;
    {
        // What still waits is not written: the file is complete, or not wanted.
        const std::lock_guard lock(m_mutex);
        // Subtracted piece by piece because run() may still hold one, whose size it takes off
        // itself.
        for (const Piece &piece : m_waiting)
            m_waitingBytes -= piece.size;
        m_waiting.clear();
        m_stopping = true;
        m_changed.notify_all();
    }
    m_writer.join();
}

bool UploadFile::commit()
{
    if (!m_writer.joinable())
        return false;
    {
        // Every waiting byte is written before the file is renamed.
        std::unique_lock lock(m_mutex);
        // An empty queue is not enough, as run() takes a piece off before writing it.
        m_changed.wait(lock, [this] { return m_waiting.empty() && !m_writing; });
    }
    stop();
    if (m_failed)
        return false;
    // Held open, the old copy is freed when this is let go of, not while the client waits.
    m_replaced.setFileName(m_target);
    m_replaced.open(QIODevice::ReadOnly);
    // Not flushed to the disk, which a stand-in need not outlive.
    if (::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_target).constData()) != 0)
        return false;
    m_file.setAutoRemove(false);
    return true;
}

}  // namespace peer
