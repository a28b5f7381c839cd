#pragma once

// The temporary file an upload is stored in as it arrives, beside its target:
// its bytes are written on a thread of its own, so the socket is read on while
// the disk takes them, and only a few megabytes wait at a time. Renamed over
// the target once the upload is complete; removed when it is not.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace peer {

class UploadFile {
public:
    explicit UploadFile(const QString &target);
    // An upload not renamed over its target is removed.
    ~UploadFile();
    UploadFile(const UploadFile &) = delete;
    UploadFile &operator=(const UploadFile &) = delete;

    // Makes the file, readable by all and writable by its owner.
    bool open();
    // Queues size bytes of chunk from offset, which are kept, not copied; waits
    // while too many wait.
    void write(const QByteArray &chunk, qsizetype offset, qsizetype size);
    // Writes what waits and renames the file over its target; false when a
    // write or the rename failed.
    bool commit();

private:
    struct Piece {
        QByteArray chunk;
        qsizetype offset;
        qsizetype size;
    };

    void run();
    void stop();

    QString m_target;
    QTemporaryFile m_file;
    QFile m_replaced;  // the target's old copy, let go of once the reply is out
    int m_descriptor = -1;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Piece> m_waiting;
    qsizetype m_waitingBytes = 0;
    bool m_writing = false;
    bool m_stopping = false;
    bool m_failed = false;
};

}  // namespace peer
