// Copies of the datafile as the other type, the selected records to a new
// file, deleting the selected records and splitting the datafile.

#include "EditorWindowDatafileController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "Log.h"
#include "ModalPresenter.h"
#include "DocumentController.h"
#include "QKFilePathStringCategories.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"
#include "WindowTracker.h"
#include "plist/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace {

// 419,430,400 bytes; a file of exactly this size raises no alert. The alert's own "400 MB" is a
// separate text, so the two have to be changed together.
constexpr qint64 kMobileSizeLimit = 400LL * 1024 * 1024;

using Copy = EditorWindowDatafileController::Copy;

struct CopyKind {
    const char *panelTitle;
    const char *extension;
    const QString &type;
};

CopyKind kindOf(Copy copy)
{
    // Selected leaves the switch and takes the return below it, which also gives the function a
    // result on every path.
    switch (copy) {
    case Copy::Mobile: return {"Save as Norvane Mobile Datafile...", "nvm", DatafileDocument::mobileTypeName};
    case Copy::Desktop: return {"Save as Norvane Pro Datafile...", "nv3", DatafileDocument::desktopTypeName};
    case Copy::Selected: break;
    }
    return {"Save Selected Records to New File", "nv3", DatafileDocument::desktopTypeName};
}

QString canonical(const QString &path)
{
    const QFileInfo info(path);
    // Resolves symbolic links, so two routes to one file compare equal. The result is empty for a
    // file that does not exist yet, as with most new names, and the cleaned absolute path stands
    // in for it.
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
}

// The datafile open on that file, if any.
bool isFileOfAnOpenDatafile(const QString &path)
{
    const QString target = canonical(path);
    // The source datafile is among these documents, so choosing its own name is refused as well.
    // Documents never saved have no path and are passed over.
    for (Document *document : DocumentController::sharedDocumentController().documents()) {
        if (!document->fileURL().isEmpty() && canonical(document->fileURL()) == target)
            return true;
    }
    return false;
}

// A new record holding only the source's field values and text.
RecordDataPtr copiedRecord(const RecordData &source, Copy copy)
{
    // The field dictionary is duplicated rather than shared, so adding or removing entries in the
    // copy leaves the source record alone.
    RecordDataPtr record = RecordData::record();
    if (const plist::Dictionary *fields = source.existingFields())
        record->setFields(std::make_shared<plist::Dictionary>(*fields));
    switch (copy) {
    case Copy::Mobile: {
        // A record without plain text gets text made from its freeform content instead, so the
        // mobile copy does not show it blank. Carriage returns then become line feeds in either
        // case.
        QString text = source.textString();
        if (text.isEmpty())
            text = fieldcommands::RecordFreeformText(source, false).string();
        record->setTextString(text.replace(QLatin1Char('\r'), QLatin1Char('\n')));
        break;
    }
    case Copy::Desktop:
        record->setTextString(source.textString());
        break;
    case Copy::Selected:
        record->setTextString(source.textString());
        // Only this kind keeps the rich text; the two type copies carry plain text alone.
        record->setTextRTFD(source.textRTFD());
        break;
    }
    return record;
}

// Writes the datafile to path and reads it back. Empty when the file holds
// every record; otherwise why not.
QString writeAndReadBack(const QString &path, const DatafileSettingsDataPtr &settings,
                         const QList<RecordDataPtr> &records)
{
    // Records are stored by identifier, while the catalog array is filled in list order and so
    // carries the sequence. Both are filled in one loop to keep them in step.
    auto stored = plist::Dictionary::make();
    auto catalog = plist::Array::make();
    for (const RecordDataPtr &record : records) {
        // A repeated identifier would leave fewer entries here than there are records, and the
        // count check after reading back would refuse the file.
        stored->insert(record->identifier(), plist::Value(record->mutableDictionary()));
        catalog->append(plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(record->identifier())));
    }
    auto root = plist::Dictionary::make();
    root->insert(QStringLiteral("Settings"), plist::Value(settings->dictionary()));
    root->insert(QStringLiteral("Records"), plist::Value(stored));
    root->insert(QStringLiteral("Catalog"), plist::Value(catalog));
    QString error;
    if (!plist::writeXmlFile(path, plist::Value(root), &error))
        return error.isEmpty() ? localizedString(QStringLiteral("The file could not be written.")) : error;
    // Reads the file from disk again instead of relying on the writer's success, because splitting
    // deletes records on the strength of this result.
    const std::optional<plist::Value> back = plist::readFile(path, &error);
    const plist::Dictionary *read = back ? back->dictionaryIf() : nullptr;
    const plist::Dictionary *readRecords = read ? read->value(QStringLiteral("Records")).dictionaryIf() : nullptr;
    const plist::Array *readCatalog = read ? read->value(QStringLiteral("Catalog")).arrayIf() : nullptr;
    // Counts are compared, not contents: for 500 records both the dictionary and the catalog must
    // hold 500 entries. A missing or wrong-typed part fails in the same way.
    if (!readRecords || !readCatalog || readRecords->size() != records.size() || readCatalog->size() != records.size())
        return localizedString(QStringLiteral("The file written does not hold every record."));
    return QString();
}

