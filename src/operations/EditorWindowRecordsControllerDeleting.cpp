// Deleting records: the shown record after a question (or without one), and
// every selected record after a question and a backup of the datafile.

#include "EditorWindowRecordsController.h"

#include "Alert.h"
#include "DatafileBackup.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "ModalPresenter.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"

#include <QPointer>
#include <QSet>

namespace {

// Deletes the shown record or all the selected ones. A command checks the window, asks in a sheet
// unless the question is skipped, and carries on in a DidEnd method that checks again, because the
// window can change while the sheet is open. Deleting the selection also waits for a backup,
// unless a user default turns that off. Both paths announce the deletion before the records leave
// the document and again once another record is shown, and note the identifiers in the settings
// when the datafile has a sync ID.
const QString kNoBackup = QStringLiteral("NoBackupForDelectedSelectedRecords");

// A window without a catalog counts as zero, so callers need no null check of their own.
qint64 catalogCount(EditorWindowController *w)
{
    const auto catalog = w->session().catalog();
    return catalog ? catalog->count() : 0;
}

// The checks before one deletion; true when it may go on.
bool mayDeleteShownRecord(EditorWindowController *w)
{
    const qint64 count = catalogCount(w);
    // The only record of a catalog cannot be deleted this way. This test comes before the sync
    // test, so it beeps even during a sync, when the other refusals are silent.
    if (count == 1) {
        Workspace::beep();
        return false;
    }
    if (w->session().nowSyncing())
        return false;
    if (count == 0 || w->session().isClone() || !w->session().shownRecord()) {
        Workspace::beep();
        return false;
    }
    return true;
}

void askBeforeDeletingShownRecord(EditorWindowController *w)
{
    Alert alert;
    alert.setAlertStyle(Alert::Style::Critical);
    alert.setMessageText(localizedString(
        w->hasSyncID() ? QStringLiteral("When this datafile is synchronized, this record will also be deleted on the "
                                        "other sync file.\n\nAre you sure you want to delete the current record?")
                       : QStringLiteral("Are you sure you want to delete the current record?")));
    // The first button added returns FirstButtonReturn, the one code deleteElementSheetDidEnd()
    // acts on, so the order of the two buttons matters.
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    // The sheet can outlast the controller; the guarded pointer turns null then, and the answer is
    // dropped.
    const QPointer<EditorWindowController> guard(w);
    alert.beginSheetModalForWindow(w->window(), [guard](int code) {
        if (guard)
            EditorWindowRecordsController::deleteElementSheetDidEnd(guard, code);
    });
}

// Used when the backup reports no path; the reason it gave takes the place of %@.
void showBackupFailure(EditorWindowController *w, const QString &reason)
{
    Alert alert;
    alert.setAlertStyle(Alert::Style::Warning);
    alert.setMessageText(localizedString(QStringLiteral("The selected records were not deleted.")));
    alert.setInformativeText(Strings::stringWithFormat(
        localizedString(QStringLiteral("A backup of the datafile could not be written to the Backups folder of the "
                                       "Datafiles folder, so nothing was deleted.\n\n%@")),
        reason));
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.beginSheetModalForWindow(w->window(), [](int) {});
}

}  // namespace

// ---- the shown record

void EditorWindowRecordsController::deleteRecord(EditorWindowController *windowController)
{
    if (!windowController || !mayDeleteShownRecord(windowController))
        return;
    askBeforeDeletingShownRecord(windowController);
}

void EditorWindowRecordsController::deleteRecordWithToggle(EditorWindowController *windowController,
                                                           Qt::KeyboardModifiers modifiers)
{
    if (!windowController || !mayDeleteShownRecord(windowController))
        return;
    // Both Shift and Alt must be held to skip the question; with one of them alone it is still
    // asked.
    if ((modifiers & Qt::ShiftModifier) && (modifiers & Qt::AltModifier)) {
        deleteElementSheetDidEnd(windowController, Alert::FirstButtonReturn);
        return;
    }
    askBeforeDeletingShownRecord(windowController);
}

void EditorWindowRecordsController::deleteRecordWithoutWarning(EditorWindowController *windowController)
{
    if (!windowController || !mayDeleteShownRecord(windowController))
        return;
    // Passes the code of the OK button, so the deletion runs through the same checks and steps as
    // a confirmed one.
    deleteElementSheetDidEnd(windowController, Alert::FirstButtonReturn);
}

