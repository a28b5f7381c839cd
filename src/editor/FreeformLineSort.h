#pragma once

// The freeform line sort of an editor window: the lines of the Freeform Text
// Area sorted by their text, case-insensitively, as one step of the document's
// undo history; and Edit > Undo and Redo when no text view of the window takes
// them itself. The window installs its actions ("sortFreeformTextByLine:",
// "undo:", "redo:").

#include "text/AttributedString.h"

#include <QList>
#include <QString>

class DatafileDocument;
class EditorWindowController;
class QObject;

class FreeformLineSort {
public:
    static void installActions(EditorWindowController *window);
    // Sorts the window's text (descending for a sender with tag 1).
    static void sortFreeformTextByLine(EditorWindowController *window, QObject *sender = nullptr);
    // Only where typing into the shown record's text may change it.
    static bool canSortFreeformTextByLine(const EditorWindowController *window);
    // The pieces between the separators, attributes kept; empty pieces stay, and a
    // text ending in a separator ends in an empty piece.
    static QList<text::AttributedString>
    componentsOfAttributedStringSeparatedByString(const text::AttributedString &string, const QString &separator);
    // A person's edit of the text ends what Edit > Redo could bring back.
    static void endRedoOfDocument(DatafileDocument *document);

private:
    static bool canUndoInWindow(const EditorWindowController *window);
    static bool canRedoInWindow(const EditorWindowController *window);
    static void undoInWindow(EditorWindowController *window);
    static void redoInWindow(EditorWindowController *window);
};