struct PlannedCopy {
    DatafileSettingsDataPtr settings;
    QList<RecordDataPtr> records;
};

PlannedCopy planCopy(EditorWindowController *w, Copy copy)
{
    PlannedCopy plan;
    const auto catalog = w->session().catalog();
    // A selection goes into fresh settings that take over only the field list, and is read by
    // selection position. The type copies below duplicate all settings and walk the whole catalog,
    // whatever is selected.
    if (copy == Copy::Selected) {
        plan.settings = DatafileSettingsData::settings();
        plan.settings->setFields(w->settings()->fields());
        const qint64 count = catalog ? catalog->countSelected() : 0;
        for (qint64 i = 0; i < count; ++i) {
            if (const RecordDataPtr source = w->session().recordAtIndex(i))
                plan.records.append(copiedRecord(*source, copy));
        }
    } else {
        plan.settings = w->settings()->copySettings();
        // The data version marks the type of the copy: 2 for mobile, 1 for desktop.
        plan.settings->setDataVersion(copy == Copy::Mobile ? 2 : 1);
        const qint64 count = catalog ? catalog->count() : 0;
        for (qint64 i = 0; i < count; ++i) {
            if (const RecordDataPtr source = w->session().recordAtCatalogIndex(i))
                plan.records.append(copiedRecord(*source, copy));
        }
    }
    // A copy is not paired with the phone copy of its source.
    plan.settings->setSyncID(QString());
    return plan;
}

// The save panel of the copy, then writing it; done(the path written) or
// done(empty) when cancelled or failed (the failure told).
void chooseAndWriteCopy(EditorWindowController *w, Copy copy, std::function<void(const QString &)> done)
{
    const CopyKind kind = kindOf(copy);
    SavePanel panel;
    panel.setTitle(localizedString(QString::fromLatin1(kind.panelTitle)));
    panel.setAllowedFileTypes({QString::fromLatin1(kind.extension)});
    panel.setCanCreateDirectories(true);
    panel.setCanSelectHiddenExtension(true);
    const QString folder = QKFilePathStringCategories::pathForFileURL(
        UserDefaults::standardUserDefaults().URLForKey(QStringLiteral("DatafilesFolderURL")));
    // With no stored folder the panel keeps its own starting place.
    if (!folder.isEmpty())
        panel.setDirectory(folder);
    QString title = w->document() ? w->document()->displayName() : QString();
    panel.setNameFieldStringValue(EditorWindowDatafileController::suggestedName(title, copy));
    // The window can close while the sheet is up, so the callback holds it weakly. The panel is
    // captured by value because this function has returned by then.
    const QPointer<EditorWindowController> guard(w);
    panel.beginSheetModalForWindow(w->window(), [guard, panel, copy, done](int code) {
        // Each path through this callback calls done once, with an empty path for everything but
        // success; callers such as the split rely on that to restore their state.
        if (!guard || code != SavePanel::OK || panel.path().isEmpty()) {
            done(QString());
            return;
        }
        const QString path = panel.path();
        // Has to come before writing, which would otherwise replace the file under an open
        // document.
        if (isFileOfAnOpenDatafile(path)) {
            EditorWindowDatafileController::showAlert(guard->window(),
                        Strings::stringWithFormat(localizedString(QStringLiteral("“%@” is an open datafile.")),
                                                  QFileInfo(path).fileName()),
                        localizedString(QStringLiteral("Choose another name: a copy never replaces an open datafile.")));
            done(QString());
            return;
        }
        // The records are gathered only now, after the panel was accepted, so the copy reflects
        // the selection and the records at this moment and not those when the command was chosen.
        const PlannedCopy plan = planCopy(guard, copy);
        const QString error = writeAndReadBack(path, plan.settings, plan.records);
        if (!error.isEmpty()) {
            EditorWindowDatafileController::showAlert(guard->window(),
                        Strings::stringWithFormat(localizedString(QStringLiteral("The datafile “%@” could not be written.")),
                                                  QFileInfo(path).fileName()),
                        error);
            done(QString());
            return;
        }
        done(path);
    });
}

void openWritten(const QString &path, bool logFailure)
{
    // The file has already been written and read back here, so a failure to open it does not undo
    // the copy; it is logged only if the caller asked for that.
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        path, true, [path, logFailure](Document *document, bool, const QString &error) {
            if (!document && logFailure)
                Log::system(Strings::stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), path, error));
        });
}

