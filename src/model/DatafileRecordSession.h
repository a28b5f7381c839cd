#pragma once

// What a datafile document asks of the records side of its first window: whether
// changes may be written, and the shown record's part in a save or a revert.
// The window's session implements it, so the model needs nothing above it.

#include "RecordData.h"

#include <QtGlobal>

class DatafileRecordSession {
public:
    virtual ~DatafileRecordSession() = default;

    // Whether changes may be written (the password gate, another copy's lock).
    virtual bool canSaveChanges() const = 0;
    // Whether a synchronisation runs on the records.
    virtual bool nowSyncing() const = 0;
    // What was typed into the shown record goes into the model; the shown
    // record stays, and a cell being edited is edited again.
    virtual void writeBackShownRecordInPlace() = 0;
    // Moves to the next selected record, writing the shown one back first.
    virtual void goToNextRecord() = 0;
    virtual void setShownRecordDirty(bool dirty) = 0;
    // The record at a selection index, or nothing.
    virtual RecordDataPtr recordAtIndex(qint64 index) const = 0;
};
