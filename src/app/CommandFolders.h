#pragma once

// Makes datafile documents open in editor windows, gives those windows the
// password prompt, and lets every command folder join them and the main menu,
// in menu order. Called once at start, before the application controller is made.
void registerCommandFolders();
