/*
 * Turns the lines of a tab-delimited file into records, filling the fields by column position. The
 * start reads the text, counts the pieces of its first line and keeps the file's base name as the
 * draft name of a new datafile; the sheet's callback then obtains the target and converts. The
 * names box acts twice: it chooses the field names of a new datafile, and it keeps the first line
 * from becoming a record, when appending or merging too. The text and the box must stay unchanged
 * until the conversion ends.
 */
#include "ImportTabDelimitedSheetController.h"

#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "ImportRecordBatch.h"
#include "formats/DelimitedText.h"

#include "framework/QKFilePathStringCategories.h"
#include "platform/Strings.h"

void ImportTabDelimitedSheetController::buildContents(QWidget *contentView)
{
    ImportSheetController::buildContents(contentView);
    setWindowTitle(localizedString(QStringLiteral("Import Tab-delimited File")));
}

void ImportTabDelimitedSheetController::addOptions(QVBoxLayout *layout)
{
    addNamesInFirstRecordBox(layout);
}

void ImportTabDelimitedSheetController::importTabDelimitedFile(QKSharedController *sender)
{
    startImport(sender);
    // The earlier text, name and count all go before the panel runs, so leaving early at any step
    // below keeps nothing stale.
    releaseImportState();
    _newFilename.clear();
    g_incomingFieldCount = 0;

    const QString path = runOpenPanel(QStringLiteral("Select a Tab-delimited File to Import"), {QStringLiteral("tab")});
    if (path.isEmpty())
        return;
    _newFilename = QKFilePathStringCategories::lastPathComponentWithoutExtension(path);
    _tabDelimitedFileContent = readTextOrAlert(path, true);
    if (_tabDelimitedFileContent.isEmpty())
        return;
    g_incomingFieldCount = firstLinePieceCount(_tabDelimitedFileContent);
    beginOptionsSheet(suitableMainWindow(g_incomingFieldCount), [this] { importTabDelimitedFileDidEnd(); });
}

void ImportTabDelimitedSheetController::importTabDelimitedFileDidEnd()
{
    const bool createNew = createNewIsOn();
    QStringList names;
    if (createNew) {
        if (namesInFirstRecordIsOn()) {
            names = DelimitedText::firstLineTabPieces(_tabDelimitedFileContent);
        } else {
            // Without names in the file the fields are numbered from 1, so a first line of three
            // pieces gives the fields 1, 2 and 3.
            for (qint32 i = 1; i <= g_incomingFieldCount; ++i)
                names.append(QString::number(i));
        }
    }
    EditorWindowController *target = importTarget(names, _newFilename, true, false);
    if (!target)
        return;
    bool moreThanFields = false;
    const qint64 made = convertTabDelimitedFile(target, &moreThanFields);
    // One save, when records were made: saving again for a line with extra pieces
    // would only ask for a name a second time after a cancelled Save panel.
    if (createNew)
        bringNewDatafileToFront(target, made > 0);
}

// moreThanFields is written without a test, so it must not be null. It becomes true when some line
// has more pieces than the target has fields.
qint64 ImportTabDelimitedSheetController::convertTabDelimitedFile(EditorWindowController *target, bool *moreThanFields)
{
    *moreThanFields = false;
    ImportRecordBatch batch(target->session());
    const qsizetype fieldCount = batch.fieldCount();
    const bool skipFirst = namesInFirstRecordIsOn();
    const QStringView content(_tabDelimitedFileContent);
    bool first = true;
    for (const DelimitedText::Range &line : DelimitedText::lineRanges(content)) {
        // A first line that holds names is still split below, so extra pieces in it also set
        // moreThanFields although it makes no record.
        const bool makesRecord = !(first && skipFirst);
        first = false;
        const RecordDataPtr record = makesRecord ? batch.addRecord() : nullptr;
        const QList<QStringView> pieces = DelimitedText::tabPiecesOfLine(content.sliced(line.location, line.length));
        for (qsizetype j = 0; j < pieces.size(); ++j) {
            // With 3 fields, a line of 5 pieces fills fields 0 to 2, then stops at j = 3 and drops
            // the rest. A shorter line leaves its remaining fields unset.
            if (j == fieldCount) {
                *moreThanFields = true;
                break;
            }
            if (record)
                batch.setFieldValue(record, j, pieces.at(j).toString());
        }
    }
    // This is also the outcome when the names line is the only line. The target gets one record
    // from its own controller, and the 0 tells the did-end not to save a new datafile.
    if (batch.recordCount() == 0) {
        showNoRecordsAlert(nullptr);
        EditorWindowRecordsController::addRecord(target);
        return 0;
    }
    batch.finish(mergeIntoCurrentIsOn(), true, target->window());
    // Counts the records added from the file, including those that a merge may just have stripped
    // as duplicates.
    return batch.recordCount();
}