void saveAsType(EditorWindowController *w, Copy copy)
{
    // No copy is taken during a sync.
    if (!w || !w->document() || w->session().nowSyncing())
        return;
    // The copy takes what the window shows, unwritten edits included.
    if (!w->session().isClone())
        w->updateCurrentRecord();
    // The document is held, not the window, because it is what gets closed at the end; it may be
    // gone before the panel is answered.
    const QPointer<DatafileDocument> source = w->document();
    chooseAndWriteCopy(w, copy, [source, copy](const QString &path) {
        if (path.isEmpty())
            return;
        openWritten(path, true);
        if (copy == Copy::Mobile) {
            // Measured on the written file, since the size of the copy is not known beforehand.
            const qint64 size = QFileInfo(path).size();
            if (size > kMobileSizeLimit)
                EditorWindowDatafileController::reportFileTooLarge(EditorWindowDatafileController::megabytesText(size));
        }
        // The source closes as the user closes it: an edited one is asked about.
        if (source)
            source->canCloseWhenWritesFinish([source](bool shouldClose) {
                // Checked again, because the answer may come after pending writes or a question to
                // the user, and the document can disappear in the meantime.
                if (shouldClose && source)
                    source->close();
            });
    });
}

}  // namespace

QString EditorWindowDatafileController::suggestedName(const QString &title, Copy copy)
{
    // Too short to have the six-character tail: "Diary" stays "Diary", or becomes
    // "Diary-Selected".
    if (title.size() < 6)
        return copy == Copy::Selected ? title + QStringLiteral("-Selected") : title;
    // "Stars.nv3" splits into "Sta" and "rs.nv3", so the mobile copy is proposed as "Stars.nvm"
    // and the selection as "Stars-Selected". An extension-like piece earlier in the title is left
    // untouched.
    const qsizetype at = title.size() - 6;
    QString tail = title.mid(at);
    switch (copy) {
    case Copy::Mobile: tail.replace(QStringLiteral(".nv3"), QStringLiteral(".nvm")); break;
    case Copy::Desktop: tail.replace(QStringLiteral(".nvm"), QStringLiteral(".nv3")); break;
    case Copy::Selected: tail.replace(QStringLiteral(".nv3"), QString()); tail += QStringLiteral("-Selected"); break;
    }
    return title.left(at) + tail;
}

QString EditorWindowDatafileController::megabytesText(qint64 bytes)
{
    const double megabytes = double(bytes) / 1024.0 / 1024.0;
    // "%f", cut (not rounded) one digit after the point.
    const QString text = QString::number(std::floor(megabytes * 10.0) / 10.0, 'f', 6);
    return text.left(text.indexOf(QLatin1Char('.')) + 2);
}

