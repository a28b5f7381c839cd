#include "ImportTextFilesController.h"

#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "ImportRecordBatch.h"
#include "ImportTextReading.h"

#include "platform/Strings.h"
#include "text/Rtf.h"
#include "text/Rtfd.h"

#include <QDir>
#include <QFileInfo>

#include <new>
#include <optional>

namespace {

enum class Kind { None, Plain, Rich };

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

std::optional<QString> plainText(const QString &path)
{
    ImportTextReading::Status status = ImportTextReading::Status::Unreadable;
    const QByteArray bytes = ImportTextReading::readFileBytes(path, &status);
    if (status != ImportTextReading::Status::Read)
        return std::nullopt;
    return ImportTextReading::decodeText(bytes);
}

std::optional<text::AttributedString> richText(const QFileInfo &entry)
{
    if (entry.isDir())
        return text::readRtfdFolder(entry.filePath());
    ImportTextReading::Status status = ImportTextReading::Status::Unreadable;
    const QByteArray bytes = ImportTextReading::readFileBytes(entry.filePath(), &status);
    if (status != ImportTextReading::Status::Read)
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
    _folderURL.clear();
    const QString folder =
        runOpenPanel(QStringLiteral("Select a Folder of Text Files to Import"), {}, PanelChoice::Folder);
    if (folder.isEmpty() || !makeImportHost())
        return;
    _folderURL = folder;
    EditorWindowController *offered = suitableMainWindow(-1);
    if (withFileNames && offered && offered->currentRecordNumberOfFields() < 1)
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
    ImportRecordBatch batch(target);
    if (importFiles(batch, withFileNames) == 0) {
        showNoRecordsAlert(mainWindow());
        EditorWindowRecordsController::addRecord(target);
        return;
    }
    batch.finish(mergeIntoCurrentIsOn(), false);
    if (createNew)
        bringNewDatafileToFront(target, true);
}

qint64 ImportTextFilesController::importFiles(ImportRecordBatch &batch, bool withFileNames)
{
    const QFileInfoList entries =
        QDir(_folderURL).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const Kind kind = kindOf(entry);
        if (kind == Kind::None)
            continue;
        try {
            RecordDataPtr record;
            if (kind == Kind::Plain) {
                const std::optional<QString> text = plainText(entry.filePath());
                if (!text)
                    continue;
                record = batch.addRecord(!withFileNames);
                if (!record)
                    break;
                record->setTextString(*text);
            } else {
                const std::optional<text::AttributedString> styled = richText(entry);
                if (!styled || styled->isEmpty())
                    continue;
                record = batch.addRecord(!withFileNames);
                if (!record)
                    break;
                record->setTextRTFD(text::writeRtfd(*styled));
                record->setTextString(styled->string());
            }
            if (withFileNames)
                batch.setFieldValue(record, 0, entry.completeBaseName());
        } catch (const std::bad_alloc &) {
            // A file too large to hold is passed over like one that cannot be read.
            continue;
        }
    }
    return batch.recordCount();
}
