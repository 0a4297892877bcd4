// What the search and import progress dialogs share: their Minimize button makes the dialog an
// icon and hides the main window, and restoring the icon brings both back. The work loops and
// the running flags stay with each dialog.
#pragma once

#include "platform/types.h"

// Minimize (command 1000): the dialog becomes an icon, the main window goes out of sight.
void MinimizeProgressDialog(HWND dialog, HWND mainWindow);
// A system command reaching a progress dialog. Restore and Maximize show the main window and then
// the dialog in their normal state and count as handled, so the dialog is never maximised; any
// other command is left to the platform (FALSE).
BOOL RestoreProgressDialog(HWND dialog, HWND mainWindow, WPARAM command);
