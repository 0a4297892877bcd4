// The search progress dialog: runs one search of the current catalog inside its own message
// handling, with a found counter, a progress bar, Cancel and Minimize. It reads the criteria from
// the main window (its owner) and checks the dates; the matching is the engine's, the list, the
// counter and the bar are kept up to date by the desktop's observer of the scan, here too.
#include "search/search_dialog.h"

#include "catalog/catalog.h"
#include "index/trigram_index.h"
#include "platform/window.h"
#include "search/search_engine.h"
#include "program/program_state.h"
#include "program/progress_bar.h"
#include "program/progress_dialog.h"
#include "resources/ids.h"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using namespace ProgressIds;
// The main window's controls the criteria come from, and the list the hits go to.
using MainIds::kDescriptionBox;
using MainIds::kDirectoryBox;
using MainIds::kFilenameBox;
using MainIds::kFromBox;
using MainIds::kResultsList;
using MainIds::kToBox;

HWND g_searchOwner = nullptr;

// The criteria and the dates as the main window holds them.
void ReadCriteria(HWND owner, Criteria criteria) {
  GetDlgItemText(owner, kDirectoryBox, criteria[1], kCriterionSize);
  GetDlgItemText(owner, kFilenameBox, criteria[2], kCriterionSize);
  GetDlgItemText(owner, kDescriptionBox, criteria[7], kCriterionSize);
  GetDlgItemText(owner, kFromBox, g_dateFrom, sizeof g_dateFrom);
  GetDlgItemText(owner, kToBox, g_dateTo, sizeof g_dateTo);
}

void ShowOpenError(HWND owner) {
  char text[kPathSize + 64];
  std::snprintf(text, sizeof text, "The database (%s)\ncould not be opened.", g_currentCatalog);
  MessageBox(owner, text, "Error", MB_ICONEXCLAMATION | MB_OK);
}

// A catalog that could not be read to its end gave only part of its hits: the user is told so.
void ShowReadError(HWND owner, int error) {
  char text[kPathSize + 160];
  std::snprintf(text, sizeof text, "The database (%s)\ncould not be read to its end:\n%s\nThe hits shown are not all.",
                g_currentCatalog, std::strerror(error));
  MessageBox(owner, text, "Error", MB_ICONEXCLAMATION | MB_OK);
}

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
    ShowOpenError(owner);
    EndDialog(dialog, 0);
    return;
  }

  Criteria criteria = {};
  ReadCriteria(owner, criteria);

  // The catalog is opened first, so a catalog that cannot be read is reported before the dates.
  if (!IsDateText(g_dateFrom) || !IsDateText(g_dateTo)) {
    CloseCatalog(catalog);
    MessageBox(owner, "Dates have to be enter as:\nYYMMDD", "Error", MB_ICONEXCLAMATION | MB_OK);
    EndDialog(dialog, 0);
    return;
  }

  int hits = SearchCatalog(catalog, criteria, GetDlgItem(owner, kResultsList),
                           GetDlgItem(dialog, kCounterText), GetDlgItem(dialog, kProgressBar));
  const int readError = CatalogReadError();
  CloseCatalog(catalog);
  g_searchRunning = 0;
  if (readError != 0) {
    ShowReadError(owner, readError);
    EndDialog(dialog, 1);
    return;
  }
  if (hits >= ResultsCapacity()) ShowCapMessage(owner);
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

namespace {

// The desktop's side of a search: the results list and buffer in step, the found counter and
// the progress bar of the search dialog. Every hit and every chunk's position reach the list,
// the buffer and the bar as they come; the counter's text and the dialog's repaint follow at
// most every 50 ms of wall time (and the counter once more at the end), which is as often as
// an eye can read them.
class DesktopSearch final : public SearchObserver {
 public:
  DesktopSearch(HWND list, HWND counter, HWND bar) : list_(list), counter_(counter), bar_(bar) {}

  void OnRange(long recordCount) override {
    SendMessage(bar_, WM_COMMAND, kBarSetRange, LPARAM(recordCount));
  }

  bool OnHit(int scanSlot) override {
    char description[256];
    GetField(g_hScanBuffer, WORD(scanSlot), FIELD_DESCRIPT, description);
    // Appended, never sorted in: list entry i and results slot i are the same hit.
    const LRESULT entry = SendMessage(list_, LB_ADDSTRING, 0, LPARAM(description));
    assert(entry == hits_ && hits_ < capacity_);
    (void)entry;
    CopyHitRecord(scanSlot, hits_);
    ++hits_;
    if (Due(lastCounter_)) ShowCounter();
    return hits_ < capacity_;
  }

