// Merging another datafile's records into the window's datafile: its fields
// matched by position, then the datafile saved, closed and opened again, and
// the outcome told over the new window.

#include "EditorWindowDatafileController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "DatafileTreeReading.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "LongJob.h"
#include "ModalPresenter.h"
#include "RecordNumberSheets.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "WindowTracker.h"
#include "platform/ParallelPieces.h"
#include "plist/PropertyList.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

const QString kIdentifier = QStringLiteral("Identifier");
const QString kTextString = QStringLiteral("TextString");
const QString kTextRTFD = QStringLiteral("TextRTFD");
const QString kFields = QStringLiteral("Fields");

// The field identifiers of a field list, in order (empty for an entry without one).
QStringList fieldIdentifiers(const plist::Array *fields)
{
    QStringList identifiers;
    if (!fields)
        return identifiers;
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::Dictionary *field = fields->value(i).dictionaryIf();
        identifiers.append(field ? field->value(kIdentifier).toString() : QString());
    }
    return identifiers;
}

// Lets go of a large property list read from a file: what its root's
// dictionaries and arrays hold (a datafile's records and catalog entries) is
// let go of side by side.
void releaseSideBySide(std::optional<plist::Value> &read)
{
    std::vector<plist::Value> held;
    if (const plist::Dictionary *root = read ? read->dictionaryIf() : nullptr) {
        for (const auto &[key, value] : *root) {
            if (const plist::Dictionary *dictionary = value.dictionaryIf()) {
                for (const auto &entry : *dictionary)
                    held.push_back(entry.second);
            } else if (const plist::Array *array = value.arrayIf()) {
                held.insert(held.end(), array->begin(), array->end());
            }
        }
    }
    read.reset();
    parallel::forPieces(held.size(), 4096, [&held](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            held[i] = plist::Value();
    });
}

}  // namespace

void EditorWindowDatafileController::mergeDatafiles(EditorWindowController *w)
{
    if (!w || !w->document() || w->session().isClone() || w->session().nowSyncing())
        return;
    // The merge ends with a save: a window that cannot save would lose it.
    if (!w->session().editsCanBeSaved() || !w->session().canSaveChanges()) {
        const QString reason = w->session().savingRefusedReason();
        showAlert(w->window(), localizedString(QStringLiteral("Another datafile cannot be merged into this one.")),
                    reason.isEmpty() ? localizedString(QStringLiteral("Changes to this datafile cannot be saved."))
                                     : reason);
        return;
    }
    const QPointer<EditorWindowController> guard(w);
    const QPointer<CombineFilesSheetController> sheet = QKSheetController::controller<CombineFilesSheetController>();
    sheet->beginCombineFilesForWindow(w->window(), w, [guard, sheet] {
        if (guard && sheet)
            combineDatafiles(guard, sheet->combiningMode());
    });
}

void EditorWindowDatafileController::combineDatafiles(EditorWindowController *w, qint64 mode)
{
    if (!w || !w->document())
        return;
    // 1.
    OpenPanel panel;
    panel.setMessage(localizedString(QStringLiteral("Select a Datafile to Merge")));
    panel.setCanChooseDirectories(false);
    panel.setAllowsMultipleSelection(false);
    panel.setResolvesAliases(true);
    panel.setAllowedFileTypes({w->isMobile() ? QStringLiteral("nvm") : QStringLiteral("nv3")});
    if (panel.runModal() != SavePanel::OK || panel.path().isEmpty())
        return;
    const QString chosen = panel.path();
    // 3. to 10.
    w->updateCurrentRecord();
    w->session().autoSaveChanges(false);
    const MergeResult result = mergeFile(w, chosen, mode);
    if (!result.readable) {
        if (!result.message.isEmpty())
            showAlert(w->window(), result.message, result.informative);
        return;
    }

    // 11. Saved, closed and opened again whatever the outcome; the old window
    // goes, so the rest runs after this command.
    const QPointer<DatafileDocument> document = w->document();
    const QString path = document->fileURL();
    QMetaObject::invokeMethod(&DocumentController::sharedDocumentController(), [document, path, result] {
        if (!document)
            return;
        document->forceSave();
        document->close();
        if (path.isEmpty())
            return;
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, true, [result](Document *, bool, const QString &) {
                showAlert(WindowTracker::shared().mainWindow(), result.message, result.informative);
            });
    }, Qt::QueuedConnection);
}

