#pragma once

// What a datafile document asks of its editor window. The editor window
// controller implements it; the document reaches its first window controller
// through it, so the model needs nothing of the editor.

#include "RecordData.h"

#include <QtGlobal>

class DatafileWindow {
public:
    virtual ~DatafileWindow() = default;

    // Whether the window may write changes (the password gate).
    virtual bool canSaveChanges() const = 0;
    // Whether a synchronisation runs on the window.
    virtual bool nowSyncing() const = 0;
    // Writes the shown record back into the model when it differs from record (nothing: always).
    virtual void saveIfDifferentRecord(const RecordDataPtr &record) = 0;
    // Moves to the next selected record, writing the shown one back first.
    virtual void goToNextRecord() = 0;
    virtual void setCurrentRecordDirty(bool dirty) = 0;
    // A field cell is being edited in an active table.
    virtual bool isEditingField() const = 0;
    virtual void endEditing() = 0;
    virtual void activateFindBox() = 0;
    virtual void setIsClone(bool clone) = 0;
    // Prepares the window from the datafile's settings and shows the first record.
    virtual void prepare() = 0;
    // The record at a selection index, or nothing.
    virtual RecordDataPtr recordAtIndex(qint64 index) const = 0;
};
