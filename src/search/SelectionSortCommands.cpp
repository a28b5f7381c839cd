/*
 * Carries the Select Records and Sort Records commands from menu action to finished job. A command
 * checks that the window may begin a sheet, writes back the shown record and begins the sheet with
 * a callback. When the sheet ends, the callback has it write its controls into the criteria, hands
 * these to the window's session under a stoppable job, and resets the sheet. The lambdas hold the
 * window through a QPointer, and the functions they call accept null. The menu tables refer to
 * actions by string, so a string changed in one place must be changed in the other.
 */
#include "SelectionSortCommands.h"

#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "LongJob.h"
#include "SelectRecordsSheetController.h"
#include "SortFieldBasedRecordsSheetController.h"
#include "SortFreeformRecordsSheetController.h"
#include "SortTasksMenu.h"
#include "Strings.h"

#include <QPointer>

namespace SelectionSortCommands {

namespace {

// A sheet is begun only where the command it ends in could run.
bool canBeginSheet(EditorWindowController *window)
{
    return window && !window->session().isClone() && window->session().canReorderRecords();
}

}  // namespace

void installActions(EditorWindowController *window)
{
    // The actions can be asked for after the window is destroyed. The QPointer then turns null,
    // and canBeginSheet refuses a null window before anything is called on it.
    const QPointer<EditorWindowController> w(window);
    window->addWindowAction(
        QStringLiteral("selectRecords:"), [w](QObject *) { selectRecordsFrom(w, false); },
        [w](ValidatedItem &) { return canBeginSheet(w); });
    // canBeginSheet has to stand first, because it is what keeps the second test from going
    // through a null pointer. The need for a current selection is tested only here, not in
    // selectRecordsFrom.
    window->addWindowAction(
        QStringLiteral("selectFromOmitted:"), [w](QObject *) { selectRecordsFrom(w, true); },
        [w](ValidatedItem &) { return canBeginSheet(w) && w->session().haveCurrentSelection(); });
    window->addWindowAction(
        QStringLiteral("sortDatafile:"), [w](QObject *) { sortDatafile(w); },
        [w](ValidatedItem &) { return canBeginSheet(w); });
}

// ---- Select Records

void selectRecordsFrom(EditorWindowController *window, bool fromOmitted)
{
    if (!canBeginSheet(window))
        return;
    window->session().writeBackShownRecord();
    window->session().setFromOmitted(fromOmitted);
    const std::shared_ptr<DatafileSettingsData> settings = window->settings();
    // Criteria stored by a newer version cannot be read: the sheet fills new ones,
    // so that what the person chose is what is selected.
    SubsetSortCriteriaDataPtr criteria = settings->criteria();
    if (!criteria)
        criteria = SubsetSortCriteriaData::criteria();
    auto *sheet = QKSheetController::controller<SelectRecordsSheetController>();
    const QPointer<EditorWindowController> w(window);
    // The callback takes the general sheet type. The downcast holds because the sheet that ends is
    // the one begun here.
    sheet->beginSheetWithCriteria(criteria, settings->fields(), settings->textName(), window->window(), window,
                                  [w](QKSheetController *ended) {
                                      selectRecordsSheetDidEnd(w, static_cast<SelectRecordsSheetController *>(ended));
                                  });
}

// A null window with a live sheet skips the selecting but still resets the sheet, so the entries
// do not stay in its controls.
void selectRecordsSheetDidEnd(EditorWindowController *window, SelectRecordsSheetController *sheet)
{
    if (!sheet)
        return;
    if (window) {
        // This must come before criteria() is read below: until then the criteria do not hold what
        // the controls show.
        sheet->handleOkayClick();
        LongJob job(window->window(), localizedString(QStringLiteral("Selecting…")));
        job.setStoppable(true);
        window->session().selectRecordsWithCriteria(sheet->criteria(), &job);
    }
    sheet->resetSelectRecordsSheet();
}

// ---- Sort Records

void sortDatafile(EditorWindowController *window)
{
    if (!canBeginSheet(window))
        return;
    window->session().writeBackShownRecord();
    const std::shared_ptr<DatafileSettingsData> settings = window->settings();
    const plist::ArrayPtr fields = settings->fields();
    const QPointer<EditorWindowController> w(window);
    // One callback serves both sheets through their common base type, whose virtual
    // handleOkayClick fills the criteria in the way of the sheet that was shown.
    const QKSheetController::DidEnd didEnd = [w](QKSheetController *ended) {
        sortRecordsSheetDidEnd(w, static_cast<SortRecordsSheetController *>(ended));
    };
    // A null list counts like an empty one: both lead to the freeform sheet. Either sheet starts
    // from new criteria, while Select Records starts from those in the settings.
    if (fields && !fields->isEmpty()) {
        auto *sheet = QKSheetController::controller<SortFieldBasedRecordsSheetController>();
        sheet->beginSheetWithCriteria(SortCriteriaData::criteria(), fields, settings->textName(), window->window(),
                                      window, didEnd);
    } else {
        auto *sheet = QKSheetController::controller<SortFreeformRecordsSheetController>();
        sheet->beginSheetWithCriteria(SortCriteriaData::criteria(), window->window(), window, didEnd);
    }
}

void sortRecordsSheetDidEnd(EditorWindowController *window, SortRecordsSheetController *sheet)
{
    if (!sheet)
        return;
    if (window) {
        // The shown record is written back once before the sheet opens and again here, ahead of
        // the sort.
        window->session().writeBackShownRecord();
        window->session().autoSaveChanges(false);
        sheet->handleOkayClick();
        LongJob job(window->window(), localizedString(QStringLiteral("Sorting…")));
        // The title is looked at only after a sort that returned true. A finished sort titled "By
        // city" is added as a task; the same sort with an empty title just reorders the records.
        job.setStoppable(true);
        // Stopped, the sort is not kept as a task either: nothing changes.
        if (window->session().sortRecordsWithCriteria(sheet->criteria(), &job) && !sheet->title().isEmpty())
            SortTasksMenu::addCriteriaWithTitle(window, sheet->criteria(), sheet->title());
    }
    sheet->resetSortRecordsSheet();
}

// ---- the menus

QList<MenuItemSpec> selectMenuItems()
{
    using S = MenuItemSpec;
    return {
        S::item(localizedString(QStringLiteral("Select Records...")), QStringLiteral("selectRecords:"),
                QStringLiteral("k")),
        S::item(localizedString(QStringLiteral("Select from Omitted Records...")), QStringLiteral("selectFromOmitted:"),
                QStringLiteral("K")),
        S::item(localizedString(QStringLiteral("Select All Records")), QStringLiteral("selectAllRecords:"),
                QStringLiteral("A")),
        S::separator(),
        S::item(localizedString(QStringLiteral("Omit This Record")), QStringLiteral("deselectCurrentRecord:")),
        S::item(localizedString(QStringLiteral("Switch to Omitted Records")), QStringLiteral("switchToOmitted:")),
        S::item(localizedString(QStringLiteral("Revert to Previous Selection")),
                QStringLiteral("revertToPreviousSelection:")),
    };
}

// The two line-sorting items share one action string and differ in their last argument, 0 for the
// plain item and 1 for the descending one, so the action cannot tell them apart by its name.
QList<MenuItemSpec> sortMenuItems()
{
    using S = MenuItemSpec;
    MenuItemSpec tasks;
    tasks.title = localizedString(QStringLiteral("Sort Tasks"));
    tasks.objectName = QStringLiteral("SortTasksMenu");
    return {
        S::item(localizedString(QStringLiteral("Sort Records...")), QStringLiteral("sortDatafile:"),
                QStringLiteral("r")),
        tasks,
        S::separator(),
        S::item(localizedString(QStringLiteral("Sort Lines of the Text")), QStringLiteral("sortFreeformTextByLine:"),
                QString(), 0, 0),
        S::item(localizedString(QStringLiteral("Sort Lines of the Text, Descending")),
                QStringLiteral("sortFreeformTextByLine:"), QString(), 0, 1),
    };
}

}  // namespace SelectionSortCommands
