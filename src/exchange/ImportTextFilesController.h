#pragma once

// Folder of text files import: one record for each plain-text file (".txt",
// ".text", in lower or upper case) and each rich-text file (".rtf", ".rtfd")
// directly inside the chosen folder, the file's text its freeform text. The
// variant with file names gives a new datafile the one field "File Name" and
// puts each file's name without its extension there; its records are not
// stamped modified. Subfolders and other files are passed over; so is a file
// that cannot be read (plain text is read as every import reads text, see
// ImportTextReading) and a rich text that is empty. A plain-text file that
// holds binary data, and a file that cannot be read, are skipped and counted:
// the user is told how many, and why they could not be read, after the import.

#include "ImportSheetController.h"

#include <QString>

class ImportRecordBatch;

class ImportTextFilesController : public ImportSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ImportTextFilesSheet"); }

    void importFolderOfTextFiles(QKSharedController *sender) { start(sender, false); }
    void importFolderOfTextFilesWithFileNames(QKSharedController *sender) { start(sender, true); }
    void importFolderOfTextFilesDidEnd() { didEnd(false); }
    void importFolderOfTextFilesWithFileNamesDidEnd() { didEnd(true); }

    QString folderURL() const { return _folderURL; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    void start(QKSharedController *sender, bool withFileNames);
    void didEnd(bool withFileNames);
    // The records of the folder's files; answers how many were made.
    qint64 importFiles(ImportRecordBatch &batch, bool withFileNames, ImportTextReading::SkippedFiles *skipped);

    QString _folderURL;
};
