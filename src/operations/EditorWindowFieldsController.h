#pragma once

// The field list commands of the editor window: Modify Fields (the sheet and
// taking its result), adding a field definition without the sheet, evening the
// window's panes and asking whether the selected records hold field values.

#include "EditorWindowRecordsController.h"

#include <QString>

class EditorWindowController;
class ModifyFieldsSheetController;

class EditorWindowFieldsController {
public:
    // "modifyFields:", with its validation.
    static QList<EditorWindowAction> actions(EditorWindowController *windowController);
    static void installActions(EditorWindowController *windowController, const EditorWindowActionAdder &add);
    static QList<MenuItemSpec> menuItems();
    static bool validateAction(EditorWindowController *windowController, const QString &action);

    // Opens the Modify Fields sheet on the window.
    static void modifyFields(EditorWindowController *windowController);
    // The sheet ended with OK: the edited list becomes the datafile's, the values of
    // deleted fields leave the records, and every window rebuilds its tables.
    static void modifyFieldsDidEnd(EditorWindowController *windowController, ModifyFieldsSheetController *sheet,
                                   int returnCode);

    // A new field definition {"Identifier", "Name", "Width": 150.0} first / last
    // in the field list; returns its identifier. Nothing is posted or marked.
    static QString addNewFieldWithName(EditorWindowController *windowController, const QString &name);
    static QString appendNewFieldWithName(EditorWindowController *windowController, const QString &name);

    // A collapsed upper pane (12 points or less) gets half of the window's panes.
    static void resetSpliterView(EditorWindowController *windowController);

    // Whether a selected record holds a non-empty value of a field of the list.
    static bool datafileHasFieldContent(EditorWindowController *windowController);
};