EditorWindowDatafileController::MergeResult
EditorWindowDatafileController::mergeFile(EditorWindowController *w, const QString &path, qint64 mode)
{
    DatafileDocument *document = w ? w->document() : nullptr;
    const auto catalog = w ? w->session().catalog() : nullptr;
    if (!document || !catalog)
        return {};
    // 4. A file that is no property list changes nothing.
    const QStringList ownFields = fieldIdentifiers(w->settings()->fields().get());
    // A large file is read as a long job; Stop then merges nothing, and says nothing.
    QString reason;
    std::optional<plist::Value> read = DatafileTreeReading::readTree(path, &reason, nullptr);
    if (Document::isReadStopped(reason)) {
        MergeResult none;
        none.readable = false;
        return none;
    }
    const plist::Dictionary *root = read ? read->dictionaryIf() : nullptr;
    const plist::Dictionary *records = root ? root->value(QStringLiteral("Records")).dictionaryIf() : nullptr;
    const plist::Array *incomingCatalog = root ? root->value(QStringLiteral("Catalog")).arrayIf() : nullptr;
    const plist::Dictionary *settings = root ? root->value(QStringLiteral("Settings")).dictionaryIf() : nullptr;
    const QStringList incomingFields =
        fieldIdentifiers(settings ? settings->value(QStringLiteral("Fields")).arrayIf() : nullptr);
    const qint64 n = records ? records->size() : 0;
    if (!root) {
        MergeResult unreadable;
        unreadable.readable = false;
        unreadable.message = Strings::stringWithFormat(
            localizedString(QStringLiteral("The datafile “%@” could not be read.")), QFileInfo(path).fileName());
        unreadable.informative = localizedString(QStringLiteral("Nothing was merged."));
        return unreadable;
    }

    // 5.
    if (incomingFields.size() != ownFields.size()) {
        return {Strings::stringWithFormat(localizedString(QStringLiteral("Cannot merge \"%@\"")),
                                          QFileInfo(path).fileName()),
                Strings::stringWithFormat(
                    localizedString(QStringLiteral(
                        "The number of fields (%lu) does not match\nthe number of fields in this datafile (%lu).")),
                    qint64(incomingFields.size()), qint64(ownFields.size()))};
    }

    // 6. and 7. The incoming catalog is walked no further than it goes.
    w->endEditing();
    const qint64 walked = incomingCatalog ? qMin<qint64>(n, incomingCatalog->size()) : 0;
    const bool mobile = w->isMobile();
    QHash<QString, qsizetype> fieldPositions;
    for (qsizetype j = 0; j < incomingFields.size(); ++j)
        fieldPositions.insert(incomingFields.at(j), j);
    // The records are made side by side from the incoming file, which is only
    // read, on a long job's worker; they are stored in the incoming catalog's
    // order afterwards. Until then Stop merges nothing, and says nothing.
    std::vector<RecordDataPtr> made(static_cast<size_t>(walked));
    std::vector<plist::Value> entries(made.size());  // their catalog entries
    const auto makeIncomingRecords = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const RecordDataPtr record = RecordData::record();
            const plist::Dictionary *entry = incomingCatalog->at(qsizetype(i)).dictionaryIf();
            const plist::Value *stored = entry ? entry->find_ptr(kIdentifier) : nullptr;
            const QString *incomingIdentifier = stored ? stored->stringIf() : nullptr;
            const plist::Value *found =
                incomingIdentifier && !incomingIdentifier->isEmpty() ? records->find_ptr(*incomingIdentifier) : nullptr;
            const plist::Dictionary *incoming = found ? found->dictionaryIf() : nullptr;
            // One walk over each small dictionary: a lookup would index each one.
            // Only values of the stored types are taken.
            for (const auto &[key, value] : incoming ? *incoming : plist::Dictionary()) {
                if (key == kTextString && value.isString()) {
                    record->setTextString(value.toString());
                } else if (key == kTextRTFD && !mobile && value.isData()) {
                    record->setTextRTFD(value.toData());
                } else if (const plist::Dictionary *values = key == kFields ? value.dictionaryIf() : nullptr) {
                    const plist::DictionaryPtr fields = record->fields();
                    for (const auto &[incomingField, fieldValue] : *values) {
                        const qsizetype j = fieldPositions.value(incomingField, -1);
                        if (j >= 0 && fieldValue.isString() && !ownFields.at(j).isEmpty())
                            fields->insert(ownFields.at(j), fieldValue);
                    }
                }
            }
            record->modified();
            entries[i] = plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(record->identifier()));
            made[i] = record;
        }
    };
    // Each run of records is made into entries of the collection where it is
    // made, so that storing them on this thread only looks them up.
    constexpr size_t kRun = 2048;
    const size_t runs = (made.size() + kRun - 1) / kRun;
    std::vector<DatafileRecordsData::NewEntries> newEntries(runs);
    std::atomic<qint64> madeCount = 0;
    const auto makeRecords = [&](LongJob::Control &control) {
        parallel::forPieces(runs, 1, [&](size_t fromRun, size_t toRun) {
            for (size_t run = fromRun; run < toRun && !control.stopRequested(); ++run) {
                const size_t from = run * kRun;
                const size_t to = std::min(made.size(), from + kRun);
                makeIncomingRecords(from, to);
                for (size_t i = from; i < to; ++i) {
                    const QString identifier = made[i]->identifier();
                    newEntries[run].add(std::move(made[i]), identifier);
                }
                control.setProgress(madeCount += qint64(to - from), walked);
            }
        });
    };
    LongJob making(w->window(), localizedString(QStringLiteral("Merging…")));
    making.setStoppable(true);
    if (making.run(walked, makeRecords) == LongJob::Outcome::Stopped) {
        MergeResult none;
        none.readable = false;
        return none;
    }
    w->session().selectAllRecords();
    w->session().goToLastRecord();
    const qint64 before = catalog->count();
    const DatafileRecordsDataPtr collection = document->datafileRecords();
    const qsizetype added = qsizetype(made.size());
    // The incoming file is not read again: it is let go of beside the rest of
    // the merge (its strings are shared with the new records, whose shares are
    // counted atomically), and the merge waits for that before it returns.
    std::optional<std::jthread> releasing;
    qint64 removed = 0;
    // 8. The records are stored and the duplicates found and taken out on one
    // job: what changes the records is done on this thread in parts, between
    // which the sheet shows progress. Stopping now would leave the merge half
    // made, so the sheet offers no Stop.
    const auto storeRecords = [&](LongJob::Control &control) {
        // Nothing changes the records while the job runs but its parts on the main thread.
        const qsizetype total = collection->count() + added;
        auto room = collection->roomFor(total);
        control.runHere([&] {
            collection->takeRoom(std::move(room), total);
            catalog->sortedArray()->reserve(catalog->sortedArray()->size() + added);
        });
        constexpr size_t kRunsAtOnce = 8;
        for (size_t run = 0; run < newEntries.size(); run += kRunsAtOnce) {
            const size_t end = std::min(newEntries.size(), run + kRunsAtOnce);
            control.runHere([&] {
                for (size_t r = run; r < end; ++r)
                    collection->storeNewEntries(std::move(newEntries[r]));
            });
            control.setProgress(qint64(std::min(made.size(), end * kRun)), qint64(added));
        }
        // The catalog follows the records in one part: a window then lists them all.
        control.runHere([&] {
            for (plist::Value &entry : entries)
                catalog->sortedArray()->append(std::move(entry));
            // Mode 1: the incoming records first, in their order (one move for all).
            if (mode == 1 && added > 0) {
                QList<plist::Value> &items = catalog->sortedArray()->items();
                std::rotate(items.begin(), items.end() - added, items.end());
            }
            catalog->rebuildSelectedIdentifiers();
        });
        made.clear();
        newEntries.clear();
        releasing.emplace([&read] { releaseSideBySide(read); });
        if (mode != 1)
            removed = w->session().stripDuplicateRecordsDuringJob(true, control);
    };
    LongJob storing(w->window(), localizedString(QStringLiteral("Merging…")));
    storing.run(before + qint64(added), storeRecords);
    // 9. The removal may also take duplicates that were here before.
    if (catalog->count() > before) {
        if (removed == 0)
            w->session().goToLastRecord();
        w->reloadStatusBar();
        w->session().setDatafileChanged();
    } else if (removed > 0) {
        // Duplicates of earlier records may have gone all the same.
        w->session().setDatafileChanged();
    }
    // 10.
    w->session().selectAllRecords();
    w->session().goToFirstRecord();
    // What was added is how many more records there are now, never fewer than
    // none: leaving the record shown lets go of it when it is empty, as an
    // incoming catalog entry that names no record makes it.
    const qint64 kept = qMax<qint64>(0, catalog->count() - before);
    MergeResult result;
    if (kept > 0) {
        result.message = Strings::stringWithFormat(localizedString(QStringLiteral("Added %lu new record(s).")), kept);
    } else {
        result.message = localizedString(QStringLiteral("No new records were added."));
        result.informative = localizedString(QStringLiteral(
            "Either there were no unique records,or there was \na problem with the format of the incoming datafile."));
    }
    return result;
}
