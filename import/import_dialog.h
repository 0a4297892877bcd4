// The desktop's import: the filter-choice dialog ("filter"), the import progress dialog
// ("import") and the command flow of File Import and File Append that strings them together.
#pragma once

#include "platform/types.h"

// The Filters entry the user confirmed in the filter-choice dialog: its position in the filter
// key list.
extern short g_selectedFilter;

BOOL FILTERPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The creation parameter's low byte is the import mode: 0 a new catalog, 1 appending.
BOOL IMPORTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// File Import (append 0) or File Append (append 1), owned by the main window: choose a filter,
// the index listing and the catalog, run the import dialog and report completion. Returns 1 when
// the import ran and the chosen catalog has become the current catalog path (the caller then
// shows it); 0 when the user stopped before that or the filter could not be loaded.
int RunImportCommand(HWND mainWindow, BOOL append);
