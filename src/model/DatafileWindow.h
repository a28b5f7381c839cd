#pragma once

// What a datafile document asks of its editor window: only what a view can do.
// The editor window controller implements it; the document reaches its first
// window controller through it, and that window's records through its session,
// so the model needs nothing of the editor.

class DatafileRecordSession;

class DatafileWindow {
public:
    virtual ~DatafileWindow() = default;

    // The records side of the window (never null).
    virtual DatafileRecordSession *recordSession() = 0;
    // A field cell is being edited in an active table.
    virtual bool isEditingField() const = 0;
    virtual void endEditing() = 0;
    virtual void activateFindBox() = 0;
    virtual void setIsClone(bool clone) = 0;
    // Prepares the window from the datafile's settings and shows the first record.
    virtual void prepare() = 0;
};
