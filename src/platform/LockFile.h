#pragma once

// A lock file that marks a shared file as in use, and whether a file lies on a
// network file system.
//
// The lock is made exclusively: when a file is already there, someone else
// holds the lock. Its maker removes it, and only while it is still the file it
// made (a lock another copy put in place after this one was deleted stays):
// the maker keeps the file open, so no other file can take its place on disk
// under the same identity.

#include <QByteArray>
#include <QString>

#include <functional>

class LockFile {
public:
    enum class Result { Created, AlreadyThere, Failed };

    LockFile() = default;
    // Lets go of the file without removing it.
    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // Makes the file at path with content, unless a file (or a link) is there
    // already. error: why it failed, for Failed.
    Result create(const QString &path, const QByteArray &content, QString *error = nullptr);
    // Whether this object made a lock that it has not removed.
    bool isHeld() const { return m_descriptor >= 0; }
    QString path() const { return m_path; }
    // Removes the lock this object made, when the file there is still that one;
    // forgets it either way. Failures are ignored.
    void release();

    // Whether the file system holding path is reached over the network (NFS,
    // SMB/CIFS, AFS, Ceph, 9P, sshfs and other network FUSE mounts). A path that
    // does not exist is asked about through its folder.
    static bool isOnNetworkFileSystem(const QString &path);
    // Tests answer the question themselves; nothing puts the real check back.
    static void setNetworkFileSystemCheck(std::function<bool(const QString &path)> check);

private:
    QString m_path;
    int m_descriptor = -1;  // the file made, kept open
};
