#pragma once

// The find box's searches join the application: every editor window gets its
// search controller (the find box's buttons and keys) and the find commands in
// its responder chain, and the Edit menu gets its Find submenu. The
// application calls this once at start, after the editor has registered.
void registerSearch();
