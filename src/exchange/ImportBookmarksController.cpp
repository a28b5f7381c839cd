/*
 * Reads a browser's bookmark file and adds one record per bookmark to a new or an open datafile.
 * importBookmarksFile loads the file, as text for HTML or as a dictionary for a property list, and
 * begins the options sheet. When that ends, importBookmarksFileDidEnd parses what was kept, gets
 * the target and lets addEntries fill it. The source tag in _client links the two steps: it tells
 * the second which of the two members holds the content.
 */
#include "ImportBookmarksController.h"

#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "ImportRecordBatch.h"
#include "formats/ImportTextReading.h"

#include "platform/Strings.h"
#include "plist/PropertyList.h"

namespace {

// The order matters: addEntries writes category, title and URL by the indexes 0, 1 and 2, not by
// these names, which change with the language.
QStringList bookmarkFieldNames()
{
    return {localizedString(QStringLiteral("Category")), localizedString(QStringLiteral("Title")),
            localizedString(QStringLiteral("URL"))};
}

}  // namespace

void ImportBookmarksController::buildContents(QWidget *contentView)
{
    ImportSheetController::buildContents(contentView);
    setWindowTitle(localizedString(QStringLiteral("Import Bookmarks")));
}

void ImportBookmarksController::releaseImportState()
{
    _bookmarksFileContent.clear();
    _bookmarksDictionary.reset();
}

void ImportBookmarksController::importBookmarksFile(QKSharedController *sender, qint64 tag)
{
    startImport(sender);
    // Drops what an earlier import left behind, so that a cancelled panel or a failed read leaves
    // no old content.
    releaseImportState();
    _client = tag;
    const bool propertyList = isPropertyList(tag);
    const QString path = runOpenPanel(QStringLiteral("Select a Bookmarks File to Import"),
                                      {propertyList ? QStringLiteral("plist") : QStringLiteral("html")});
    if (path.isEmpty())
        return;
    if (propertyList) {
        // Starts as a failure, so that only an explicit Read lets the import go on.
        ImportTextReading::Status status = ImportTextReading::Status::Unreadable;
        QString reason;
        const QByteArray bytes = ImportTextReading::readFileBytes(path, &status, ImportTextReading::kMaximumFileSize,
                                                                  &reason);
        if (status != ImportTextReading::Status::Read) {
            showReadFailureAlert(path, status, reason, mainWindow());
            return;
        }
        // Data that is no property list, a root that is no dictionary and an empty dictionary all
        // end in the same alert.
        const std::optional<plist::Value> root = plist::read(bytes);
        _bookmarksDictionary = root ? root->toDictionary() : nullptr;
        if (!_bookmarksDictionary || _bookmarksDictionary->isEmpty()) {
            showNoRecordsAlert(mainWindow());
            return;
        }
    } else {
        _bookmarksFileContent = readTextOrAlert(path, true);
        if (_bookmarksFileContent.isEmpty())
            return;
    }
    // Three is the number of fields a bookmark fills. Parsing waits until the sheet has ended.
    beginOptionsSheet(suitableMainWindow(3), [this] { importBookmarksFileDidEnd(); });
}

void ImportBookmarksController::importBookmarksFileDidEnd()
{
    const bool propertyList = isPropertyList(_client);
    std::vector<BookmarksReading::Entry> entries;
    if (!propertyList)
        entries = BookmarksReading::htmlBookmarks(_bookmarksFileContent, _client == HtmlLowerCase);
    else if (_client == SafariPropertyList)
        entries = BookmarksReading::safariBookmarks(_bookmarksDictionary);
    else
        entries = BookmarksReading::caminoDemeterBookmarks(_bookmarksDictionary);
    // A property list without bookmarks makes no datafile.
    if (propertyList && entries.empty()) {
        // Comes before importTarget, so that no new datafile is made for nothing. HTML without
        // bookmarks goes on and is caught after addEntries.
        showNoRecordsAlert(mainWindow());
        return;
    }
    const bool createNew = createNewIsOn();
    EditorWindowController *target =
        importTarget(createNew ? bookmarkFieldNames() : QStringList(), QStringLiteral("Bookmarks"), true, true);
    if (!target)
        return;
    // The target exists by now, so when no record was added it is given one through addRecord
    // after the alert.
    if (!addEntries(target, entries)) {
        showNoRecordsAlert(mainWindow());
        EditorWindowRecordsController::addRecord(target);
        return;
    }
    if (createNew)
        bringNewDatafileToFront(target, true);
}

bool ImportBookmarksController::addEntries(EditorWindowController *target,
                                           const std::vector<BookmarksReading::Entry> &entries)
{
    ImportRecordBatch batch(target->session());
    for (const BookmarksReading::Entry &entry : entries) {
        // A null record stops the loop, but the records already added are kept and finished below.
        const RecordDataPtr record = batch.addRecord();
        if (!record)
            break;
        // Category is optional: an entry without one sets only the fields 1 and 2.
        if (entry.category)
            batch.setFieldValue(record, 0, *entry.category);
        batch.setFieldValue(record, 1, entry.title);
        batch.setFieldValue(record, 2, entry.url);
    }
    // With nothing added the batch is not finished, and the caller shows the alert.
    if (batch.recordCount() == 0)
        return false;
    batch.finish(mergeIntoCurrentIsOn(), false, target->window());
    return true;
}
