// The Sort Tasks menu: the named sort tasks of the datafile's settings, each
// sorting the records by its criteria, removed when chosen with Option held.

#include "SortTasksMenu.h"

#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "LongJob.h"
#include "MenuBuilder.h"
#include "MenuItem.h"
#include "QKSharedController.h"
#include "SortCriteriaData.h"
#include "Strings.h"
#include "WindowTracker.h"

#include <QCollator>
#include <QMenu>

#include <algorithm>

// Empties the application's menu and refills it from the settings of w, so it has to run again
// after each change to the task list, as the two methods below do. Without a task list the menu
// stays empty.
void SortTasksMenu::setupSortTasksMenu(EditorWindowController *w)
{
    QKSharedController *app = QKSharedController::mainController();
    QMenu *menu = app ? app->sortTasksMenu() : nullptr;
    if (!menu)
        return;
    // Option held while a task is chosen removes it.
    MenuBuilder::keepOpenWhileOptionIsHeld(menu);
    // actions() returns a copy, so removing inside the loop does not disturb it. Deletion is
    // deferred because sortTasksListHit also comes here, when the chosen item may still be
    // handling its click.
    for (QAction *action : menu->actions()) {
        menu->removeAction(action);
        action->deleteLater();
    }
    const plist::DictionaryPtr tasks = w->settings()->sortTasksList();
    if (!tasks)
        return;
    QStringList names = tasks->keys();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare equal, and the stable sort leaves them in the order
    // of the keys.
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    for (const QString &name : names) {
        // The name becomes the title without lookup in the string table, since sortTasksListHit
        // finds the task again by that title.
        auto *item = new MenuItem(name, QStringLiteral("sortTasksListHit:"), QString(), menu);
        item->setToolTip(localizedString(QStringLiteral("Hold down option key to remove this sort task.")));
        menu->addAction(item);
    }
}

void SortTasksMenu::sortTasksListHit(EditorWindowController *w, MenuItem *item)
{
    if (!item)
        return;
    auto s = w->settings();
    const QString name = item->title();
    if (WindowTracker::shared().currentEventModifiers() & Qt::AltModifier) {
        plist::DictionaryPtr tasks = s->sortTasksList();
        if (tasks) {
            tasks->remove(name);
            s->setSortTasksList(tasks);
        }
        setupSortTasksMenu(w);
        return;
    }
    const plist::DictionaryPtr tasks = s->sortTasksList();
    const plist::DictionaryPtr task = tasks ? tasks->dictionary(name) : nullptr;
    // A task that has left the list since the menu was filled is passed over.
    if (!task)
        return;
    // The sort is given the job's address, so the job has to live until the sort returns.
    LongJob job(w->window(), localizedString(QStringLiteral("Sorting…")));
    job.setStoppable(true);
    w->session().sortRecordsWithCriteria(SortCriteriaData::criteriaWithDictionary(task), &job);
}

// The criteria's dictionary is copied deeply, so that later changes to it do not reach the stored
// task. Settings without a task list get a new one.
void SortTasksMenu::addCriteriaWithTitle(EditorWindowController *w, const SortCriteriaDataPtr &criteria,
                                         const QString &title)
{
    if (!criteria || title.isEmpty())
        return;
    auto s = w->settings();
    plist::DictionaryPtr tasks = s->sortTasksList();
    if (!tasks)
        tasks = plist::Dictionary::make();
    // A task of the same title is replaced.
    tasks->insert(title, plist::Value(criteria->dictionary()).deepCopy());
    // Stored before the rebuild, which reads the list from the settings again.
    s->setSortTasksList(tasks);
    setupSortTasksMenu(w);
}
