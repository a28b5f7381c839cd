#pragma once

// CSV and SSV import: every line of the file is one record, its values split at
// the separator ("," or ";") as DelimitedText reads them; the first line fixes
// how many values a record has, and lines with more or fewer are repaired and
// counted. The file is read and parsed at the start, before the options sheet,
// a piece at a time (its text is never held whole); the did-end only stores the
// parsed records. The two importers are twins that differ in the separator and
// their names and texts.

#include "ImportSheetController.h"

#include <QList>
#include <QString>
#include <QStringList>

class ImportCSVSheetController : public ImportSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ImportCSVSheet"); }

    // The start operation: the open panel, reading, parsing, the options sheet.
    void importCSVFile(QKSharedController *sender) { start(sender); }
    // Reads and parses the chosen file into the incoming records; answers their
    // field count, 0 after the alert when the file gave none.
    quint64 convertCSVtoArrayOfRecords() { return convertToArrayOfRecords(); }
    // After OK: the records into a new datafile or the offered one.
    void importCSVFileDidEnd() { didEnd(); }

    // What the start kept (until the sheet has ended).
    const QList<QStringList> &arrayOfRecords() const { return _arrayOfRecords; }
    quint64 incomingFieldCount() const { return g_incomingFieldCount; }
    quint64 malformedRecordCount() const { return _malformedRecordCount; }
    QString newFilename() const { return _newFilename; }

protected:
    struct Texts {
        QChar separator;
        QString panelMessage;
        QStringList extensions;
        QString windowTitle;
    };
    virtual Texts texts() const;

    void buildContents(QWidget *contentView) override;
    void addOptions(QVBoxLayout *layout) override;
    void releaseImportState() override;
    void start(QKSharedController *sender);
    quint64 convertToArrayOfRecords();
    void didEnd();

private:
    QString m_CSVFilePath;
    QString _newFilename;
    QList<QStringList> _arrayOfRecords;
    quint64 g_incomingFieldCount = 0;
    quint64 _malformedRecordCount = 0;
};

class ImportSSVSheetController : public ImportCSVSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("ImportSSVSheet"); }

    void importSSVFile(QKSharedController *sender) { start(sender); }
    quint64 convertSSVtoArrayOfRecords() { return convertToArrayOfRecords(); }
    void importSSVFileDidEnd() { didEnd(); }

protected:
    Texts texts() const override;
};
