#pragma once

// The import, export and printing commands join the application: the File
// menu's Import items (whose actions the application controller answers).
// The application calls this once at start, after the editor has registered.
void registerExchange();
