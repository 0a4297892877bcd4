// The import progress dialog and the flow of the File Import and File Append commands: filter
// choice, the filter's file pattern, the index listing, the catalog, the import run, completion.
// The import loop itself (records, directory list, record count) is import_loop's.
#include "import/import_dialog.h"

#include "import/filter_host.h"
#include "import/import_loop.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "program/file_dialog.h"
#include "program/program_state.h"
#include "program/progress_dialog.h"
#include "resources/ids.h"

#include <cstdio>

namespace {

using namespace ProgressIds;

HWND g_importOwner = nullptr;

BOOL OnInitDialog(HWND dialog, LPARAM mode) {
  g_importOwner = GetParent(dialog);
  g_importMode = short(mode & 0xFF);
  // Importing from a posted command lets the dialog show and paint first.
  PostMessage(dialog, WM_COMMAND, kCmdStart, 0);
  return TRUE;
}

void OnStart(HWND dialog) {
  g_importRunning = 1;
  HWND counter = GetDlgItem(dialog, kCounterText);
  HWND bar = GetDlgItem(dialog, kProgressBar);
  if (g_importMode == 1) {
    AppendToCatalog(counter, bar);
  } else {
    ImportToNewCatalog(counter, bar);
  }
  g_importRunning = 0;
  EndDialog(dialog, 1);
}

BOOL OnCommand(HWND dialog, int id) {
  switch (id) {
    case kCmdStart:
      OnStart(dialog);
      break;
    case kCmdCancel:
      g_importRunning = 0;  // the loop stops at its next check
      break;
    case kCmdMinimize:
      MinimizeProgressDialog(dialog, g_importOwner);
      break;
    default:
      break;  // Escape and the rest do nothing
  }
  return TRUE;
}

BOOL OnDestroy() {
  ShowWindow(g_importOwner, SW_SHOWNORMAL);
  g_importRunning = 0;
  g_importMode = 0;
  return FALSE;
}

}  // namespace

BOOL IMPORTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, lParam);
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case WM_SYSCOMMAND:
      // Restoring the icon brings back the main window too.
      return RestoreProgressDialog(dialog, g_importOwner, wParam);
    case WM_DESTROY:
      return OnDestroy();
    default:
      return FALSE;
  }
}

int RunImportCommand(HWND mainWindow, BOOL append) {
  if (DialogBoxParam(g_hInstance, "filter", mainWindow, FILTERPROC, 0) != 1) return 0;
  if (!LoadFilter(g_filterKeys.keys[g_selectedFilter])) {
    MessageBox(mainWindow, kFilterNotLoaded, "", MB_OK);
    return 0;
  }

  // Only the file pattern is used; the name and version are the Info dialog's business.
  char name[FILTER_NAME_BUFFER] = {};
  int32_t version = 0;
  char pattern[FILTER_PATTERN_BUFFER] = {};
  GetFilterInfo(name, &version, pattern);
  pattern[sizeof pattern - 1] = '\0';

  // Listings open where the last listing was chosen, catalogs where the last catalog was.
  if (FileDialogRemembering(mainWindow, pattern, g_indexPath, kOpenFileDialog, "ListingFolder") != kFileChosen) {
    FreeFilter();
    return 0;
  }
  if (FileDialogRemembering(mainWindow, "DBase III files (*.dbf)|*.dbf|", g_importCatalogPath,
                            append ? kAppendToFileDialog : kSaveConvertedDialog, "CatalogFolder") != kFileChosen) {
    FreeFilter();
    return 0;
  }

  DialogBoxParam(g_hInstance, "import", mainWindow, IMPORTPROC, append ? 1 : 0);
  FreeFilter();
  // The loop has said what went wrong; a run that failed is not called completed.
  MessageBox(mainWindow, ImportSucceeded(LastImportResult()) ? "Import Completed" : "Import Failed", "Index Import",
             MB_OK);
  // The chosen catalog is current from now on, even when the run could not create or open it.
  CopyCut(g_importCatalogPath, g_currentCatalog, int(sizeof g_currentCatalog));
  return 1;
}
