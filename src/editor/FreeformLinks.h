#pragma once

// The links of an editor window: marking the links of the Freeform Text Area
// (web, e-mail, file, telephone and record links; the record keeps only the
// characters), following a link clicked in the text or in a cell, and showing
// a linked record.

#include "RecordData.h"

#include <QString>

class EditorWindowController;

class FreeformLinks {
public:
    static void activateFreeformLinks(EditorWindowController *window);
    // A link clicked (its raw address): a record link shows its record
    // (loadLinkedRecord) and enters it in the history; any other goes to
    // openLink. True when handled.
    static bool textViewClickedOnLinkAtIndex(EditorWindowController *window, const QString &link, int index);
    // Hands a web, mail, telephone or file link to the desktop. A file link to a
    // program, a script or a desktop entry shows its folder instead; one to a
    // missing file gets the alert. Other schemes do nothing (false).
    static bool openLink(EditorWindowController *window, const QString &link);
    // Shows a linked record: at once when selected; otherwise after asking to select
    // it; a missing record (nothing) gets the alert.
    static void loadLinkedRecord(EditorWindowController *window, const RecordDataPtr &record);

private:
    static void loadLinkedRecordDidEnd(EditorWindowController *window, int returnCode, const RecordDataPtr &record);
};
