#pragma once

// The field commands of the editor window: Modify Fields and the field list,
// and the bulk commands over the selected records: Add Field with Content,
// Fill Empty Fields, Replace Field Contents, Transfer Field Contents, the
// freeform text's lines moved into fields (shown record or every selected one)
// and Total Field Contents.
//
// A bulk command first writes the shown record back, so nothing typed is lost,
// then changes the records in the model (not record by record through the
// window), stamps each record it changed modified (so a synchronisation
// carries it), and at the end shows the record the command ends on and the
// List view again, once. Locked records are changed like the others. None of them runs in a clone window, during a synchronisation or in
// a window whose edits cannot be saved.
//
// Definitions by concern:
//   EditorWindowFieldsControllerActions.cpp   the actions, their validation, the menu items
//   EditorWindowFieldsController.cpp          Modify Fields, fields without the sheet, the panes, field content
//   EditorWindowFieldsControllerAddField.cpp  Add Field with Content
//   EditorWindowFieldsControllerContents.cpp  fill, replace and transfer
//   EditorWindowFieldsControllerLines.cpp     freeform text lines into fields
//   EditorWindowFieldsControllerTotals.cpp    totals into a summary record
//   EditorWindowFieldsControllerElements.cpp  text elements (numbers, addresses, links) into fields

#include "EditorWindowRecordsController.h"

#include <QString>
#include <QStringList>

class AddFieldWithContentSheetController;
class DecimalTotal;
class EditorWindowController;
class FillEmptyFieldsSheetController;
class MoveTextElementsSheetController;
class ModifyFieldsSheetController;
class ReplaceFieldContentSheetController;
class TotalFieldContentsSheetController;
class TransferFieldContentsSheetController;

class EditorWindowFieldsController {
public:
    // ---- the commands' registration
    // "modifyFields:", "addFieldWithContent:", "fillEmptyFields:", "replaceFieldContents:",
    // "transferFieldContents:", "moveCurrentFreeformTextIntoFields:",
    // "moveAllFreeformTextIntoFields:", "moveTextElements:" and "totalFieldContents:", each with its validation.
    static QList<EditorWindowAction> actions(EditorWindowController *windowController);
    static void installActions(EditorWindowController *windowController, const EditorWindowActionAdder &add);
    static QList<MenuItemSpec> menuItems();
    static bool validateAction(EditorWindowController *windowController, const QString &action);

    // ---- Modify Fields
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
    // Whether the shown record does.
    static bool currentRecordHasFieldContent(EditorWindowController *windowController);

    // ---- Add Field with Content
    // Asks to save or revert unsaved changes first, then opens the sheet.
    static void addFieldWithContent(EditorWindowController *windowController);
    static void addFieldWithContent2(EditorWindowController *windowController);
    // OK: records added for the numbers, the field made first, the values written.
    static void addFieldWithContentDidEnd2(EditorWindowController *windowController,
                                           AddFieldWithContentSheetController *sheet, int returnCode);
    // Value i into the field of the record at selection index i.
    static void addFieldContentToField(EditorWindowController *windowController, const QStringList &values,
                                       const QString &fieldIdentifier);

    // ---- fill, replace and transfer
    static void fillEmptyFields(EditorWindowController *windowController);
    static void fillEmptyFieldsDidEnd(EditorWindowController *windowController, FillEmptyFieldsSheetController *sheet);
    static void replaceFieldContents(EditorWindowController *windowController);
    // Only for return codes 1 and 1000.
    static void replaceFieldContentsDidEnd(EditorWindowController *windowController,
                                           ReplaceFieldContentSheetController *sheet, int returnCode);
    static void transferFieldContents(EditorWindowController *windowController);
    // Only for return codes 1 and 1000; the window then shows the first selected record.
    static void transferFieldContentsDidEnd(EditorWindowController *windowController,
                                            TransferFieldContentsSheetController *sheet, int returnCode);
    // A text as a field value: line breaks and tabs become spaces.
    static QString fieldValueText(const QString &text);

    // ---- freeform text lines into fields
    // Asks first when the shown record has field data.
    static void moveCurrentFreeformTextIntoFields(EditorWindowController *windowController);
    static void moveCurrentFreeformTextIntoFieldsDidEnd(EditorWindowController *windowController, int returnCode);
    // Always asks first.
    static void moveAllFreeformTextIntoFields(EditorWindowController *windowController);
    // The last selected record is shown afterwards.
    static void moveAllFreeformTextIntoFieldsDidEnd(EditorWindowController *windowController, int returnCode);

    // ---- text elements into fields
    static void moveTextElements(EditorWindowController *windowController);
    // OK: the kinds ticked, one each or all, copied or moved, into new fields.
    static void moveTextElementsDidEnd(EditorWindowController *windowController, MoveTextElementsSheetController *sheet,
                                       int returnCode);

    // ---- totals
    static void totalFieldContents(EditorWindowController *windowController);
    // Only for return codes 1 and 1000: a summary record after the last selected record.
    static void totalFieldContentsDidEnd(EditorWindowController *windowController,
                                         TotalFieldContentsSheetController *sheet, int returnCode);
    // The exact sum of the total and the value, as text. A value that is no clean
    // number is still added as far as it reads, and an alert names its record
    // (a 1-based selection position), field and text.
    static QString addNumberString(EditorWindowController *windowController, const QString &total,
                                   const QString &value, const QString &decimalSeparator, bool treatAsMoney,
                                   quint64 recordNumber, const QString &fieldIdentifier);
    // The fixed freeform text of a summary record.
    static QString summaryRecordText();
};
