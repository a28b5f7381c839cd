#pragma once

// Writing a few runs of a datafile's bytes where they stand, for writes that
// change little of a large file (the settings at its end, a record's stamp of
// the same length): the whole file is neither copied nor replaced.
//
// A crash must still leave the old file or the new one, so the bytes about to
// be overwritten go first into a rollback file beside the datafile, flushed to
// disk, and the rollback file goes once the datafile is flushed. A rollback
// file found when the datafile is next read means the write may have been cut
// off: its bytes are put back, which gives the file as it was before the write.
// The writer holds a lock on the rollback file while it writes, so a reader in
// another process waits for it rather than putting back a write in progress.

#include "DatafileSplice.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace DatafileInPlace {

// The bytes from at to at + length replaced by bytes; only the last run (the
// one reaching the end of the file) may change the file's length.
struct Run {
    qint64 at = 0;
    qint64 length = 0;
    QByteArray bytes;
};

enum class Outcome {
    Written,     // the file holds the runs and is flushed
    NotWritten,  // nothing was changed: the caller writes the file otherwise
    Failed,      // the write failed; the file is as it was (or is put back at its next reading)
};

// Writes the runs into the file at path, which must still be the one expected,
// whose bytes as they stand are given (the file mapped). The runs are in the
// file's order and do not overlap. On a worker.
Outcome write(const QString &path, const DiskIdentity &expected, const char *fileBytes, std::vector<Run> runs,
              QString *error);

// Puts back what a write cut off left, if anything, before path is read.
// Waits a moment for a write in progress in another process.
void recover(const QString &path);

// The rollback file of a datafile.
QString rollbackPath(const QString &path);

// A rollback file's contents, read: the file it belongs to and its bytes as
// they were. Nothing when the contents are not a whole rollback file (one cut
// off while it was written, whose datafile the write had not touched yet).
struct Rollback {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    std::vector<Run> runs;  // the old bytes
};
std::optional<Rollback> readRollback(QByteArrayView contents);
QByteArray rollbackContents(const Rollback &rollback);

// Tests only: the next write stops, as a crash would, once this many runs of
// the datafile are written (the rollback file left behind); -1: never.
void simulateCrashAfterRuns(int runs);

}  // namespace DatafileInPlace