// Carries out a single deletion for all three commands. The conditions are tested anew because a
// sync may have begun, or the catalog shrunk to one record, since the question was put.
void EditorWindowRecordsController::deleteElementSheetDidEnd(EditorWindowController *w, int returnCode)
{
    if (!w || returnCode != Alert::FirstButtonReturn || w->session().nowSyncing() || w->session().isClone())
        return;
    const qint64 count = catalogCount(w);
    DatafileDocument *document = w->document();
    const RecordDataPtr record = w->session().shownRecord();
    if (count <= 1 || !document || !record)
        return;
    auto catalog = w->session().catalog();
    // Kept as a separate string, since the second notification still needs it after the record has
    // left the document.
    const QString identifier = record->identifier();

    // 1. to 4.
    w->endEditing();
    w->session().removeFromViewedRecordList({identifier});
    // Only a datafile with a sync ID keeps a list of deleted identifiers. This goes with the
    // sheet's warning that the record will be deleted in the other sync file as well.
    if (w->hasSyncID())
        w->settings()->addDeletedIdentifier(identifier);
    // The position and the last index are read before the removal, while they still describe the
    // record that is about to go.
    const qint64 index = w->session().indexOfShownRecord();
    const qint64 last = w->session().lastIndex();

    // 5. to 8.
    DatafileSession::postWillDeleteRecords(document, {identifier});
    // Removed only after the notification above, so its observers can still find the record in the
    // document.
    document->datafileRecords()->removeRecord(record);
    // Cleared before the save and the change of record below, so that neither works on the record
    // just removed.
    w->session().setShownRecord(nullptr);
    // Deleting the only selected record would leave an empty selection with nothing to show, so
    // the whole catalog is selected instead.
    if (catalog && catalog->countSelected() == 0)
        selectAllRecordsOfCatalog(w);

    // 9. to 12. The record that followed takes the place; after the last one, the first.
    w->session().setDatafileChanged();
    w->session().autoSaveChanges(true);
    // With five records selected at indexes 0 to 4, deleting index 2 moves the old index 3 into
    // its place, so 2 is shown. Deleting index 4, the last, leaves nothing at that index, so 0 is
    // shown.
    w->session().showRecordAtIndex(index == last ? 0 : index);
    w->session().setLastHitField(DatafileSession::NoHitField);
    DatafileSession::postDidDeleteRecords(document, {identifier});
}

// ---- every selected record

