#pragma once

// File > Export > Freeform Text Datafile: the selected records, in selection
// order, as the records of a new datafile of the same kind that has no fields;
// each new record's text is the freeform text format expanded for the old one
// (on a desktop datafile followed by the old record's own styled text). The new
// datafile keeps the open one's settings but has no field list, no Sync ID and
// no deleted-records list; it is written atomically, then opened in its window.

#include <QString>

class EditorWindowController;

namespace FreeformDatafileExport {

void exportAsFreeformDatafile(EditorWindowController *window);
// The name the save panel proposes for the window's title.
QString suggestedName(const QString &windowTitle, bool mobile);

}  // namespace FreeformDatafileExport
