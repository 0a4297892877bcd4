// The search progress dialog: runs one search of the current catalog inside its own message
// handling, with a found counter, a progress bar, Cancel and Minimize. It reads the criteria from
// the main window (its owner) and checks the dates; the matching is the engine's.
#include "search/search_dialog.h"

#include "catalog/catalog.h"
#include "platform/window.h"
#include "search/search_engine.h"
#include "program/program_state.h"
#include "program/progress_dialog.h"

#include <cstdio>

namespace {

constexpr int kCmdCancel = 100;
constexpr int kCmdStart = 200;
constexpr int kCmdMinimize = 1000;
constexpr int kFoundCounter = 101;
constexpr int kProgressBar = 500;

// The main window's controls the criteria come from, and the list the hits go to.
constexpr int kDirectoryBox = 701;
constexpr int kFilenameBox = 702;
constexpr int kDescriptionBox = 707;
constexpr int kFromBox = 2100;
constexpr int kToBox = 2200;
constexpr int kResultsList = 400;

constexpr int kCriterionChars = 80;  // at most 79 characters of each criterion

HWND g_searchOwner = nullptr;

BOOL OnInitDialog(HWND dialog) {
  g_searchOwner = GetParent(dialog);
  // Searching from a posted command lets the dialog show and paint first.
  PostMessage(dialog, WM_COMMAND, kCmdStart, 0);
  return TRUE;
}

void OnStart(HWND dialog) {
  HWND owner = g_searchOwner;
  g_searchRunning = 1;
  HFILE catalog = OpenCatalog(g_currentCatalog, FALSE);
  if (catalog < 0) {
    g_searchRunning = 0;
    char text[kPathSize + 64];
    std::snprintf(text, sizeof text, "The database (%s)\ncould not be opened.", g_currentCatalog);
    MessageBox(owner, text, "Error", MB_ICONEXCLAMATION | MB_OK);
    EndDialog(dialog, 0);
    return;
  }

  Criteria criteria = {};
  GetDlgItemText(owner, kDirectoryBox, criteria[1], kCriterionChars);
  GetDlgItemText(owner, kFilenameBox, criteria[2], kCriterionChars);
  GetDlgItemText(owner, kDescriptionBox, criteria[7], kCriterionChars);
  GetDlgItemText(owner, kFromBox, g_dateFrom, sizeof g_dateFrom);
  GetDlgItemText(owner, kToBox, g_dateTo, sizeof g_dateTo);

  // The catalog is opened first, so a catalog that cannot be read is reported before the dates.
  if (!IsDateText(g_dateFrom) || !IsDateText(g_dateTo)) {
    CloseCatalog(catalog);
    MessageBox(owner, "Dates have to be enter as:\nYYMMDD", "Error", MB_ICONEXCLAMATION | MB_OK);
    EndDialog(dialog, 0);
    return;
  }

  int hits = SearchCatalog(catalog, criteria, GetDlgItem(owner, kResultsList),
                           GetDlgItem(dialog, kFoundCounter), GetDlgItem(dialog, kProgressBar));
  CloseCatalog(catalog);
  g_searchRunning = 0;
  // The search stops when the results buffer is full: at 500 hits, or sooner for a catalog whose
  // records are longer than 120 bytes. Both say so in the same words, with the number of hits
  // the buffer holds.
  const int capacity = ResultsCapacity();
  if (hits >= capacity) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "Only the first %d records will\nbe shown.  You have to narrow down\nyour search.\n",
                  capacity);
    MessageBox(owner, text, "Vantro", MB_ICONINFORMATION | MB_OK);
  }
  EndDialog(dialog, 1);
}

BOOL OnCommand(HWND dialog, int id) {
  switch (id) {
    case kCmdStart:
      OnStart(dialog);
      break;
    case kCmdCancel:
      // The running search sees the cleared flag after its next pump and returns its hits.
      g_searchRunning = 0;
      break;
    case kCmdMinimize:
      MinimizeProgressDialog(dialog, g_searchOwner);
      break;
    default:
      break;  // Escape and the rest do nothing
  }
  return TRUE;
}

BOOL OnDestroy() {
  g_searchRunning = 0;
  ShowWindow(g_searchOwner, SW_SHOWNORMAL);
  return FALSE;
}

}  // namespace

BOOL SEARCHPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog);
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case WM_SYSCOMMAND:
      // Restoring the icon brings back the main window too.
      return RestoreProgressDialog(dialog, g_searchOwner, wParam);
    case WM_DESTROY:
      return OnDestroy();
    default:
      return FALSE;
  }
}
