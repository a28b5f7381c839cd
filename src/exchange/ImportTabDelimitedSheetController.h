#pragma once

// Tab-delimited import: every line is one record whose values are the pieces
// between tab characters, with no quoting of any kind. The start only counts
// the first line's pieces; the did-end makes the records. A line with more
// pieces than the datafile has fields loses the extra ones.

#include "ImportSheetController.h"

#include <QString>

class ImportTabDelimitedSheetController : public ImportSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ImportTabDelimitedSheet"); }

    void importTabDelimitedFile(QKSharedController *sender);
    void importTabDelimitedFileDidEnd();
    // Makes the records in the target and finishes the import; sets the flag when
    // some line had more pieces than the target has fields. Answers the number of
    // records made.
    qint64 convertTabDelimitedFile(EditorWindowController *target, bool *moreThanFields);

    qint32 incomingFieldCount() const { return g_incomingFieldCount; }
    QString newFilename() const { return _newFilename; }

protected:
    void buildContents(QWidget *contentView) override;
    void addOptions(QVBoxLayout *layout) override;
    void releaseImportState() override { _tabDelimitedFileContent.clear(); }

private:
    QString _tabDelimitedFileContent;
    QString _newFilename;
    qint32 g_incomingFieldCount = 0;
};
