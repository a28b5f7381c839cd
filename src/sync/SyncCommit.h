#pragma once

// Writing the result of a synchronisation, each step checked:
//   1. the merged datafile, its flags cleared and "DeletedRecords" emptied, is
//      written over the other copy (the sync file);
//   2. that file is read back and must hold what the datafile holds;
//   3. only then is the datafile saved to its own file.
// When a step fails, the flags and deletions are put back as they were (the
// merged records stay), the other copy gets its earlier bytes back, and an alert
// on the local window says what failed: the next synchronisation picks up where
// this one stopped. A save that did not write (a window that may not save, a
// read-only datafile) counts as failed.
//
// The steps go through a SyncWriter, the document's own write and save; tests
// put one in that fails at a chosen step.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DatafileCheckedCopy;
class DatafileDocument;
class EditorWindowController;

class SyncWriter {
public:
    using Done = std::function<void(bool ok, const QString &error)>;

    virtual ~SyncWriter();

    // Writes a copy of the document to path, behind the document's other writes;
    // the document keeps its file and its edited state. done runs on the main thread.
    virtual void writeCopy(DatafileDocument *document, const QString &path, const QString &typeName, Done done);
    // The copy to be sent: its text made behind the document's other writes
    // from what the document holds when its turn comes (refused as a copy's
    // write would be), and looked at by check on the worker (why it may not
    // go, or nothing). Once it may go, ready(text) runs on the main thread at
    // once, and beside the sending the worker writes the text to copy's file
    // beside the document's file, flushed, reads it back and compares it byte
    // for byte: copy keeps the file only when all of that worked, and nothing
    // of the sending depends on it. Otherwise ready(nothing, why).
    using TextCheck = std::function<QString(const QList<QByteArray> &text)>;
    using TextReady = std::function<void(std::optional<QList<QByteArray>> text, const QString &error)>;
    virtual void writeCheckedCopy(DatafileDocument *document, const std::shared_ptr<DatafileCheckedCopy> &copy,
                                  TextCheck check, TextReady ready);
    // Tests only: runs on the worker once a checked copy is written, before it is read back.
    static void onCheckedCopyWritten(std::function<void(const QString &path)> hook);
    // Whether the file at path holds what the document holds: the Sync ID, the
    // records and catalog entries, each record's change flag and the deletions.
    virtual bool readBack(DatafileDocument *document, const QString &path, QString *error);
    // Saves the document to its own file (a mobile datafile too); done(false) when
    // nothing was written.
    virtual void saveLocal(DatafileDocument *document, Done done);
    // Puts the file back as it was: those bytes, or no file.
    virtual bool putBack(const QString &path, const std::optional<QByteArray> &bytes, QString *error);
    // A file's bytes, or nothing when there is no file to read.
    static std::optional<QByteArray> bytesAt(const QString &path);

    // The writer in use; nullptr puts the document's own back.
    static SyncWriter &current();
    static void setCurrent(SyncWriter *writer);
};

// What a failed synchronisation puts back.
struct SyncBookkeeping {
    QSet<QString> flagged;   // records whose "NeedsSync" was YES
    QStringList deleted;     // the local "DeletedRecords"

    // The local datafile's state now, with deletedBefore (the list a merge emptied) kept too.
    static SyncBookkeeping of(const DatafileDocument *local, const QStringList &deletedBefore = {});
    void putBack(DatafileDocument *local) const;
    // Only the deletions: deletedBefore back on the local list.
    static void putBackDeletions(DatafileDocument *local, const QStringList &deletedBefore);
};

class SyncCommit {
public:
    // The type a copy of the document is written as: its own kind.
    static QString typeNameFor(const DatafileDocument *document);
    // Why the window's datafile cannot be saved now (read-only, a window that may
    // not save, synchronising); empty when it can.
    static QString whyNotSavable(EditorWindowController *local);

    // Steps 1 to 3 for the local window's datafile and the other copy at
    // otherPath. deletedBefore: the deletions the merge emptied, put back on
    // failure. done(committed) runs once it is over.
    static void commit(EditorWindowController *local, const QString &otherPath, const QStringList &deletedBefore,
                       std::function<void(bool committed)> done);

    // Closes the other copy's document without writing anything of it: its
    // windows may not save, so not even its settings go back to its file.
    static void closeOtherCopy(DatafileDocument *remote);

    // The alert of a failed step, as a sheet on the local window.
    static void showFailure(EditorWindowController *local, const QString &message, const QString &informative);
};
