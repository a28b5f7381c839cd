#pragma once

// One synchronisation between its merge and its end: the two copies and what
// the end needs. The local window's sync controller holds it; a conflict window
// shares it.

#include "plist/Value.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class DatafileDocument;
class EditorWindowController;
class SyncDownload;

struct SyncSession {
    QPointer<EditorWindowController> local;
    QPointer<DatafileDocument> remote;
    // The other copy's file: what the end writes over (over WiFi: the copy
    // downloaded from the phone, deleted when the synchronisation ends).
    QString remotePath;
    QString downloadedCopy;
    // Holds the downloaded copy's place; the copy goes with it.
    std::shared_ptr<SyncDownload> download;
    // The sync method code: 3 local sync file, 2 WiFi.
    qint64 method = 3;
    // The local field list, read before the other copy was opened.
    plist::ArrayPtr localFields;
    // Records changed in both copies, in the order the merge met them.
    QStringList conflicts;
    // The local "DeletedRecords" before the merge emptied it: put back when the
    // synchronisation does not end well.
    QStringList deletedBefore;
};
