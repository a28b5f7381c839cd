/*
 * Imports tab-delimited contacts in two halves with the options sheet between them. The first half
 * reads the chosen file into a member and counts the pieces of its first line; the second runs
 * from the sheet's callback, obtains the target window and turns the later lines into records.
 * Both halves share the text and the column count, so neither may change before the conversion is
 * over. The base class drops the text once the sheet has ended.
 */
#include "ImportEntourageContactsController.h"

#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "ImportRecordBatch.h"
#include "formats/DelimitedText.h"

#include "platform/Strings.h"

namespace {

const QString kDraftName = QStringLiteral("Entourage Contacts");

}  // namespace

void ImportEntourageContactsController::buildContents(QWidget *contentView)
{
    ImportSheetController::buildContents(contentView);
    setWindowTitle(localizedString(QStringLiteral("Import Contacts")));
}

void ImportEntourageContactsController::importEntourageContactsFile(QKSharedController *sender)
{
    startImport(sender);
    // Clears the text and the count before the panel runs, so that a cancelled panel or a failed
    // read leaves nothing of an earlier import behind.
    releaseImportState();
    g_incomingFieldCount = 0;

    const QString path = runOpenPanel(QStringLiteral("Select a Contacts File to Import"), {});
    if (path.isEmpty())
        return;
    _entourageContactsFileContent = readTextOrAlert(path, true);
    if (_entourageContactsFileContent.isEmpty())
        return;
    g_incomingFieldCount = firstLinePieceCount(_entourageContactsFileContent);
    // A header of five columns allows append and merge only for a datafile of five fields; for any
    // other, suitableMainWindow() answers null and only a new datafile can be chosen.
    beginOptionsSheet(suitableMainWindow(g_incomingFieldCount), [this] { importEntourageContactsFileDidEnd(); });
}

void ImportEntourageContactsController::importEntourageContactsFileDidEnd()
{
    const bool createNew = createNewIsOn();
    QStringList names;
    if (createNew)
        names = DelimitedText::firstLineTabPieces(_entourageContactsFileContent);
    EditorWindowController *target = importTarget(names, kDraftName, true, false);
    if (!target)
        return;
    target->startIndeterminateProgressPanel(localizedString(QStringLiteral("Importing...")));
    convertEntourageContactsFile(target);
    target->endIndeterminateProgressPanel();
    if (createNew)
        bringNewDatafileToFront(target, true);
}

qint64 ImportEntourageContactsController::convertEntourageContactsFile(EditorWindowController *target)
{
    ImportRecordBatch batch(target->session());
    // The index of the last header column. With a header of 4 pieces it is 3: pieces 0 to 2 go to
    // fields and piece 3 to the text. A line of 3 pieces or fewer never reaches it, so its record
    // gets no text here.
    const qsizetype textColumn = qsizetype(g_incomingFieldCount) - 1;
    const QStringView content(_entourageContactsFileContent);
    const std::vector<DelimitedText::Range> lines = DelimitedText::lineRanges(content);
    // The first line is the header: it names the columns and makes no record.
    for (size_t i = 1; i < lines.size(); ++i) {
        const RecordDataPtr record = batch.addRecord();
        const QList<QStringView> pieces =
            DelimitedText::tabPiecesOfLine(content.sliced(lines[i].location, lines[i].length));
        for (qsizetype j = 0; j < pieces.size(); ++j) {
            if (j < textColumn)
                batch.setFieldValue(record, j, pieces.at(j).toString());
            else
                ImportRecordBatch::setTextString(record, pieces.at(j).toString());
        }
    }
    // With nothing but a header line there is no batch to finish: the target is given one record
    // through its own controller, which the batch does not count, so the answer is still 0.
    if (batch.recordCount() == 0) {
        showNoRecordsAlert(nullptr);
        EditorWindowRecordsController::addRecord(target);
        return 0;
    }
    batch.finish(mergeIntoCurrentIsOn(), false, target->window());
    return batch.recordCount();
}
