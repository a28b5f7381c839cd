#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Writes a file so that a reader, or a crash at any moment, sees either the old
// file or the new one, never a torn one: a temporary file in the same folder,
// flushed to disk, renamed over the target, then the folder synced.
//
// A writer holds a lock on its temporary file until the rename; a temporary file
// beside the target that nobody holds is what a killed save left behind, and the
// next write of the same file removes it.
namespace AtomicFile {

// A copy that need not outlive a crash (a download being merged, a file made to
// be sent) is written without the flushes: readers still see it whole or not at all.
enum class Flush { ToDisk, NotNeeded };

// False (and a text for the user in *error) when the file could not be written; the old file is then intact.
bool write(const QString &path, const QByteArray &data, QString *error = nullptr, Flush flush = Flush::ToDisk);
// The same for contents given in pieces that follow one another.
bool write(const QString &path, const QList<QByteArray> &pieces, QString *error = nullptr, Flush flush = Flush::ToDisk);
// The same for contents made while they are written: produce hands them to put
// piece by piece (put answers false once the file cannot take them) and answers
// false, with a reason for the user in *reason, when it could not make them all.
using Put = std::function<bool(const QByteArray &piece)>;
using Producer = std::function<bool(const Put &put, QString *reason)>;
bool writeProduced(const QString &path, const Producer &produce, QString *error = nullptr, Flush flush = Flush::ToDisk);
// The same for contents that are partly runs of another file's bytes: produce
// also hands copy those runs (length bytes of the open file from at offset),
// which the system copies without their passing through this process.
using Copy = std::function<bool(int from, qint64 offset, qint64 length)>;
using SplicingProducer = std::function<bool(const Put &put, const Copy &copy, QString *reason)>;
bool writeSpliced(const QString &path, const SplicingProducer &produce, QString *error = nullptr);

// A file written as write() writes it (flushed to disk), kept under its
// temporary name beside path, held, until install() puts it in path's place
// (renamed over it, the folder synced). A Kept that goes without being
// installed removes its file.
class Kept {
public:
    struct Parts;
    explicit Kept(std::unique_ptr<Parts> parts);
    ~Kept();
    Kept(const Kept &) = delete;
    Kept &operator=(const Kept &) = delete;

    QString temporaryPath() const;
    // False (and a text for the user in *error) when it could not be put in
    // place (or was already): the old file is then intact and this one gone.
    bool install(QString *error = nullptr);

private:
    std::unique_ptr<Parts> m_parts;
};
// Nothing (and why in *error) when the file could not be written.
std::unique_ptr<Kept> keep(const QString &path, const QList<QByteArray> &pieces, QString *error = nullptr);

// The end of "... could not be saved because ___." for an errno value.
QString reasonText(int err);
// "The file “name” could not be saved because ___." for path and an errno value.
QString failureText(const QString &path, int err);

// Tests only: every later write fails as on a full disk once this many bytes of
// the file are written (-1: never).
void simulateDiskFullAfter(qint64 bytes);
// Tests only: called by every later write with the path of its temporary file,
// once that file is made and locked and before anything is written into it
// (nothing: no call).
void onTemporaryFileReady(std::function<void(const QString &temporaryPath)> hook);

}  // namespace AtomicFile
