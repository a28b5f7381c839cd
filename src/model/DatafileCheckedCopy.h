#pragma once

// A copy of a datafile written beside its file from one snapshot of it, flushed
// to disk, read back and found to hold the text made. Offered to its document,
// the next save of that file as that type puts it in place instead of making
// and writing the same text again, when what the save takes holds exactly what
// the copy was made from. Its file goes with the last share of it, or at once
// with withdraw() (as soon as it is written, when that is still under way).

#include <QString>

#include <memory>
#include <mutex>

namespace AtomicFile {
class Kept;
}
class DatafileSnapshot;

class DatafileCheckedCopy {
public:
    DatafileCheckedCopy(const QString &path, const QString &typeName);
    ~DatafileCheckedCopy();
    DatafileCheckedCopy(const DatafileCheckedCopy &) = delete;
    DatafileCheckedCopy &operator=(const DatafileCheckedCopy &) = delete;

    const QString &path() const { return m_path; }
    const QString &typeName() const { return m_typeName; }

    // On the worker that wrote it: the file, made from snapshot and checked.
    // Removed at once when the copy was withdrawn meanwhile.
    void setFile(std::shared_ptr<const DatafileSnapshot> snapshot, std::unique_ptr<AtomicFile::Kept> file);
    // Removes the file, now or once it is written; nothing is offered after this.
    void withdraw();
    // For a save of path as typeName that would write snapshot: the file to put
    // in place when the copy holds just that, else nothing. Either way the copy
    // is withdrawn.
    std::unique_ptr<AtomicFile::Kept> takeFor(const QString &path, const QString &typeName,
                                              const DatafileSnapshot &snapshot);

private:
    struct Contents {
        std::unique_ptr<AtomicFile::Kept> file;
        std::shared_ptr<const DatafileSnapshot> snapshot;
    };
    // Takes out what it holds; nothing is offered after this.
    Contents takeContents();

    const QString m_path;
    const QString m_typeName;
    std::mutex m_mutex;
    bool m_withdrawn = false;
    std::shared_ptr<const DatafileSnapshot> m_snapshot;
    std::unique_ptr<AtomicFile::Kept> m_file;
};
