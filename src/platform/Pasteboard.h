#pragma once

// The general pasteboard: the desktop's clipboard, which other applications
// read and write. What goes on it is a QMimeData in as many forms as the
// reader may want (text/PasteboardText.h makes them for styled text).

class QMimeData;

namespace Pasteboard {

// What the general pasteboard holds; nothing when it is empty or there is no
// clipboard. Valid until its contents next change.
const QMimeData *generalContents();
// Replaces its contents with data (the pasteboard takes it; null empties it).
void setGeneralContents(QMimeData *data);

}  // namespace Pasteboard
