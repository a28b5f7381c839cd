/*
 * Imports a CSV or SSV file in three steps: parse the whole file, ask for the options, then make
 * the records. start parses before the sheet opens because the field count is needed to choose a
 * suitable window. didEnd then works from the kept rows, field count, file name and count of
 * malformed records, which start resets at the beginning of each import. texts() supplies the
 * separator and the wording, and is where the SSV variant differs.
 */
#include "ImportCSVSheetController.h"

#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "ImportRecordBatch.h"
#include "formats/DelimitedText.h"

#include "framework/QKFilePathStringCategories.h"
#include "platform/Alert.h"
#include "platform/Strings.h"

#include <new>

// The separator decides the split: the line a,b;c has the fields "a" and "b;c" here, but "a,b" and
// "c" in the SSV version.
ImportCSVSheetController::Texts ImportCSVSheetController::texts() const
{
    return {QLatin1Char(','), QStringLiteral("Select a CSV File to Import"),
            {QStringLiteral("text"), QStringLiteral("txt"), QStringLiteral("csv")}, QStringLiteral("Import CSV File")};
}

ImportCSVSheetController::Texts ImportSSVSheetController::texts() const
{
    return {QLatin1Char(';'), QStringLiteral("Select an SSV File to Import"),
            {QStringLiteral("text"), QStringLiteral("txt"), QStringLiteral("ssv")}, QStringLiteral("Import SSV File")};
}

void ImportCSVSheetController::buildContents(QWidget *contentView)
{
    ImportSheetController::buildContents(contentView);
    setWindowTitle(localizedString(texts().windowTitle));
}

void ImportCSVSheetController::addOptions(QVBoxLayout *layout)
{
    addNamesInFirstRecordBox(layout);
}

// Frees the path and the rows only. The file name and the two counts are reset in start.
void ImportCSVSheetController::releaseImportState()
{
    m_CSVFilePath.clear();
    _arrayOfRecords.clear();
}

void ImportCSVSheetController::start(QKSharedController *sender)
{
    startImport(sender);
    releaseImportState();
    _newFilename.clear();
    g_incomingFieldCount = 0;
    _malformedRecordCount = 0;

    const Texts t = texts();
    const QString path = runOpenPanel(t.panelMessage, t.extensions);
    if (path.isEmpty())
        return;
    _newFilename = QKFilePathStringCategories::lastPathComponentWithoutExtension(path);
    m_CSVFilePath = path;
    try {
        // Zero means that convertToArrayOfRecords has already shown an alert, so none follows
        // here.
        if (convertToArrayOfRecords() == 0) {
            releaseImportState();
            return;
        }
    } catch (const std::bad_alloc &) {
        // The rows are released before the alert, which gives memory back at the moment it has run
        // out.
        releaseImportState();
        showTooLargeAlert(mainWindow());
        return;
    }
    beginOptionsSheet(suitableMainWindow(qint64(g_incomingFieldCount)), [this] { didEnd(); });
}

// Returns the number of fields, not of records; 0 is kept for a file that gave no records.
quint64 ImportCSVSheetController::convertToArrayOfRecords()
{
    ImportTextReading::Status status = ImportTextReading::Status::Unreadable;
    QString reason;
    DelimitedText::Records parsed =
        DelimitedText::readRecordsOfFile(m_CSVFilePath, texts().separator, &status, &reason);
    if (parsed.records.isEmpty()) {
        // Nothing to import: the alert says why (unreadable, too large, no text, or empty).
        showReadFailureAlert(m_CSVFilePath, status, reason, mainWindow());
        return 0;
    }
    _arrayOfRecords = std::move(parsed.records);
    // Raised to at least 1, so that a file with records cannot return the 0 that means failure.
    g_incomingFieldCount = quint64(qMax<qsizetype>(parsed.incomingFieldCount, 1));
    _malformedRecordCount += parsed.malformedCount;
    return g_incomingFieldCount;
}

void ImportCSVSheetController::didEnd()
{
    const bool createNew = createNewIsOn();
    // The first row gives the names only for a new datafile. When the rows go into an open one it
    // is imported as a record, even with the box checked.
    const bool namesFirst = createNew && namesInFirstRecordIsOn() && !_arrayOfRecords.isEmpty();
    QStringList names;
    if (namesFirst) {
        names = _arrayOfRecords.first();
    } else {
        // Without a row of names the fields are numbered from zero: three fields are called "0",
        // "1" and "2".
        for (quint64 i = 0; i < g_incomingFieldCount; ++i)
            names.append(QString::number(i));
    }
    EditorWindowController *target = importTarget(names, _newFilename, true, true);
    if (!target)
        return;

    ImportRecordBatch batch(target->session());
    // The rows go as their records are made: the datafile holds their values from then on.
    batch.addRecordsWithValues(std::move(_arrayOfRecords), namesFirst ? 1 : 0);
    // A file that holds only the row of names gives no records and takes the other branch, where
    // the target gets one through addRecord.
    if (batch.recordCount() > 0) {
        batch.finish(mergeIntoCurrentIsOn(), true, target->window());
    } else {
        showNoRecordsAlert(mainWindow());
        EditorWindowRecordsController::addRecord(target);
    }
    if (createNew)
        bringNewDatafileToFront(target, false);

    // Comes last because it reports on records that are already in the datafile; it does not undo
    // the import.
    if (_malformedRecordCount != 0) {
        // On the window the records went into: the options sheet has gone by now.
        Alert alert;
        alert.setMessageText(localizedString(QStringLiteral("The imported file contained some malformed data.")));
        alert.setInformativeText(Strings::localizedFormat(
            QStringLiteral("There were %lu instances of extra or missing fields.\n\nSearch on \"<EXTRA FIELD>\" and "
                           "\"<MISSING FIELD>\" to see them."),
            QStringLiteral("Localizable"), _malformedRecordCount));
        alert.beginSheetModalForWindow(target->window(), {});
    }
}
