#pragma once

// The synchronisation joins the application: its commands go into every
// editor window's responder chain and their items into the File menu. The
// application calls this once at start, after the editor has registered.
void registerSync();
