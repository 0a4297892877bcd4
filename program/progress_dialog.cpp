// Minimising and restoring the search and import progress dialogs together with the main window.
#include "program/progress_dialog.h"

#include "platform/window.h"

void MinimizeProgressDialog(HWND dialog, HWND mainWindow) {
  ShowWindow(dialog, SW_SHOWMINIMIZED);
  ShowWindow(mainWindow, SW_HIDE);
}

BOOL RestoreProgressDialog(HWND dialog, HWND mainWindow, WPARAM command) {
  const WPARAM which = command & SC_COMMANDMASK;
  if (which != SC_RESTORE && which != SC_MAXIMIZE) return FALSE;
  ShowWindow(mainWindow, SW_SHOWNORMAL);
  ShowWindow(dialog, SW_SHOWNORMAL);
  return TRUE;
}
