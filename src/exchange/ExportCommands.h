#pragma once

// The export commands of the editor window (File > Export): the selected
// records as CSV or tab-delimited text (after an options sheet), as one text
// or RTFD document, or as a folder of them, one document a record, or as a
// new datafile laid out by a freeform text format. Each asks
// for the file or folder in a save panel and writes every file atomically; a
// write that fails leaves no file under its name and says why in an alert.

#include "MenuBuilder.h"

#include <QList>
#include <QString>

class EditorWindowController;

namespace ExportCommands {

// Adds the commands to the window's responder chain.
void installActions(EditorWindowController *window);
// File > Export.
QList<MenuItemSpec> menuItems();

// The shown record's edits go into it before its values are read.
void commitShownRecord(EditorWindowController *window);
// The name the save panel proposes: the window's title without its last
// extension, and the export's own.
QString suggestedName(const QString &windowTitle, const QString &extension);
// Writes the bytes to path atomically; false after an alert on the window when it could not.
bool writeExportFile(EditorWindowController *window, const QString &path, const QByteArray &bytes);

void exportAsCSV(EditorWindowController *window);
void exportAsTabDelimited(EditorWindowController *window);
void exportAsTextFile(EditorWindowController *window);
void exportAsFolderofTextFiles(EditorWindowController *window);
void exportAsRTFD(EditorWindowController *window);
void exportAsFolderofRTFDFiles(EditorWindowController *window);

}  // namespace ExportCommands
