#pragma once

// The record and field commands join the application: their actions go into
// every editor window's responder chain and their items into the Records menu.
// The application calls this once at start, after the editor has registered.
void registerOperations();
