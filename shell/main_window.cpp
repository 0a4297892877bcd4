// The main window: the search criteria, the results list with the fields of the hit in focus,
// the menu and every command. It owns the work blocks, the Match Case setting and the script
// folder for the whole run, the File menu's list of the catalogs opened last and its own place
// on screen, and writes Case, StartDate, StopDate, WindowPosition and that list back to the INI
// file. The
// long operations run in their own modal dialogs (search/, import/, report/); this file only
// starts them and takes over the catalog they leave current.
#include "shell/shell.h"

#include "catalog/catalog.h"
#include "import/import_dialog.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "report/report.h"
#include "resources/version.h"
#include "search/search_dialog.h"
#include "search/search_engine.h"
#include "program/file_dialog.h"
#include "program/program_state.h"
#include "resources/ids.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>

char g_scriptDir[kPathSize];

namespace {

using namespace MainIds;

constexpr int kSettingSize = 200;
constexpr int kDateSize = 100;
constexpr int kMenuTextSize = 100;
constexpr int kSavedDateSize = 80;  // the dates are saved with at most 79 characters

HICON g_icon = nullptr;
bool g_pendingOpen = false;
bool g_toldSettingsUnsaved = false;

// Writes one setting back to the INI file. The first time in a run that the file cannot take it
// (read-only, a folder without write permission, a full disk) the user is told; later settings
// that fail pass quietly, so that every click on Match Case does not bring up a box.
void SaveSetting(HWND owner, const char* section, const char* key, const char* value) {
  if (WritePrivateProfileString(section, key, value, g_iniPath) || g_toldSettingsUnsaved) return;
  g_toldSettingsUnsaved = true;
  char text[kPathSize + 80];
  std::snprintf(text, sizeof text, "The settings could not be saved in\n%s.", g_iniPath);
  MessageBox(owner, text, "VANTRO", MB_ICONEXCLAMATION | MB_OK);
}

void SaveSetting(HWND owner, const char* key, const char* value) {
  SaveSetting(owner, "Settings", key, value);
}

// ---- The catalogs opened last ---------------------------------------------------------------------
// The File menu lists the last four catalogs opened, most recent first, between Append and Exit,
// kept in the INI file's Recent section as File1 to File4. Only a file that opened as a catalog
// goes in, by its whole path, so that the list works from any folder.

constexpr int kRecentCount = 4;
char g_recent[kRecentCount][kPathSize];  // "" past the last
bool g_recentInMenu = false;             // the list and its separator are in the File menu

void ReadRecentCatalogs() {
  int count = 0;
  for (int i = 0; i < kRecentCount; ++i) {
    char key[16], path[kPathSize];
    std::snprintf(key, sizeof key, "File%d", i + 1);
    GetPrivateProfileString("Recent", key, "", path, sizeof path, g_iniPath);
    if (path[0] != '/') continue;  // none, or no whole path: nothing a menu item could open
    bool twice = false;
    for (int j = 0; j < count; ++j) twice = twice || std::strcmp(g_recent[j], path) == 0;
    if (!twice) CopyCut(path, g_recent[count++], kPathSize);
  }
  for (int i = count; i < kRecentCount; ++i) g_recent[i][0] = '\0';
}

void SaveRecentCatalogs(HWND owner) {
  for (int i = 0; i < kRecentCount; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "File%d", i + 1);
    SaveSetting(owner, "Recent", key, g_recent[i]);
  }
}

