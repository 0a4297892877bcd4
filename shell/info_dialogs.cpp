// The information displays the main window opens: About (also the start-up splash), Database
// Information for the current catalog, and the planned-improvements note. They only show; they
// change no file and no setting.
#include "shell/shell.h"

#include "catalog/catalog.h"
#include "platform/files.h"
#include "platform/window.h"
#include "program/program_state.h"
#include "resources/ids.h"

#include <cstdio>

namespace {

// The form of the About dialog that initialised last: start-up splash or normal.
bool g_aboutIsSplash = false;

const char kPromisesText[] =
    "Planned for later versions:\n"
    "\n"
    "- searches over several catalogs at once\n"
    "- sorting the results by name, date or size\n"
    "- saving and recalling sets of search criteria\n"
    "- more import filters\n"
    "- printing reports directly";

// ---- About ----------------------------------------------------------------------------------------

BOOL OnAboutInitDialog(HWND dialog, LPARAM form) {
  g_aboutIsSplash = form != 0;
  if (g_aboutIsSplash) {
    // Every press anywhere on the screen comes here, so any click closes the splash.
    SetCapture(dialog);
    SetTimer(dialog, kSplashTimer, kSplashMilliseconds);
    ShowWindow(GetDlgItem(dialog, AboutIds::kCmdOk), SW_HIDE);
    return FALSE;  // the splash takes no keys: the focus stays on the dialog
  }
  // The normal form opens with the focus on OK, so that the keyboard closes it as a click on OK
  // does (Enter or Space on the button); Escape and the close box still do nothing.
  SetFocus(GetDlgItem(dialog, AboutIds::kCmdOk));
  return FALSE;
}

BOOL OnAboutSplashEnds(HWND dialog) {
  if (g_aboutIsSplash) EndDialog(dialog, 1);
  return TRUE;
}

BOOL OnAboutCommand(HWND dialog, int id) {
  // Escape and the close box do nothing: only the OK button closes the normal form.
  if (id == AboutIds::kCmdOk && !g_aboutIsSplash) EndDialog(dialog, 1);
  return TRUE;
}

BOOL OnAboutDestroy(HWND dialog) {
  if (g_aboutIsSplash) {
    KillTimer(dialog, kSplashTimer);
    ReleaseCapture();
  }
  return FALSE;
}

// ---- Database Information ------------------------------------------------------------------------

BOOL OnInfoInitDialog(HWND dialog) {
  if (g_currentCatalog[0] == '\0') {
    MessageBox(dialog, "No database selected", "Database Information", MB_ICONEXCLAMATION | MB_OK);
    EndDialog(dialog, 1);
    return TRUE;
  }
  SetDlgItemText(dialog, DbInfoIds::kFilename, g_currentCatalog);

  HFILE catalog = OpenCatalog(g_currentCatalog, FALSE);
  if (catalog < 0) {
    // A file that is missing or no catalog has no dates or count to show; the header in memory
    // would belong to another catalog. Say so in the words the search uses, and show nothing.
    char text[kPathSize + 64];
    std::snprintf(text, sizeof text, "The database (%s)\ncould not be opened.", g_currentCatalog);
    MessageBox(dialog, text, "Database Information", MB_ICONEXCLAMATION | MB_OK);
    EndDialog(dialog, 1);
    return TRUE;
  }

  char text[64];
  LocalDate written{};
  if (FileModifiedLocalOf(catalog, &written)) {
    FormatCatalogDate(written.year, written.month, written.day, text, sizeof text);
    SetDlgItemText(dialog, DbInfoIds::kFileDate, text);
  }
  const CatalogDate index = CatalogIndexDate();
  FormatCatalogDate(index.year, index.month, index.day, text, sizeof text);
  SetDlgItemText(dialog, DbInfoIds::kIndexDate, text);
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(CatalogRecordCount()));
  SetDlgItemText(dialog, DbInfoIds::kRecords, text);
  CloseCatalog(catalog);
  return TRUE;
}

BOOL OnInfoCommand(HWND dialog, int id) {
  if (id == DbInfoIds::kCmdOk) EndDialog(dialog, 1);
  return TRUE;
}

}  // namespace

BOOL ABOUTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnAboutInitDialog(dialog, lParam);
    case WM_TIMER:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      return OnAboutSplashEnds(dialog);
    case WM_COMMAND:
      return OnAboutCommand(dialog, LOWORD(wParam));
    case WM_CLOSE:
      return TRUE;
    case WM_DESTROY:
      return OnAboutDestroy(dialog);
    default:
      return FALSE;
  }
}

BOOL DBINFOPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInfoInitDialog(dialog);
    case WM_COMMAND:
      return OnInfoCommand(dialog, LOWORD(wParam));
    case WM_CLOSE:
      return TRUE;
    default:
      return FALSE;
  }
}

void ShowPromises(HWND owner) {
  MessageBox(owner, kPromisesText, "VANTRO", MB_OK);
}
