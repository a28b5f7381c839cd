#pragma once

// The keyboard in the windows of the modal layer (sheets, alerts, panels) and
// in the floating panels, one rule for all of them:
//
// - A modal window takes the keyboard when it is shown, and takes it back
//   when the window it blocks is activated (a click on a sheet's parent
//   brings the sheet forward, as a person expects from an attached sheet).
// - Return presses the default button of every window that has one (a
//   floating panel's too, where a line edit does not answer it itself); with
//   that button disabled it beeps.
// - Escape cancels a dialog (its own rule) and closes a floating panel.
// - Ctrl+W is the close box of every window that has one and no menu bar of
//   its own (a window with menus closes through their Close item): a sheet's
//   close box is its Cancel, an alert's its Escape answer.
// - A window without menus of its own (a floating panel, the hot keys) passes
//   the keys nothing in it used to the application's menus.
// - Any other Ctrl key that nothing in a modal window uses beeps: the menus
//   are out of reach while it is up, and a key that does nothing says so.

class QWidget;

namespace WindowKeys {

// Installed once, by the window tracker.
void install();

// The modal window that blocks window (the frontmost one), or null.
QWidget *blockingModalWindow(const QWidget *window);

}  // namespace WindowKeys
