#pragma once

// Import of a contacts export: tab-delimited text whose first line holds the
// column names and whose every later line is one contact. All columns but the
// last fill the datafile's fields by position; the last column becomes the
// record's freeform text (in a new datafile the field made for it stays empty).

#include "ImportSheetController.h"

#include <QString>

class ImportEntourageContactsController : public ImportSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ImportEntourageContactsSheet"); }

    void importEntourageContactsFile(QKSharedController *sender);
    void importEntourageContactsFileDidEnd();
    // Makes the records in the target and finishes the import; answers how many it made.
    qint64 convertEntourageContactsFile(EditorWindowController *target);

    qint32 incomingFieldCount() const { return g_incomingFieldCount; }

protected:
    void buildContents(QWidget *contentView) override;
    void releaseImportState() override { _entourageContactsFileContent.clear(); }

private:
    QString _entourageContactsFileContent;
    qint32 g_incomingFieldCount = 0;
};
