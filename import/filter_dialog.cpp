// The filter-choice dialog: lists the Filters entries of the INI file in their order, lets the
// user pick one and ask a filter for its own Info dialog. Loading is the filter host's business.
#include "import/import_dialog.h"

#include "import/filter_host.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "program/program_state.h"
#include "resources/ids.h"

short g_selectedFilter = 0;

namespace {

using namespace FilterIds;
constexpr int kDescriptionSize = 80;

BOOL OnInitDialog(HWND dialog) {
  if (g_filterKeys.count == 0) {
    MessageBox(dialog, "No filters are installed\nSee the vantro.ini file.", "Import", MB_OK);
    EndDialog(dialog, 0);
    return TRUE;
  }
  for (int i = 0; i < g_filterKeys.count; ++i) {
    char description[kDescriptionSize];
    GetPrivateProfileString("Filters", g_filterKeys.keys[i], "??", description, sizeof description,
                            g_iniPath);
    SendDlgItemMessage(dialog, kFilterList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description));
  }
  // The dialog shows with the focus on OK, not on the list before it in the Tab order.
  SetFocus(GetDlgItem(dialog, kCmdOk));
  return FALSE;
}

// The list's selection, or -1 when nothing (or nothing of the key list) is selected.
int SelectedEntry(HWND dialog) {
  LRESULT entry = SendDlgItemMessage(dialog, kFilterList, LB_GETCURSEL, 0, 0);
  return entry >= 0 && entry < g_filterKeys.count ? int(entry) : -1;
}

void OnInfo(HWND dialog) {
  int entry = SelectedEntry(dialog);
  if (entry < 0) return;
  if (LoadFilter(g_filterKeys.keys[entry])) {
    InfoFilter(dialog);
    FreeFilter();
  } else {
    MessageBox(dialog, kFilterNotLoaded, "", MB_OK);
  }
}

BOOL OnCommand(HWND dialog, int id) {
  switch (id) {
    case kFilterList:
      // Any notification, a double click included, only makes OK and Info usable.
      EnableWindow(GetDlgItem(dialog, kCmdOk), TRUE);
      EnableWindow(GetDlgItem(dialog, kCmdInfo), TRUE);
      return TRUE;
    case kCmdOk: {
      int entry = SelectedEntry(dialog);
      if (entry >= 0) {
        g_selectedFilter = short(entry);
        EndDialog(dialog, 1);
      }
      return TRUE;
    }
    case kCmdCancel:
      EndDialog(dialog, 0);
      return TRUE;
    case kCmdInfo:
      OnInfo(dialog);
      return TRUE;
    default:
      return FALSE;  // Escape among them: it does not close the dialog
  }
}

}  // namespace

BOOL FILTERPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog);
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    default:
      return FALSE;
  }
}
