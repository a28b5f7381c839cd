#pragma once

// The import, export and printing commands join the application: the File
// menu's Import items (whose actions the application controller answers), and
// Page Setup, the print commands and Zoom to Printing Size of every editor window.
// The application calls this once at start, after the editor has registered.
void registerExchange();
