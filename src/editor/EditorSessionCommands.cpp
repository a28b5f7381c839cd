// The commands of the Records menu and the quick sorts, routed to the window's
// session: moving among the records, moving the shown record, selecting and
// sorting; and the sheets that ask for a record number.

#include "EditorSessionCommands.h"

#include "DatafileSession.h"
#include "EditorWindowController.h"
#include "ListViewSortMenu.h"
#include "LongJob.h"
#include "MenuItem.h"
#include "ModalPresenter.h"
#include "RecordNumberSheets.h"
#include "SortTasksMenu.h"
#include "Strings.h"
#include "SubsetSortedData.h"

namespace {

// Asks for a record number in a sheet on the window. The maximum passed is the number of selected
// records, not the size of the whole datafile, so omitted records do not count towards it.
void goToRecordNumber(EditorWindowController *w)
{
    // With lastIndex() at 0 or below no sheet opens; from 1 upwards it does. The synchronising
    // test repeats the action's validator, so the command also does nothing when it is called
    // without validation.
    if (w->session().lastIndex() <= 0 || w->session().nowSyncing())
        return;
    GotoRecordSheetController *sheet = QKSheetController::controller<GotoRecordSheetController>();
    sheet->beginGotoSheetWithMaximum(w->session().selectedRecordCount(), w->window(), w);
}

// Asks in a sheet after which record the shown one goes. The maximum is again the selected count,
// but the action's validator demands that every record is selected, so for an enabled command it
// equals the catalog's count.
void moveAfterRecordNumber(EditorWindowController *w)
{
    if (w->session().lastIndex() <= 0)
        return;
    MoveRecordSheetController *sheet = QKSheetController::controller<MoveRecordSheetController>();
    sheet->beginMoveAfterSheetWithMaximum(w->session().selectedRecordCount(), w->window(), w);
}

}  // namespace

// The commands of the Records menu: title, action, key equivalent, modifiers.
// First, last, back and forward take keys no common Linux desktop reserves (its
// Super and Ctrl+Alt combinations switch workspaces and windows), and none a
// text view takes for its caret (Ctrl+Home goes to the start of the text).
QList<MenuItemSpec> EditorSessionCommands::recordsMenuItems()
{
    using S = MenuItemSpec;
    // The list order is the menu order. Each selector here has to match, colon included, one that
    // installActions registers, since the text is the sole link between a menu item and its
    // handler. The items for a record number and those that move a record have no key equivalent.
    return {
        S::item(localizedString(QStringLiteral("Go to Next Record")), QStringLiteral("goToNextRecord:"),
                QStringLiteral("'")),
        S::item(localizedString(QStringLiteral("Go to Previous Record")), QStringLiteral("goToPreviousRecord:"),
                QStringLiteral(";")),
        S::item(localizedString(QStringLiteral("Go to First Record")), QStringLiteral("goToFirstRecord:"),
                functionKeyEquivalent(HomeFunctionKey), AlternateKeyMask),
        S::item(localizedString(QStringLiteral("Go to Last Record")), QStringLiteral("goToLastRecord:"),
                functionKeyEquivalent(EndFunctionKey), AlternateKeyMask),
        S::item(localizedString(QStringLiteral("Go Back One Viewed Record")), QStringLiteral("goBackOneRecord:"),
                functionKeyEquivalent(LeftArrowFunctionKey), AlternateKeyMask),
        S::item(localizedString(QStringLiteral("Go Forward One Viewed Record")), QStringLiteral("goForwardOneRecord:"),
                functionKeyEquivalent(RightArrowFunctionKey), AlternateKeyMask),
        S::item(localizedString(QStringLiteral("Go to Record Number...")), QStringLiteral("goToRecordNumber:")),
        S::separator(),
        S::item(localizedString(QStringLiteral("Make This the First Record")),
                QStringLiteral("makeThisTheFirstRecord:")),
        S::item(localizedString(QStringLiteral("Make This the Last Record")), QStringLiteral("makeThisTheLastRecord:")),
        S::item(localizedString(QStringLiteral("Move After Record Number...")),
                QStringLiteral("moveAfterRecordNumber:")),
    };
}

