#pragma once

// Makes datafile documents open in editor windows and lets every command folder
// join those windows and the main menu, in menu order. Called once at start,
// before the application controller is made.
void registerCommandFolders();
