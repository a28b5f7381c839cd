#pragma once

// What printing does for an editor window. The printing commands give the
// editor one when they register (EditorWindowController::setPrintingHook);
// until then the print commands of the menus are there and disabled. The
// window writes the shown record back before it asks.

#include "RecordData.h"

class EditorWindowController;
class QAbstractItemView;

class EditorPrintingHook {
public:
    virtual ~EditorPrintingHook() = default;

    // One record, in the Basic view's layout.
    virtual void printRecordForWindow(const RecordDataPtr &record, EditorWindowController *window) = 0;
    // The selected records one by one, each its own print job.
    virtual void printAllIndividualBasicViewRecords(EditorWindowController *window) = 0;
    // The selected records one after the other, in one job.
    virtual void printAllContinuousBasicViewRecords(EditorWindowController *window) = 0;
    // The List view, as its table shows it.
    virtual void printAllListViewRecordsListTableView(EditorWindowController *window,
                                                      QAbstractItemView *listTableView) = 0;
};