// Registers a handler and a validator under each selector. The validators decide from the
// session's state at the moment they are asked, so nothing has to be refreshed here when the
// selection or the synchronising state changes.
void EditorSessionCommands::installActions(EditorWindowController *w)
{
    // The lambdas below keep this pointer and the window's, not copies, so both objects must
    // outlive the actions registered here.
    DatafileSession *s = &w->session();
    const auto notSyncing = [s](ValidatedItem &) { return !s->nowSyncing(); };
    // Moving a record to a place in the whole file needs the whole file selected: with 100 records
    // and 40 omitted, 60 differs from 100 and the command is disabled. A missing catalog and a
    // clone window also refuse.
    const auto everyRecordSelected = [s](ValidatedItem &) {
        const auto catalog = s->catalog();
        return !s->nowSyncing() && !s->isClone() && catalog && catalog->countSelected() == catalog->count();
    };
    w->addWindowAction(
        QStringLiteral("goToNextRecord:"), [s](QObject *) { s->goToNextRecord(); }, notSyncing);
    w->addWindowAction(
        QStringLiteral("goToPreviousRecord:"), [s](QObject *) { s->goToPreviousRecord(); }, notSyncing);
    w->addWindowAction(
        QStringLiteral("goToFirstRecord:"), [s](QObject *) { s->goToFirstRecord(); }, notSyncing);
    w->addWindowAction(
        QStringLiteral("goToLastRecord:"), [s](QObject *) { s->goToLastRecord(); }, notSyncing);
    w->addWindowAction(
        QStringLiteral("goBackOneRecord:"), [s](QObject *) { s->goBackOneRecord(); },
        [s](ValidatedItem &) {
            // Going back needs an earlier entry in the viewed list. With three viewed records and
            // the position at 0 the command is disabled; at 1 or 2 it is enabled.
            return !s->nowSyncing() && s->viewedRecordList().size() >= 2 && s->currentRecordInList() > 0;
        });
    w->addWindowAction(
        QStringLiteral("goForwardOneRecord:"), [s](QObject *) { s->goForwardOneRecord(); },
        [s](ValidatedItem &) {
            // The mirror case: with three viewed records, position 2 is not below 3 - 1, so
            // forward is disabled at the newest end. Testing the size first also keeps the
            // subtraction from being made on an empty list.
            return !s->nowSyncing() && s->viewedRecordList().size() >= 2 &&
                   s->currentRecordInList() < s->viewedRecordList().size() - 1;
        });
    w->addWindowAction(
        QStringLiteral("goToRecordNumber:"), [w](QObject *) { goToRecordNumber(w); }, notSyncing);
    w->addWindowAction(
        QStringLiteral("makeThisTheFirstRecord:"), [s](QObject *) { s->makeShownTheFirstRecord(); },
        everyRecordSelected);
    w->addWindowAction(
        QStringLiteral("makeThisTheLastRecord:"), [s](QObject *) { s->makeShownTheLastRecord(); }, everyRecordSelected);
    w->addWindowAction(
        QStringLiteral("moveAfterRecordNumber:"), [w](QObject *) { moveAfterRecordNumber(w); }, everyRecordSelected);
    // Leaves the decision to the session's canReorderRecords(), shared by the sorts and by the
    // return to the previous selection.
    const auto reorders = [s](ValidatedItem &) { return s->canReorderRecords(); };
    // These are refused in a clone window.
    const auto reselectsSubset = [s](ValidatedItem &) {
        // Beyond the right to reorder, these commands need a current selection to start from.
        return !s->isClone() && s->canReorderRecords() && s->haveCurrentSelection();
    };
    // Sent anyway, they do nothing while the records may not be reordered (the session's rule).
    w->addWindowAction(
        QStringLiteral("deselectCurrentRecord:"), [s](QObject *) { s->omitShownRecord(); },
        [s](ValidatedItem &) { return !s->isClone() && s->canReorderRecords() && s->isValidRecord(s->shownRecord()); });
    w->addWindowAction(
        QStringLiteral("revertToPreviousSelection:"), [s](QObject *) { s->revertToPreviousSelection(); }, reorders);
    w->addWindowAction(
        QStringLiteral("selectAllRecords:"), [s](QObject *) { s->selectAllRecords(); }, reselectsSubset);
    w->addWindowAction(
        QStringLiteral("switchToOmitted:"),
        [s](QObject *) {
            // The session reports by its result whether it switched; the beep tells the user that
            // nothing changed.
            if (!s->switchToOmitted())
                Workspace::beep();
        },
        reselectsSubset);
    // The handler needs the sender to know which item was chosen. The cast gives null when the
    // sender is not a MenuItem, and null is then what sortTasksListHit receives.
    w->addWindowAction(
        QStringLiteral("sortTasksListHit:"),
        [w](QObject *sender) { SortTasksMenu::sortTasksListHit(w, qobject_cast<MenuItem *>(sender)); }, reorders);
    // One action per quick sort, all with the same handler body; a sort added to quickSorts() gets
    // its action here without further code.
    for (const ListViewSortMenu::QuickSort &sort : ListViewSortMenu::quickSorts()) {
        // The handler runs long after this loop has ended, so it captures copies of the two values
        // instead of the loop's reference.
        const qint64 kind = sort.kind;
        const bool descending = sort.descending;
        w->addWindowAction(
            sort.action,
            [w, kind, descending](QObject *) {
                // The job lives on the stack for exactly as long as the sort runs, and is made
                // stoppable before the sort receives it. The sort column is read when the command
                // runs, so it follows the window's current column, not the one at installation.
                LongJob job(w->window(), localizedString(QStringLiteral("Sorting…")));
                job.setStoppable(true);
                w->session().sortByColumnCriterionDescending(w->sortColumn(), kind, descending, &job);
            },
            reorders);
    }
}
