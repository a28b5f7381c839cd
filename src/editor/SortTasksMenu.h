#pragma once

// The Sort Tasks menu of the application, filled from the main window's
// datafile: a task chosen sorts its records ("sortTasksListHit:"), or with
// Option held is removed.

#include <memory>

#include <QString>

class EditorWindowController;
class MenuItem;
class SortCriteriaData;

class SortTasksMenu {
public:
    static void setupSortTasksMenu(EditorWindowController *window);
    // A Sort Tasks menu item chosen: run its task, or remove it with Option held.
    static void sortTasksListHit(EditorWindowController *window, MenuItem *item);
    // Stores the criteria as the named sort task of the title (replacing one of
    // the same title) and rebuilds the menu; nothing for an empty title.
    static void addCriteriaWithTitle(EditorWindowController *window, const std::shared_ptr<SortCriteriaData> &criteria,
                                     const QString &title);
};
