#pragma once

#include <QString>

// The find box's searches join the application: every editor window gets its
// search controller (the find box's buttons and keys), the find commands and
// the sheet-based selection and sort commands in its responder chain; the
// Edit menu gets its Find submenu, and the Select and Sort menus appear. The
// application calls this once at start, after the editor has registered.
void registerSearch();

// The key of an item of the Find submenu as this desktop writes it ("Ctrl+G"); empty when it has none.
QString findMenuKey(const QString &action);
