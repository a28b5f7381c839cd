/*
 * Turns the text files directly inside one chosen folder into records. The start picks the folder
 * and opens the options sheet, whose callback runs the did-end with the same flag; the did-end
 * obtains the target, opens a batch on its session and lets importFiles() fill it. _folderURL
 * carries the folder between the two, so the did-end relies on a start that got past the panel.
 */
#include "ImportTextFilesController.h"

#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "ImportRecordBatch.h"
#include "formats/ImportTextReading.h"

#include "platform/Strings.h"
#include "text/ControlCharacters.h"
#include "text/Rtf.h"
#include "text/Rtfd.h"

#include <QDir>
#include <QFileInfo>

#include <new>
#include <optional>

namespace {

enum class Kind { None, Plain, Rich };

// suffix() is the part after the last dot, so "notes.v2.txt" counts as "txt". A folder named like
// a text or rtf file gives None, while "rtfd" gives Rich for a folder and a single file alike;
// richText() tells those two apart.
Kind kindOf(const QFileInfo &entry)
{
    // Compared exactly: "Txt" and "RTF" are no text files here.
    static const QStringList kPlain{QStringLiteral("text"), QStringLiteral("txt"), QStringLiteral("TEXT"),
                                    QStringLiteral("TXT")};
    const QString extension = entry.suffix();
    if (kPlain.contains(extension))
        return entry.isDir() ? Kind::None : Kind::Plain;
    if (extension == QLatin1String("rtf"))
        return entry.isDir() ? Kind::None : Kind::Rich;
    if (extension == QLatin1String("rtfd"))
        return Kind::Rich;
    return Kind::None;
}

// No value means that the reading failed. An empty file gives an empty string instead and still
// becomes a record.
std::optional<QString> plainText(const QString &path, ImportTextReading::Status *status, QString *reason)
{
    const QString text = ImportTextReading::readTextFile(path, status, reason);
    if (*status != ImportTextReading::Status::Read)
        return std::nullopt;
    return text;
}

std::optional<text::AttributedString> richText(const QFileInfo &entry, ImportTextReading::Status *status,
                                               QString *reason)
{
    if (entry.isDir()) {
        *status = ImportTextReading::Status::Read;
        return text::readRtfdFolder(entry.filePath());
    }
    const QByteArray bytes =
        ImportTextReading::readFileBytes(entry.filePath(), status, ImportTextReading::kMaximumFileSize, reason);
    if (*status != ImportTextReading::Status::Read)
        return std::nullopt;
    return text::attributedStringFromRtf(bytes);
}

}  // namespace

void ImportTextFilesController::buildContents(QWidget *contentView)
{
    ImportSheetController::buildContents(contentView);
    setWindowTitle(localizedString(QStringLiteral("Import Folder of Text Files")));
}

void ImportTextFilesController::start(QKSharedController *sender, bool withFileNames)
{
    startImport(sender);
    // Cleared before the panel, so that a cancel leaves no folder of an earlier import behind.
    _folderURL.clear();
    const QString folder =
        runOpenPanel(QStringLiteral("Select a Folder of Text Files to Import"), {}, PanelChoice::Folder);
    if (folder.isEmpty())
        return;
    _folderURL = folder;
    EditorWindowController *offered = suitableMainWindow(-1);
    // The names go into field 0, so this variant does not offer a datafile without fields as its
    // target.
    if (withFileNames && offered && offered->session().fieldCount() < 1)
        offered = nullptr;
    beginOptionsSheet(offered, [this, withFileNames] { didEnd(withFileNames); });
}

void ImportTextFilesController::didEnd(bool withFileNames)
{
    const bool createNew = createNewIsOn();
    const QStringList names =
        withFileNames ? QStringList{localizedString(QStringLiteral("File Name"))} : QStringList();
    EditorWindowController *target =
        importTarget(names, withFileNames ? QStringLiteral("Folder of Files") : QStringLiteral("Folder of Text FIles"),
                     false, withFileNames);
    if (!target)
        return;
    ImportRecordBatch batch(target->session());
    QString reason;
    // An unlistable folder would look like one without text files, so it is tested first and gets
    // its own reason. This exit and the next one add one record to the target and leave before
    // batch.finish().
    if (!ImportTextReading::canListFolder(_folderURL, &reason)) {
        showNoRecordsAlert(mainWindow(), unreadableReason(_folderURL, reason));
        EditorWindowRecordsController::addRecord(target);
        return;
    }
    ImportTextReading::SkippedFiles skipped;
    if (importFiles(batch, withFileNames, &skipped) == 0) {
        showNoRecordsAlert(mainWindow(), skippedFilesText(skipped));
        EditorWindowRecordsController::addRecord(target);
        return;
    }
    batch.finish(mergeIntoCurrentIsOn(), false, target->window());
    if (createNew)
        bringNewDatafileToFront(target, true);
    showSkippedFilesAlert(target, skipped);
}

qint64 ImportTextFilesController::importFiles(ImportRecordBatch &batch, bool withFileNames,
                                              ImportTextReading::SkippedFiles *skipped)
{
    // Sorting by name fixes the order of the records. Hidden entries are left out; System keeps
    // links whose target is gone, so a dangling "a.txt" is counted as unreadable instead of
    // vanishing.
    const QFileInfoList entries =
        QDir(_folderURL).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const Kind kind = kindOf(entry);
        if (kind == Kind::None)
            continue;
        ImportTextReading::Status status = ImportTextReading::Status::Unreadable;
        QString reason;
        try {
            RecordDataPtr record;
            if (kind == Kind::Plain) {
                const std::optional<QString> text = plainText(entry.filePath(), &status, &reason);
                if (!text) {
                    skipped->count(status, reason);
                    continue;
                }
                // Getting no record ends the whole loop, not just this file; the records made
                // before still count in the result.
                record = batch.addRecord(!withFileNames);
                if (!record)
                    break;
                ImportRecordBatch::setTextString(record, *text);
            } else {
                std::optional<text::AttributedString> styled = richText(entry, &status, &reason);
                if (!styled) {
                    skipped->count(status, reason);
                    continue;
                }
                // Tested before a record is made, so an empty rich text leaves none behind; it is
                // not counted as skipped either.
                if (styled->isEmpty())
                    continue;
                record = batch.addRecord(!withFileNames);
                if (!record)
                    break;
                // Comes before both forms are stored, so that the RTFD data and the plain string
                // are taken from the same content.
                text::makeStorable(*styled);
                record->setTextRTFD(text::writeRtfd(*styled));
                ImportRecordBatch::setTextString(record, styled->string());
            }
            // completeBaseName() drops just the last extension: "notes.v2.txt" gives "notes.v2".
            if (withFileNames)
                batch.setFieldValue(record, 0, entry.completeBaseName());
        } catch (const std::bad_alloc &) {
            // A file too large to hold is passed over like one that cannot be read.
            continue;
        }
    }
    return batch.recordCount();
}