void ShowRecentCatalogs(HWND window) {
  HMENU file = GetSubMenu(GetMenu(window), 0);
  if (file == nullptr) return;
  for (int i = 0; i < kRecentCount; ++i) DeleteMenu(file, UINT(kCmdFirstRecent + i), MF_BYCOMMAND);
  // The list's separator stands just above Exit, the last item.
  if (g_recentInMenu) DeleteMenu(file, UINT(GetMenuItemCount(file) - 2), MF_BYPOSITION);
  g_recentInMenu = false;
  for (int i = 0; i < kRecentCount && g_recent[i][0] != '\0'; ++i) {
    // "&1 /home/ann/cat.dbf": the number chooses it from the keyboard; the platform shows the path
    // in the system's encoding, elided in the middle when long.
    const std::string text = "&" + std::to_string(i + 1) + " " + g_recent[i];
    InsertMenu(file, kCmdQuit, MF_BYCOMMAND | MF_STRING | MF_FILENAME, std::uintptr_t(kCmdFirstRecent + i),
               text.c_str());
    g_recentInMenu = true;
  }
  if (g_recentInMenu) InsertMenu(file, kCmdQuit, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
  DrawMenuBar(window);
}

// Puts a catalog first in the list (once), when it opens as a catalog and its path can be kept.
void NoteRecentCatalog(HWND window, const char* path) {
  const HFILE probe = OpenCatalog(path, FALSE);
  if (probe < 0) return;
  CloseCatalog(probe);
  std::error_code error;
  const std::string whole = std::filesystem::absolute(path, error).lexically_normal().string();
  // The INI file keeps neither line breaks nor blanks at the ends of a value.
  if (error || whole.empty() || whole.size() >= std::size_t(kPathSize) ||
      whole.find_first_of("\r\n") != std::string::npos || whole.back() == ' ' || whole.back() == '\t')
    return;
  int from = kRecentCount - 1;  // the last one falls off, unless the path is in the list already
  for (int i = 0; i < kRecentCount; ++i)
    if (whole == g_recent[i]) from = i;
  if (from == 0 && whole == g_recent[0]) return;
  for (int i = from; i > 0; --i) std::memcpy(g_recent[i], g_recent[i - 1], kPathSize);
  CopyCut(whole, g_recent[0], kPathSize);
  SaveRecentCatalogs(window);
  ShowRecentCatalogs(window);
}

void ForgetRecentCatalog(HWND window, int index) {
  for (int i = index; i + 1 < kRecentCount; ++i) std::memcpy(g_recent[i], g_recent[i + 1], kPathSize);
  g_recent[kRecentCount - 1][0] = '\0';
  SaveRecentCatalogs(window);
  ShowRecentCatalogs(window);
}

// ---- The main window's place ----------------------------------------------------------------------
// Kept as "x,y" of its inside's top left corner in WindowPosition (the window manager frames it
// round that); the window has no size to keep. The platform holds a restored window wholly on
// the screen it opens on.

void RestoreWindowPosition(HWND window) {
  char value[kSettingSize];
  GetPrivateProfileString("Settings", "WindowPosition", "", value, sizeof value, g_iniPath);
  int x = 0, y = 0;
  char rest = '\0';
  if (std::sscanf(value, "%d,%d%c", &x, &y, &rest) != 2) return;
  constexpr int kFar = 1 << 20;  // no screen is this large: a damaged value is left alone
  if (x < -kFar || x > kFar || y < -kFar || y > kFar) return;
  SetWindowPlace(window, x, y);
}

// The place is taken while the window is still on screen: once hidden, the window manager no
// longer holds it in its frame.
void EndMainWindow(HWND window) {
  POINT place{};
  if (IsWindowVisible(window) && GetWindowPlace(window, &place)) {
    char value[32];
    std::snprintf(value, sizeof value, "%d,%d", place.x, place.y);
    SaveSetting(window, "WindowPosition", value);
  }
  EndDialog(window, 1);
}

void SetMainTitle(HWND window) {
  char title[kPathSize + 32];
  std::snprintf(title, sizeof title, "Vantro " VANTRO_VERSION " - %s",
                g_currentCatalog[0] ? g_currentCatalog : "(untitled)");
  SetWindowText(window, title);
}

// The Directory box lists the directories of the current catalog, from the list beside it.
void FillDirectoryBox(HWND window) {
  SendDlgItemMessage(window, kDirectoryBox, CB_RESETCONTENT, 0, 0);
  char listPath[kPathSize];
  DirectoryListPath(g_currentCatalog, listPath, sizeof listPath);
  TextStream* list = OpenTextStream(listPath, "r");
  if (list == nullptr) return;
  char line[80];
  while (ReadTextLine(list, line, sizeof line) != nullptr) {
    size_t length = std::strlen(line);
    if (length < 2) continue;
    line[length - 1] = '\0';  // the line end
    SendDlgItemMessage(window, kDirectoryBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    PumpWaitingMessages();
  }
  CloseTextStream(list);
}

// A desktop entry may hand the catalog over as a file URI ("file:///home/ann/My%20Cat.dbf"); the
// catalog is the local path it names. Anything else is a path already and stays as it is.
void LocalPathFromUri(char* path) {
  constexpr char kScheme[] = "file://";
  if (std::strncmp(path, kScheme, sizeof kScheme - 1) != 0) return;
  const char* from = path + sizeof kScheme - 1;
  if (std::strncmp(from, "localhost/", 10) == 0) from += 9;
  if (*from != '/') return;  // a file on another host is not ours to open
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  char* to = path;
  while (*from) {
    if (from[0] == '%' && hex(from[1]) >= 0 && hex(from[2]) >= 0) {
      *to++ = char(hex(from[1]) * 16 + hex(from[2]));
      from += 3;
    } else {
      *to++ = *from++;
    }
  }
  *to = '\0';
}

// ---- Search as you type ----------------------------------------------------------------------------
// With the Options menu's "Search as you type" on (SearchAsYouType in the INI file) and an index
// beside the catalog that matches it, the results follow the criteria: 300 ms after the last
// change of a criterion, a date or Match Case, the window searches by itself, without the search
// dialog, for the hits Go... would give. A change while that search runs cancels it and starts the
// wait again. Without an index the item is greyed and everything is as with the item off.

constexpr UINT kTypedSearchTimer = 1;
constexpr UINT kTypedSearchDelay = 300;  // ms: a pause in typing, not every keystroke

bool g_typedSearchOn = false;      // the menu item's setting
bool g_typedSearchUsable = false;  // the current catalog has an index a search would use
bool g_typedSearchActive = false;  // a search of the typed criteria is running (and pumping)
bool g_typedSearchAgain = false;   // the criteria changed while it ran
bool g_toldCapWhileTyping = false;
// What the user asked for while a search of typed criteria ran: done once it has ended.
WPARAM g_pendingCommand = 0;
HDROP g_pendingDrop = nullptr;
bool g_pendingClose = false;

bool TypedSearchOn() {
  return g_typedSearchOn && g_typedSearchUsable;
}

void ShowTypedSearchItem(HWND window) {
  g_typedSearchUsable = CatalogHasUsableIndex(g_currentCatalog);
  HMENU bar = GetMenu(window);
  CheckMenuItem(bar, kCmdSearchAsYouType, g_typedSearchOn ? MF_CHECKED : MF_UNCHECKED);
  EnableMenuItem(bar, kCmdSearchAsYouType, g_typedSearchUsable ? MF_ENABLED : MF_GRAYED);
  DrawMenuBar(window);
}

void CriteriaChanged(HWND window) {
  if (!TypedSearchOn()) return;
  if (g_typedSearchActive) g_searchRunning = 0;  // the running search ends at its next pump
  SetTimer(window, kTypedSearchTimer, kTypedSearchDelay);
}

bool IsCriterionChange(int id, int notification) {
  return ((id == kFilenameBox || id == kDescriptionBox || id == kFromBox || id == kToBox) &&
          notification == EN_CHANGE) ||
         (id == kDirectoryBox && notification == CBN_EDITCHANGE);
}

void OnClear(HWND window);

// Runs the search of the criteria as they stand. `asked`: Go... (or Enter) asked for it, so a date
// that is no date is told, and so is a cut at 500 hits each time; while typing, the cut is told
// once until a search finds fewer again.
void RunTypedSearch(HWND window, bool asked) {
  KillTimer(window, kTypedSearchTimer);
  do {
    g_typedSearchAgain = false;
    OnClear(window);
    g_typedSearchActive = true;
    const TypedSearch result = SearchAsTyped(window, asked);
    g_typedSearchActive = false;
    if (result == TypedSearch::kCapped) {
      if (asked || !g_toldCapWhileTyping) ShowCapMessage(window);
      g_toldCapWhileTyping = true;
    } else if (result == TypedSearch::kDone || result == TypedSearch::kNoCriteria) {
      g_toldCapWhileTyping = false;
    } else if (result == TypedSearch::kFailed) {
      ShowTypedSearchItem(window);  // a catalog gone, or its index with it, greys the item
    }
  } while (g_typedSearchAgain && TypedSearchOn());
  // What was asked for meanwhile, in the order a user would expect: the command, then a drop.
  if (g_pendingCommand != 0) {
    const WPARAM command = g_pendingCommand;
    g_pendingCommand = 0;
    PostMessage(window, WM_COMMAND, command, 0);
  }
  if (g_pendingDrop != nullptr) {
    const HDROP drop = g_pendingDrop;
    g_pendingDrop = nullptr;
    PostMessage(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  }
  if (g_pendingClose) {
    g_pendingClose = false;
    PostMessage(window, WM_CLOSE, 0, 0);
  }
}

void OnTypedSearchTimer(HWND window) {
  KillTimer(window, kTypedSearchTimer);
  if (g_typedSearchActive) {
    // Due again while the last one still runs (it was cancelled): it runs once that has ended.
    g_typedSearchAgain = true;
    g_searchRunning = 0;
    return;
  }
  if (!TypedSearchOn()) return;
  // Never under a dialog of the window (an import writing the catalog, a report, a search of
  // its own): the criteria are searched once it has closed.
  if (g_searchRunning || !IsWindowEnabled(window)) {
    SetTimer(window, kTypedSearchTimer, kTypedSearchDelay);
    return;
  }
  RunTypedSearch(window, false);
}

void OnSearchAsYouType(HWND window) {
  g_typedSearchOn = !g_typedSearchOn;
  SaveSetting(window, "SearchAsYouType", g_typedSearchOn ? "on" : "off");
  ShowTypedSearchItem(window);
  // Turned on, the results follow the criteria as they are now.
  if (TypedSearchOn()) SetTimer(window, kTypedSearchTimer, kTypedSearchDelay);
}

void TakeCurrentCatalog(HWND window) {
  SetMainTitle(window);
  FillDirectoryBox(window);
  NoteRecentCatalog(window, g_currentCatalog);
  ShowTypedSearchItem(window);
  // The results follow the criteria into the new catalog too.
  if (TypedSearchOn()) SetTimer(window, kTypedSearchTimer, kTypedSearchDelay);
}

void ReadScriptDir() {
  // One byte is held back so that the closing "/" always fits. An empty value is the root.
  GetPrivateProfileString("Settings", "ScriptDir", ".", g_scriptDir, kPathSize - 1, g_iniPath);
  size_t length = std::strlen(g_scriptDir);
  if (length == 0 || g_scriptDir[length - 1] != '/') {
    g_scriptDir[length] = '/';
    g_scriptDir[length + 1] = '\0';
  }
}

void BuildReportsMenu(HWND window) {
  HMENU reports = CreatePopupMenu();
  for (int i = 0; i < g_reportKeys.count; ++i) {
    char text[kMenuTextSize];
    GetPrivateProfileString("Reports", g_reportKeys.keys[i], "", text, sizeof text, g_iniPath);
    AppendMenu(reports, MF_STRING, kCmdFirstReport + i, text);
  }
  HMENU bar = GetMenu(window);
  AppendMenu(bar, MF_POPUP | (g_reportKeys.count == 0 ? MF_GRAYED : 0),
             reinterpret_cast<std::uintptr_t>(reports), "&Reports");
  AppendMenu(bar, MF_STRING, kCmdHelp, "&Help\tF1");
  DrawMenuBar(window);
}

BOOL OnInitDialog(HWND window, LPARAM showState) {
  // The icon first, so that the splash carries it too.
  g_icon = LoadIcon(g_hInstance, "disks");
  SetClassIcon(window, g_icon);
  DialogBoxParam(g_hInstance, "About", window, ABOUTPROC, 1);

  char value[kSettingSize];
  GetPrivateProfileString("Settings", "Case", "", value, sizeof value, g_iniPath);
  g_matchCase = strcasecmp(value, "on") == 0 ? 1 : 0;
  CheckDlgButton(window, kMatchCaseBox, UINT(g_matchCase));
  GetPrivateProfileString("Settings", "SearchAsYouType", "", value, sizeof value, g_iniPath);
  g_typedSearchOn = strcasecmp(value, "on") == 0;

  ReadScriptDir();

  char date[kDateSize];
  GetPrivateProfileString("Settings", "StartDate", "", date, sizeof date, g_iniPath);
  SetDlgItemText(window, kFromBox, date);
  GetPrivateProfileString("Settings", "StopDate", "", date, sizeof date, g_iniPath);
  SetDlgItemText(window, kToBox, date);

  RestoreWindowPosition(window);
  ShowWindow(window, int(showState));
  BuildReportsMenu(window);
  ReadRecentCatalogs();
  ShowRecentCatalogs(window);
  ShowTypedSearchItem(window);
  // A catalog dropped from the file manager opens as one chosen with Open.
  DragAcceptFiles(window, TRUE);

  AllocateWorkBlocks();

  LocalPathFromUri(g_currentCatalog);
  if (g_currentCatalog[0] != '\0') {
    TakeCurrentCatalog(window);
  } else {
    g_pendingOpen = true;
  }
  return TRUE;  // the platform gives the focus to the Directory box
}

BOOL OnPaint(HWND window) {
  // A start without a catalog asks for one as soon as the window is on screen, once.
  if (g_pendingOpen) {
    g_pendingOpen = false;
    PostMessage(window, WM_COMMAND, kCmdOpen, 0);
  }
  return FALSE;  // the platform paints
}

BOOL OnCtlColor(CTLCOLORINFO* info) {
  const int id = info->controlId;
  if (!DesktopIsDark()) {
    // Everything on white; the labels (the texts without a number) in grey.
    info->background = GetStockBrush(WHITE_BRUSH);
    if (id == -1) info->textColor = RGB(128, 128, 128);
    return TRUE;
  }
  // A dark desktop's colours. Its field and window backgrounds are too alike to tell a field by
  // its frame: the window takes the dialogs' background, the fields and the list keep their own.
  // The labels are halfway between the text and the background, as the grey is on white.
  const bool field = id == kDirectoryBox || id == kFilenameBox || id == kDescriptionBox || id == kFromBox ||
                     id == kToBox || id == kResultsList;
  if (!field) info->background = GetSysColorBrush(COLOR_BTNFACE);
  if (id == -1) {
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_BTNFACE);
    auto half = [&](int shift) { return BYTE((((text >> shift) & 0xFF) + ((back >> shift) & 0xFF) + 1) / 2); };
    info->textColor = RGB(half(0), half(8), half(16));
  }
  return TRUE;
}

void OnOpen(HWND window) {
  char path[kPathSize];
  if (FileDialogRemembering(window, "DBase III Files (*.dbf)|*.dbf|", path, kOpenFileDialog, "CatalogFolder") !=
      kFileChosen)
    return;
  CopyCut(path, g_currentCatalog, int(sizeof g_currentCatalog));
  TakeCurrentCatalog(window);
}

void OnDropFiles(HWND window, HDROP drop) {
  char path[kPathSize];
  // Only the first of several files is taken, as Open takes one.
  if (g_typedSearchActive) {
    // Taken once the search of the typed criteria, cancelled now, has ended.
    if (g_pendingDrop != nullptr) DragFinish(g_pendingDrop);
    g_pendingDrop = drop;
    g_searchRunning = 0;
    return;
  }
  UINT length = DragQueryFile(drop, 0, path, sizeof path);
  UINT full = DragQueryFile(drop, 0, nullptr, 0);
  DragFinish(drop);
  if (length == 0 || g_searchRunning) return;
  if (full >= sizeof path) {
    MessageBox(window, "The dropped file's path is too long.", "Open File", MB_ICONEXCLAMATION | MB_OK);
    return;
  }
  // A file from the file manager may be anything: one that is no catalog is refused with the
  // words a search of it would give, and the current catalog stays.
  const HFILE probe = OpenCatalog(path, FALSE);
  if (probe < 0) {
    char text[kPathSize + 64];
    std::snprintf(text, sizeof text, "The database (%s)\ncould not be opened.", path);
    MessageBox(window, text, "Open File", MB_ICONEXCLAMATION | MB_OK);
    return;
  }
  CloseCatalog(probe);
  CopyCut(path, g_currentCatalog, int(sizeof g_currentCatalog));
  TakeCurrentCatalog(window);
}

// A catalog from the File menu's list is opened as a dropped one is: one that no longer opens
// (moved, deleted, damaged) is refused with the same words and taken off the list.
void OnRecentCatalog(HWND window, int index) {
  if (index < 0 || index >= kRecentCount || g_recent[index][0] == '\0') return;
  char path[kPathSize];
  CopyCut(g_recent[index], path, int(sizeof path));
  const HFILE probe = OpenCatalog(path, FALSE);
  if (probe < 0) {
    char text[kPathSize + 64];
    std::snprintf(text, sizeof text, "The database (%s)\ncould not be opened.", path);
    MessageBox(window, text, "Open File", MB_ICONEXCLAMATION | MB_OK);
    ForgetRecentCatalog(window, index);
    return;
  }
  CloseCatalog(probe);
  CopyCut(path, g_currentCatalog, int(sizeof g_currentCatalog));
  TakeCurrentCatalog(window);
}

void OnGo(HWND window) {
  // Following the criteria, the list holds the last search's hits already: Go... searches again.
  if (TypedSearchOn()) {
    RunTypedSearch(window, true);
    return;
  }
  if (SendDlgItemMessage(window, kResultsList, LB_GETCOUNT, 0, 0) > 0) {
    MessageBox(window, "The previous search has to be\ncleared before a new search can start.\n", "Search",
               MB_ICONEXCLAMATION | MB_OK);
    return;
  }
  DialogBoxParam(g_hInstance, "search", window, SEARCHPROC, 0);
}

int DetailFieldCount() {
  return std::clamp(CatalogOpenedLast().fieldCount, 0, kDetailCount);
}

void OnClear(HWND window) {
  KillTimer(window, kTypedSearchTimer);
  for (int i = 0; i < DetailFieldCount(); ++i) SetDlgItemText(window, kFirstDetail + i, "");
  SendDlgItemMessage(window, kResultsList, LB_RESETCONTENT, 0, 0);
}

void OnDetails(HWND window) {
  LRESULT item = SendDlgItemMessage(window, kResultsList, LB_GETCARETINDEX, 0, 0);
  LRESULT count = SendDlgItemMessage(window, kResultsList, LB_GETCOUNT, 0, 0);
  // The list never holds more entries than the results buffer held records when it was filled;
  // GetField reads that buffer through the layout it was filled with, whatever was opened since.
  if (item < 0 || item >= count) return;
  char field[256];
  for (int i = 0; i < DetailFieldCount(); ++i) {
    GetField(g_hResultsBuffer, WORD(item), i, field);
    SetDlgItemText(window, kFirstDetail + i, field);
  }
}

void OnReport(HWND window, int command) {
  int marked[kMaxMarked];
  LRESULT count =
      SendDlgItemMessage(window, kResultsList, LB_GETSELITEMS, kMaxMarked, reinterpret_cast<LPARAM>(marked));
  g_markedCount = int(std::clamp<LRESULT>(count, 0, kMaxMarked));
  for (int i = 0; i < g_markedCount; ++i) g_selectionList[i] = WORD(marked[i]);
  if (g_markedCount == 0) {
    MessageBox(window, "No records were marked for output", "Reports", MB_OK);
    return;
  }
  int report = command - kCmdFirstReport;
  if (report >= g_reportKeys.count) return;
  char scriptPath[kPathSize];
  int length = std::snprintf(scriptPath, sizeof scriptPath, "%s%s", g_scriptDir, g_reportKeys.keys[report]);
  if (length >= int(sizeof scriptPath)) {
    // No file system takes a path this long; a cut one could name some other file.
    MessageBox(window, "The report script's path is too long.", "Reports", MB_ICONEXCLAMATION | MB_OK);
    return;
  }
  RunScript(scriptPath, window);
  ShowScriptResult(window);
}

void OnMatchCase(HWND window) {
  // The box has toggled itself already; the setting follows the clicks, not the box.
  g_matchCase = g_matchCase ? 0 : 1;
  SaveSetting(window, "Case", g_matchCase ? "on" : "off");
}

void OnImport(HWND window, int command) {
  if (RunImportCommand(window, command == kCmdAppend)) TakeCurrentCatalog(window);
}

BOOL OnCommand(HWND window, int id, int notification) {
  if (g_typedSearchActive) {
    // A search of the typed criteria pumps messages in this window: typing goes on (and cancels
    // it), a hit can be looked at, and anything else cancels it and is done once it has ended.
    if (IsCriterionChange(id, notification)) {
      CriteriaChanged(window);
    } else if (id == kMatchCaseBox) {
      OnMatchCase(window);
      CriteriaChanged(window);
    } else if (id == kResultsList) {
      if (notification == LBN_SELCHANGE) OnDetails(window);
    } else {
      g_pendingCommand = MAKELPARAM(WORD(id), WORD(notification));
      g_searchRunning = 0;
    }
    return TRUE;
  }
  // A running search pumps messages; nothing the main window does may disturb it.
  if (g_searchRunning) return TRUE;
  if (IsCriterionChange(id, notification)) {
    CriteriaChanged(window);
    return TRUE;
  }
  switch (id) {
    case kCmdAbout:
      DialogBoxParam(g_hInstance, "About", window, ABOUTPROC, 0);
      break;
    case kCmdImport:
    case kCmdAppend:
      OnImport(window, id);
      break;
    case kCmdPromises:
      ShowPromises(window);
      break;
    case kCmdDbInfo:
      DialogBoxParam(g_hInstance, "DBinfo", window, DBINFOPROC, 0);
      break;
    case kCmdGo:
      OnGo(window);
      break;
    case kCmdClear:
      OnClear(window);
      break;
    case kCmdQuit:
      EndMainWindow(window);
      break;
    case kResultsList:
      if (notification == LBN_SELCHANGE) OnDetails(window);
      break;
    case kCmdHelp:
      WinHelp(window, "vthelp.hlp", HELP_INDEX, 0);
      break;
    case kCmdOpen:
      OnOpen(window);
      break;
    case kCmdMatchCase:
      OnMatchCase(window);
      CriteriaChanged(window);
      break;
    case kCmdSearchAsYouType:
      OnSearchAsYouType(window);
      break;
    default:
      if (id >= kCmdFirstReport && id < kCmdFirstReport + kMaxKeys) OnReport(window, id);
      if (id >= kCmdFirstRecent && id < kCmdFirstRecent + kRecentCount) OnRecentCatalog(window, id - kCmdFirstRecent);
      break;
  }
  return TRUE;
}

BOOL OnClose(HWND window) {
  if (g_typedSearchActive) {
    g_pendingClose = true;
    g_searchRunning = 0;
  } else if (!g_searchRunning) {
    EndMainWindow(window);
  }
  return TRUE;
}

BOOL OnSysCommand(HWND window, WPARAM command) {
  if ((command & SC_COMMANDMASK) == SC_CLOSE) return OnClose(window);
  return FALSE;
}

BOOL OnDestroy(HWND window) {
  if (g_icon != nullptr) DestroyIcon(g_icon);
  g_icon = nullptr;
  FreeWorkBlocks();
  char date[kSavedDateSize];
  // The window is on its way out: a box about the settings has no owner.
  GetDlgItemText(window, kFromBox, date, sizeof date);
  SaveSetting(nullptr, "StartDate", date);
  GetDlgItemText(window, kToBox, date, sizeof date);
  SaveSetting(nullptr, "StopDate", date);
  return FALSE;
}

}  // namespace

BOOL MAINPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(window, lParam);
    case WM_PAINT:
      return OnPaint(window);
    case WM_CTLCOLOR:
      return OnCtlColor(reinterpret_cast<CTLCOLORINFO*>(lParam));
    case WM_COMMAND:
      return OnCommand(window, LOWORD(wParam), HIWORD(wParam));
    case WM_SYSCOMMAND:
      return OnSysCommand(window, wParam);
    case WM_CLOSE:
      return OnClose(window);
    case WM_TIMER:
      if (wParam == kTypedSearchTimer) OnTypedSearchTimer(window);
      return TRUE;
    case WM_DROPFILES:
      OnDropFiles(window, reinterpret_cast<HDROP>(wParam));
      return TRUE;
    case WM_DESTROY:
      return OnDestroy(window);
    default:
      return FALSE;
  }
}
