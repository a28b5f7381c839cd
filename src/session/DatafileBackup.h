#pragma once

// Backups of a datafile, written before the selected records are deleted in
// bulk: the whole datafile as it stands, in a dated file of the "Backups"
// folder inside the Datafiles folder (the user default "DatafilesFolderURL").
//
// A backup never changes the document: its own file, its edited state, its
// title and the settings-changed flag stay as they were. It is written off the
// main thread behind the document's other writes; its name is chosen when its
// turn comes, so two backups within the same second get different names and
// one never replaces the other.

#include <QDateTime>
#include <QString>

#include <functional>

class DatafileSession;

class DatafileBackup {
public:
    struct Result {
        QString path;   // the file written; empty when none was
        QString error;  // why none was written
        bool ok() const { return !path.isEmpty(); }
    };

    // Writes the session's datafile, as it is when the write starts, to the
    // Backups folder, named for the title its window shows; done runs on the
    // main thread once it is written or failed.
    static void saveCurrentDatafileToBackups(DatafileSession &session, std::function<void(const Result &)> done,
                                             const QDateTime &now = QDateTime::currentDateTime());

    // The date and time in the user's locale (short date, time with seconds),
    // then "/" -> "-", ":" -> "\u2022" and " " -> "_".
    static QString fullDateTime(const QDateTime &now = QDateTime::currentDateTime());

    // The backup file name for a window title: each occurrence of the extension
    // (".nv3" or ".nvm") in the title becomes " " and the date text, or the
    // title gets them appended; then the extension.
    static QString backupFileName(const QString &title, const QString &extension, const QString &dateTime);

    // The Datafiles folder named by "DatafilesFolderURL", as a local path
    // ("~" expanded, no final "/"); empty when the default names none.
    static QString datafilesFolderPath();
    // That folder's "Backups" folder (empty when there is no Datafiles folder).
    static QString backupsFolderPath();
};