void EditorWindowRecordsController::deleteAllSelectedRecords(EditorWindowController *windowController)
{
    if (!windowController || windowController->session().nowSyncing())
        return;
    const auto catalog = windowController->session().catalog();
    // An empty selection beeps, but there is no minimum for the catalog as in the single deletion:
    // a lone selected record can be deleted here.
    if (windowController->session().isClone() || !catalog || catalog->countSelected() == 0) {
        Workspace::beep();
        return;
    }
    Alert alert;
    alert.setAlertStyle(Alert::Style::Critical);
    alert.setMessageText(localizedString(QStringLiteral("Delete All Selected Records?")));
    // How many go, before the question.
    const qint64 count = catalog->countSelected();
    const QString howMany =
        count == 1 ? localizedString(QStringLiteral("1 selected record will be deleted."))
                   : Strings::stringWithFormat(localizedString(QStringLiteral("%ld selected records will be deleted.")),
                                               count);
    alert.setInformativeText(
        howMany + QStringLiteral("\n\n") +
        localizedString(windowController->hasSyncID()
                            ? QStringLiteral("When this datafile is synchronized, These records will also be deleted on "
                                             "the other sync file.\n\nAre you sure you want to delete all currently "
                                             "selected records?")
                            : QStringLiteral("Are you sure you want to delete all currently selected records?")));
    // Delete comes first so that it returns FirstButtonReturn, the code the DidEnd method takes as
    // consent.
    alert.addButtonWithTitle(localizedString(QStringLiteral("Delete")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    const QPointer<EditorWindowController> guard(windowController);
    alert.beginSheetModalForWindow(windowController->window(), [guard](int code) {
        if (guard)
            EditorWindowRecordsController::deleteAllSelectedRecordsDidEnd(guard, code);
    });
}

void EditorWindowRecordsController::deleteAllSelectedRecordsDidEnd(EditorWindowController *w, int returnCode)
{
    if (!w || returnCode != Alert::FirstButtonReturn || w->session().nowSyncing() || w->session().isClone())
        return;
    auto catalog = w->session().catalog();
    if (!w->document() || !catalog)
        return;

    // 1. and 2. The records deleted are the ones selected now, from the last
    // selection position down; the deletion waits for the backup, whatever the
    // window does meanwhile.
    w->endEditing();
    QStringList identifiers;
    // Three selected records are read at positions 2, 1 and 0. A position that yields a null
    // identifier is left out of the list.
    for (qint64 i = catalog->countSelected() - 1; i >= 0; --i) {
        const QString identifier = catalog->selectedIdentifierAtIndex(i);
        if (!identifier.isNull())
            identifiers.append(identifier);
    }
    // Any value other than 0 skips the backup and deletes at once.
    if (UserDefaults::standardUserDefaults().integerForKey(kNoBackup) != 0) {
        deleteRecordsWithIdentifiers(w, identifiers);
        return;
    }
    const QPointer<EditorWindowController> guard(w);
    // The callback holds its own copy of the identifiers, so a selection changed during the backup
    // does not alter what is deleted.
    saveCurrentDatafileToBackups(w, [guard, identifiers](const QString &path, const QString &error) {
        if (!guard)
            return;
        // An empty path is the sign of failure. The error is then shown and no record is touched.
        if (path.isEmpty())
            showBackupFailure(guard, error);
        else
            deleteRecordsWithIdentifiers(guard, identifiers);
    });
}

// Expects a window that is not null; both callers have checked theirs. The identifiers may contain
// repeats or records that are already gone.
void EditorWindowRecordsController::deleteRecordsWithIdentifiers(EditorWindowController *w, const QStringList &identifiers)
{
    DatafileDocument *document = w->document();
    auto catalog = w->session().catalog();
    // Tested again because a sync can have started while the backup was being written.
    if (!document || !catalog || w->session().nowSyncing())
        return;

    // 3. Every window hears of the deletion once, for all the records.
    const bool remember = w->hasSyncID();
    auto settings = w->settings();
    QStringList deleted;
    QSet<QString> seen;
    QList<RecordDataPtr> records;
    for (const QString &identifier : identifiers) {
        // Three outcomes are possible. A record that is found is deleted; one without a record but
        // still in the selection loses only its catalog entry; one missing from both is skipped.
        // For A, A, B with B gone from both, only a single A is processed.
        const RecordDataPtr record = w->session().recordForIdentifier(identifier);
        // Gone already while the backup was written.
        if (seen.contains(identifier) || (!record && catalog->indexOfSelectedIdentifier(identifier) == QKNotFound))
            continue;
        seen.insert(identifier);
        if (remember)
            settings->addDeletedIdentifier(record ? record->identifier() : identifier);
        deleted.append(identifier);
        if (record)
            records.append(record);
    }
    // Sent while the entries and records are still in place, and it names only the identifiers
    // that passed the loop, not the whole list handed in.
    DatafileSession::postWillDeleteRecords(document, deleted);
    // An entry without a record goes from the catalog all the same.
    catalog->deleteIdentifiers(seen);
    // Uses the pointers collected above, so no lookup is needed now that the catalog entries are
    // gone.
    for (const RecordDataPtr &record : std::as_const(records))
        document->datafileRecords()->removeRecord(record);

    // 4.
    w->session().setShownRecord(nullptr);
    // The deleted selection leaves no neighbour to go to, so everything that remains is selected
    // and the display starts again at index 0.
    selectAllRecordsOfCatalog(w);
    w->session().setDatafileChanged();
    w->session().showRecordAtIndex(0);
    w->session().setLastHitField(DatafileSession::NoHitField);
    // An open clone refreshes once, as after a single deletion.
    DatafileSession::postDidDeleteRecords(document, deleted);
}

// ---- backups

void EditorWindowRecordsController::saveCurrentDatafileToBackups(
    EditorWindowController *windowController, std::function<void(const QString &, const QString &)> done)
{
    // Reports through done even without a window: an empty path with an error text, the same form
    // the caller reads as a failed backup.
    if (!windowController) {
        done(QString(), localizedString(QStringLiteral("The datafile has no document.")));
        return;
    }
    // The callback is captured by value, so it stays valid if the backup finishes after this
    // method has returned.
    DatafileBackup::saveCurrentDatafileToBackups(
        windowController->session(), [done](const DatafileBackup::Result &result) { done(result.path, result.error); });
}

QString EditorWindowRecordsController::fullDateTime()
{
    return DatafileBackup::fullDateTime();
}

// Shared by both deletions to restore a selection once theirs is used up; a null window is
// ignored.
void EditorWindowRecordsController::selectAllRecordsOfCatalog(EditorWindowController *windowController)
{
    if (windowController)
        windowController->session().selectEveryRecordOfCatalog();
}
