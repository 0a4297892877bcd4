// The desktop's search dialog ("search"): hosts one search from start to end in a small modal
// progress window. The main window opens it, owned by the main window, whose criteria it reads
// and whose results list it fills. Also the search the main window runs itself as its criteria
// are typed, with the same criteria, hits and messages.
#pragma once

#include "platform/types.h"
#include "search/search_engine.h"

BOOL SEARCHPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The desktop search the dialog runs: each hit's description goes to the end of the results list
// and its record to the results buffer at the same position; at most 500 (or ResultsCapacity())
// hits. The found counter and the progress bar follow as the scan goes.
int SearchCatalog(HFILE catalog, Criteria criteria, HWND resultsList, HWND foundCounter, HWND progressBar);

// The search of the main window's criteria without the dialog, for the results that follow the
// criteria as they are typed: the results list is emptied, then filled with the hits Go... would
// give, in the same order, at most as many. Messages are pumped meanwhile; a handler that clears
// g_searchRunning cancels it, and the hits found so far are taken off the list again.
enum class TypedSearch {
  kDone,        // every hit is listed
  kCapped,      // the results buffer is full: CapMessage says so
  kCancelled,   // cancelled: the list is empty
  kNoCriteria,  // no Directory, Filename or Description text: nothing to find, nothing searched
  kBadDates,    // a From or To that is no date (yet): not searched; told only when `tell`
  kFailed,      // the catalog could not be opened or read: the user has been told as Go... tells
};
TypedSearch SearchAsTyped(HWND mainWindow, bool tell);
// The words of the box that says the hits were cut at the results buffer's size.
void ShowCapMessage(HWND owner);
// Whether the index beside the catalog would answer a search now (it is there and matches).
bool CatalogHasUsableIndex(const char* catalogPath);
