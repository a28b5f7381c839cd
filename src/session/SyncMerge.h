#pragma once

// The record-level merge of an open datafile (the local session, no window
// needed) with its other copy (the remote document): the pairing and field
// structure tests, the pass over the other copy's catalog, the deletions it
// asks for, and the change flags. Dates never decide anything; only
// "NeedsSync" and "DeletedRecords" do. A window showing the session follows by
// its signals.
//
// A record new in the other copy keeps its identifier unless the local datafile
// uses it already: a merge that is run again after an interruption then finds
// the record it made last time instead of making a second one, and a run of new
// records keeps its order.
//
// Field values go by identifier. The field structure test has made sure both
// copies hold the same identifiers, so in the same order this is the copy by
// position; in another order a value still lands in its own field.

#include "RecordData.h"
#include "plist/Value.h"

#include <QSet>
#include <QString>
#include <QStringList>

class DatafileDocument;
class DatafileSession;

// What a merge changed, for the flow and its tests.
struct SyncMergeCounts {
    int overwritten = 0;
    int created = 0;
    int deleted = 0;
    // Deletions the datafile refused (its last record stays): a window beeps for each.
    int refused = 0;
};

class SyncMerge {
public:
    // ---- the tests before a merge
    // The field structure test ("goodMatchBetweenLocalDatafile:andRemoteDatafile:"):
    // the same number of fields, and every local field identifier among the
    // other copy's. A failure for a missing identifier logs "no good match\n".
    static bool goodMatchBetweenLocalDatafile(const DatafileDocument *local, const DatafileDocument *remote);
    // False when both copies have a Sync ID and they differ: the files are no pair.
    static bool syncIDsMatch(const DatafileDocument *local, const DatafileDocument *remote);

    // ---- one record ("overwriteRecord:withExistingFields:usingRecord:withremoteFields:")
    // The plain text, the RTFD (for a desktop datafile) and every field value the
    // other record has for a local field; "NeedsSync" becomes NO. Nothing else
    // (name, dates, lock and sum flags, identifier) is copied.
    static void overwriteRecord(RecordData &local, const plist::ArrayPtr &localFields, const RecordData &remote,
                                bool desktop);

    // ---- the flags
    // "NeedsSync" NO on every record of the local session's whole catalog.
    static void resetSyncFlags(DatafileSession &local);
    // The identifiers of the local records flagged "NeedsSync", and the flags
    // set again on those still there (what a failed synchronisation puts back).
    static QSet<QString> flaggedIdentifiers(const DatafileDocument *local);
    static void flagAgain(const DatafileDocument *local, const QSet<QString> &identifiers);

    // ---- the merge pass
    // Walks the other copy's whole catalog in order: a record flagged there
    // overwrites an unflagged local one, is made locally when missing, and is a
    // conflict (appended to conflicts) when flagged on both sides. Then the
    // other copy's deletions remove unflagged local records (never the last
    // one), and the local "DeletedRecords" is emptied. The local session shows
    // its shown record again when the pass changed it.
    static SyncMergeCounts mergePass(DatafileSession &local, DatafileDocument *remote, QStringList &conflicts,
                                     const plist::ArrayPtr &localFields);

    // ---- before the merge
    // "selectAllRecords:": editing ended and the shown record written back (by
    // the window that shows it), every record selected (the selection criteria
    // following) and the shown record shown again.
    static void selectAllRecords(DatafileSession &session);
};