  void OnChunkDone(long position) override {
    SendMessage(bar_, WM_COMMAND, kBarSetPosition, LPARAM(position));
    if (!Due(lastRepaint_)) return;
    if (shown_ != hits_) ShowCounter();
    UpdateWindow(GetParent(bar_));
  }

  // The counter shows the last hit.
  void Finish() {
    if (shown_ != hits_) ShowCounter();
  }

  int hits() const { return hits_; }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kRepaintEvery = std::chrono::milliseconds(50);

  // Whether 50 ms have passed since `last`; if so, `last` becomes now.
  static bool Due(Clock::time_point& last) {
    const Clock::time_point now = Clock::now();
    if (now - last < kRepaintEvery) return false;
    last = now;
    return true;
  }

  void ShowCounter() {
    char text[32];
    std::snprintf(text, sizeof text, "%d records found", hits_);
    SetWindowText(counter_, text);
    shown_ = hits_;
    lastCounter_ = Clock::now();
  }

  HWND list_;
  HWND counter_;
  HWND bar_;
  int hits_ = 0;
  int shown_ = 0;
  Clock::time_point lastCounter_{};
  Clock::time_point lastRepaint_{};
  // Records longer than 120 bytes fill the results buffer before 500 hits; the search stops
  // there as it does at 500.
  const int capacity_ = ResultsCapacity();
};

}  // namespace

int SearchCatalog(HFILE catalog, Criteria criteria, HWND resultsList, HWND foundCounter, HWND progressBar) {
  DesktopSearch desktop(resultsList, foundCounter, progressBar);
  // Through the index beside the current catalog when it matches and narrows the search; the
  // same hits as the scan either way.
  SearchCatalogIndexed(g_currentCatalog, catalog, criteria, desktop, nullptr);
  desktop.Finish();
  return desktop.hits();
}

// The search stops when the results buffer is full: at 500 hits, or sooner for a catalog whose
// records are longer than 120 bytes. Both say so in the same words, with the number of hits the
// buffer holds.
void ShowCapMessage(HWND owner) {
  char text[128];
  std::snprintf(text, sizeof text, "Only the first %d records will\nbe shown.  You have to narrow down\nyour search.\n",
                ResultsCapacity());
  MessageBox(owner, text, "Vantro", MB_ICONINFORMATION | MB_OK);
}

bool CatalogHasUsableIndex(const char* catalogPath) {
  if (catalogPath == nullptr || catalogPath[0] == '\0') return false;
  IndexState state = IndexState::kMissing;
  return CatalogIndex::Open(catalogPath, &state) != nullptr && state == IndexState::kUsable;
}

TypedSearch SearchAsTyped(HWND owner, bool tell) {
  HWND list = GetDlgItem(owner, kResultsList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  Criteria criteria = {};
  ReadCriteria(owner, criteria);
  if (criteria[1][0] == '\0' && criteria[2][0] == '\0' && criteria[7][0] == '\0') return TypedSearch::kNoCriteria;
  // A date half typed is no date yet: the search waits for the rest. Go... says what is wrong.
  if (!IsDateText(g_dateFrom) || !IsDateText(g_dateTo)) {
    if (tell) MessageBox(owner, "Dates have to be enter as:\nYYMMDD", "Error", MB_ICONEXCLAMATION | MB_OK);
    return TypedSearch::kBadDates;
  }
  HFILE catalog = OpenCatalog(g_currentCatalog, FALSE);
  if (catalog < 0) {
    ShowOpenError(owner);
    return TypedSearch::kFailed;
  }
  g_searchRunning = 1;
  const int hits = SearchCatalog(catalog, criteria, list, nullptr, nullptr);
  const bool cancelled = g_searchRunning == 0;
  const int readError = CatalogReadError();
  CloseCatalog(catalog);
  g_searchRunning = 0;
  if (cancelled) {
    // Part of the hits of criteria that are no longer there.
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    return TypedSearch::kCancelled;
  }
  if (readError != 0) {
    ShowReadError(owner, readError);
    return TypedSearch::kFailed;
  }
  return hits >= ResultsCapacity() ? TypedSearch::kCapped : TypedSearch::kDone;
}
