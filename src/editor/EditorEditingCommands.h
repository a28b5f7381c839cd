#pragma once

// The editing commands of every editor window (copies, the date stamp, the paste
// variants, leading blank lines, the highlighter, the ruler, the default font
// and colours), named by their selectors ("copyAddressBlock:", "insertDateTime:",
// "pasteAndMatchStyle:", "changeAllToDefaultFont:" ...). They work on the
// window's widgets and, for every selected record, on its session.

#include <QDateTime>
#include <QString>

class EditorWindowController;

class EditorEditingCommands {
public:
    // The window's actions, each refused while synchronising.
    static void installActions(EditorWindowController *window);
    // The Edit, Records, View and Format menus' items of these commands, the field
    // keys and the scale, once.
    static void addMenuItems();
    // The stamp of a moment, as the user defaults ask for it (date style, time, seconds).
    static QString dateTimeStamp(const QDateTime &moment);
};