void EditorWindowDatafileController::reportFileTooLarge(const QString &megabytes)
{
    Alert alert;
    alert.setMessageText(
        Strings::stringWithFormat(localizedString(QStringLiteral("This Norvane Mobile datafile is %@ MB.")), megabytes));
    alert.setInformativeText(Strings::stringWithFormat(
        localizedString(QStringLiteral(
            "Please note that datafiles larger than %@ may be sluggish or unstable on the iPhone. If you find this to "
            "be the case, you can remove data from the datafile, or use Split Datafile... (under the File menu) to "
            "split it into two or more smaller datafiles.")),
        QStringLiteral("400 MB")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    // No window is passed in, so the sheet goes on whichever window is the main one now; without
    // one the alert runs on its own.
    if (QWidget *main = WindowTracker::shared().mainWindow())
        alert.beginSheetModalForWindow(main, [](int) {});
    else
        alert.runModal();
}

void EditorWindowDatafileController::saveAsOtherFormatDatafile(EditorWindowController *w)
{
    if (!w)
        return;
    if (w->isMobile())
        saveAsNorvane3Datafile(w);
    else
        saveAsNorvaneMobileDatafile(w);
}

void EditorWindowDatafileController::saveAsNorvaneMobileDatafile(EditorWindowController *w)
{
    saveAsType(w, Copy::Mobile);
}

void EditorWindowDatafileController::saveAsNorvane3Datafile(EditorWindowController *w)
{
    saveAsType(w, Copy::Desktop);
}

void EditorWindowDatafileController::performSaveSelectedAs(EditorWindowController *w, std::function<void(bool)> done)
{
    // Calling an empty std::function throws, and the callback is optional, so every exit goes
    // through this wrapper.
    const auto finish = [done](bool written) {
        if (done)
            done(written);
    };
    DatafileDocument *document = w ? w->document() : nullptr;
    // An empty selection is refused before any panel appears. The caller still hears false, which
    // lets a split select all records again.
    if (!document || w->session().nowSyncing() || !w->session().catalog() ||
        w->session().catalog()->countSelected() == 0) {
        finish(false);
        return;
    }
    chooseAndWriteCopy(w, Copy::Selected, [w = QPointer<EditorWindowController>(w), finish](const QString &path) {
        // A window that closed in the meantime also reports false, even though the file was
        // written: nobody is left to act on it.
        if (path.isEmpty() || !w) {
            finish(false);
            return;
        }
        // The source is saved as it stands; the copy opens beside it.
        if (!w->session().isClone() && w->session().editsCanBeSaved() && w->session().canSaveChanges() && w->document())
            w->document()->saveDocument(nullptr);
        openWritten(path, false);
        // Told after the new file was handed over for opening, so in a split the deletion here
        // comes last.
        finish(true);
    });
}

void EditorWindowDatafileController::deleteSelectedRecords(EditorWindowController *w)
{
    DatafileDocument *document = w ? w->document() : nullptr;
    const auto catalog = w ? w->session().catalog() : nullptr;
    if (!document || !catalog || w->session().isClone() || w->session().nowSyncing() || !w->session().editsCanBeSaved())
        return;
    // From the last selection position down.
    QStringList identifiers;
    // The identifiers are collected before anything is deleted, since deleting shifts the
    // selection positions. With nothing selected the loop does not run and the list stays empty.
    for (qint64 i = catalog->countSelected() - 1; i >= 0; --i) {
        const QString identifier = catalog->selectedIdentifierAtIndex(i);
        if (!identifier.isNull())
            identifiers.append(identifier);
    }
    EditorWindowRecordsController::deleteRecordsWithIdentifiers(w, identifiers);
    document->saveDocument(nullptr);
}

namespace {

// The selected records to a new file and, once it was read back, deleted here;
// every record selected again when not.
void moveSelectedToNewFile(EditorWindowController *w)
{
    // The save panel answers later, so the window is held weakly here too. Deleting depends on
    // true alone, which is given only after the new file was read back.
    EditorWindowDatafileController::performSaveSelectedAs(w, [w = QPointer<EditorWindowController>(w)](bool written) {
        if (!w)
            return;
        if (written) {
            EditorWindowDatafileController::deleteSelectedRecords(w);
            return;
        }
        // After a cancelled split in half, the first half is still left out of the selection; this
        // brings it back.
        EditorWindowRecordsController::selectAllRecordsOfCatalog(w);
        w->session().showRecordAtIndex(0);
    });
}

}  // namespace

void EditorWindowDatafileController::splitDatafile(EditorWindowController *w)
{
    const auto catalog = w ? w->session().catalog() : nullptr;
    if (!catalog || w->session().isClone() || w->session().nowSyncing() || !w->session().editsCanBeSaved()) {
        Workspace::beep();
        return;
    }
    // 1.
    w->endEditing();
    // What was typed must be in the record before the copy is made: performSaveSelectedAs does not
    // fetch it, and the record would then be deleted here with its last edits missing from the new
    // file.
    w->updateCurrentRecord();
    w->session().autoSaveChanges(false);
    // 2.
    if (catalog->countSelected() != catalog->count()) {
        // A part selection says by itself what is to move, so nothing is asked. An empty selection
        // also comes this way; it is refused further on and ends with all records selected.
        moveSelectedToNewFile(w);
        return;
    }
    // 3. A datafile of one record is not split: it would be left empty.
    if (catalog->count() < 2) {
        Workspace::beep();
        return;
    }
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("All records are selected.")));
    alert.setInformativeText(localizedString(QStringLiteral("Do you wish to split the datafile in half?")));
    // The order of the buttons matters: splitDatafileDidEnd takes the second one as Cancel and
    // goes on with any other code.
    alert.addButtonWithTitle(QStringLiteral("Split in half"));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    splitDatafileDidEnd(w, alert.runModal());
}

void EditorWindowDatafileController::splitDatafileDidEnd(EditorWindowController *w, int returnCode)
{
    const auto catalog = w ? w->session().catalog() : nullptr;
    if (!catalog || returnCode == Alert::SecondButtonReturn)
        return;
    // 4. The first half stays here; the second half, left selected, moves.
    const qint64 count = catalog->count();
    // Checked again because this method can be called on its own; halving by selection position
    // makes sense only while every record is selected.
    if (count < 2 || catalog->countSelected() != count)
        return;
    // Integer division gives the odd record to the new file: of 5 records, the first 2 are omitted
    // and stay, and the remaining 3 move.
    catalog->omitIdentifiers(catalog->selectedIdentifiers().mid(0, count / 2));
    w->session().showRecordAtIndex(0);
    moveSelectedToNewFile(w);
}
