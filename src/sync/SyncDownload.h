#pragma once

// The copy a synchronisation downloads from the phone, and the folder such
// copies live in: $XDG_CACHE_HOME/Norvane/Synchronization (by default
// ~/.cache/Norvane/Synchronization). Not the Datafiles folder: nothing there
// may show a copy in the Datafiles menu or in a folder the user backs up or
// shares. A copy is only read (merged, or sent back as it came), never put in
// a datafile's place, so it need not be on a datafile's file system; and it is
// on disk, not in the runtime folder's memory, since a datafile may be large.
//
// Each copy has a lock file of its own, held (flock) by its synchronisation
// from before the copy is written until after it is removed, so that any
// instance of the application tells a copy in use from one a killed
// synchronisation left. removeLeftovers() removes the latter, and only files
// of the folder's own naming: "<ID>.lock", "<ID>.nv3" / "<ID>.nvm" and the
// temporary files of their writing.

#include <QString>

#include <memory>

class SyncDownload {
public:
    // A new place for a copy with extension (".nv3" or ".nvm"), held until this
    // goes; leftovers go first. Nothing (and why in *error) when the folder
    // cannot be made or written.
    static std::unique_ptr<SyncDownload> make(const QString &extension, QString *error = nullptr);
    // Removes the copy and what its writing left, then gives up the lock.
    ~SyncDownload();
    SyncDownload(const SyncDownload &) = delete;
    SyncDownload &operator=(const SyncDownload &) = delete;

    QString path() const { return m_path; }

    static QString folderPath();
    // Removes what synchronisations that no longer run left in the folder.
    static void removeLeftovers();

private:
    SyncDownload(const QString &folder, const QString &id, const QString &extension, int lockDescriptor);

    QString m_folder;
    QString m_id;
    QString m_path;
    int m_lock = -1;
};
