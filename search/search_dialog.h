// The desktop's search dialog ("search"): hosts one search from start to end in a small modal
// progress window. The main window opens it, owned by the main window, whose criteria it reads
// and whose results list it fills.
#pragma once

#include "platform/types.h"
#include "search/search_engine.h"

BOOL SEARCHPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The desktop search the dialog runs: each hit's description goes to the end of the results list
// and its record to the results buffer at the same position; at most 500 (or ResultsCapacity())
// hits. The found counter and the progress bar follow as the scan goes.
int SearchCatalog(HFILE catalog, Criteria criteria, HWND resultsList, HWND foundCounter, HWND progressBar);
