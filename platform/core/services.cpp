// The window system's services around the windows as the core gives them: message boxes, the
// clipboard, the file dialogs and the help, each answered by the scripted mode from prepared
// queues (and recorded), shown through the views when the desktop program registered them, and
// said on standard error otherwise. Menu and pixel helpers for the scripted driver sit here too.
#include "platform/codepage.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/core/window_model.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

namespace {

bool g_scripted = false;
std::deque<int> g_messageBoxAnswers;
std::function<int(const MessageBoxRecord&)> g_responder;
std::vector<MessageBoxRecord> g_messageBoxes;
std::deque<std::optional<std::string>> g_fileAnswers;
std::vector<std::string> g_fileDialogTitles;
std::vector<std::vector<std::string>> g_fileDialogTypes;
std::vector<std::string> g_fileDialogFolders;
std::vector<std::string> g_helpRequests;

bool g_clipboardOpen = false;
std::string g_clipboardText;

void CopyPath(const std::string& path, OPENFILENAME* ofn) {
  // The caller's buffer decides how much of the path it gets.
  CopyCut(path, ofn->lpstrFile, int(std::min<DWORD>(ofn->nMaxFile, INT_MAX)));
}

// A pattern list as the dialog takes it: "*.dbf;*.DBF" becomes "*.dbf *.DBF", with white space
// run together and trimmed.
std::string PatternList(const char* pattern) {
  std::string out;
  bool gap = false;
  for (const char* p = pattern; *p; ++p) {
    const bool space = *p == ';' || *p == ' ' || (*p >= '\t' && *p <= '\r');
    if (space) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += *p;
  }
  return out;
}

// The file types as the dialog takes them: the display text, then the pair's own patterns in
// parentheses. The dialog selects files by the last parentheses and shows only what comes
// before them, so "MERA INDEX (INDEX)" with the pattern "index*" lists INDEX.95 and index-1995,
// not only a file named INDEX, and still reads "MERA INDEX (INDEX)". The display text is the
// program's 8-bit text, the patterns the file system's bytes; both come out in UTF-8.
std::vector<std::string> FileTypes(const char* pairs) {
  std::vector<std::string> out;
  if (!pairs) return out;
  const char* p = pairs;
  while (*p) {
    std::string display = Cp437ToUtf8(p);
    p += std::strlen(p) + 1;
    if (!*p) break;
    out.push_back(display + " (" + PatternList(p) + ")");
    p += std::strlen(p) + 1;
  }
  return out;
}

BOOL RunFileDialog(OPENFILENAME* ofn, bool save) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  std::vector<std::string> types = FileTypes(ofn->lpstrFilter);
  if (g_scripted) {
    g_fileDialogTitles.push_back(title);
    g_fileDialogTypes.push_back(std::move(types));
    g_fileDialogFolders.push_back(ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "");
    if (g_fileAnswers.empty()) return FALSE;
    std::optional<std::string> answer = g_fileAnswers.front();
    g_fileAnswers.pop_front();
    if (!answer) return FALSE;
    CopyPath(*answer, ofn);
    return TRUE;
  }
  if (!ToolkitRunning()) {
    std::fprintf(stderr, "%s: \"%s\" needs the window system\n", program_invocation_short_name,
                 Cp437ToUtf8(title).c_str());
    return FALSE;
  }
  return g_views->fileDialog(ofn, save, title, types);
}

std::string HelpPath(const char* helpFile) {
  // Beside the program, else in the data folders the program named at start-up.
  char path[kPathSize];
  FindDataFile(helpFile, path, int(sizeof path));
  return path;
}

}  // namespace

// ---- Message boxes -----------------------------------------------------------------------------

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  MessageBoxRecord record{text ? text : "", caption ? caption : "", flags, owner};
  if (g_scripted) {
    g_messageBoxes.push_back(record);
    if (!g_messageBoxAnswers.empty()) {
      int answer = g_messageBoxAnswers.front();
      g_messageBoxAnswers.pop_front();
      return answer;
    }
    if (g_responder) return g_responder(g_messageBoxes.back());
    return IDOK;
  }
  if (!ToolkitRunning()) {
    std::fprintf(stderr, "%s: %s\n", Cp437ToUtf8(record.caption).c_str(), Cp437ToUtf8(record.text).c_str());
    return IDOK;
  }
  return g_views->messageBox(record);
}

// ---- Clipboard -------------------------------------------------------------------------------

BOOL OpenClipboard(HWND) {
  if (g_clipboardOpen) return FALSE;
  g_clipboardOpen = true;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!g_clipboardOpen) return FALSE;
  g_clipboardText.clear();
  if (ToolkitRunning() && !g_scripted) g_views->clipboardText(nullptr);
  return TRUE;
}

BOOL SetClipboardData(UINT format, HGLOBAL block) {
  if (!g_clipboardOpen || format != CF_OEMTEXT || !block) return FALSE;
  const char* bytes = static_cast<const char*>(GlobalLock(block));
  if (!bytes) return FALSE;
  DWORD size = GlobalSize(block);
  std::size_t length = 0;
  while (length < size && bytes[length]) ++length;  // the text ends at its NUL or at the block's end
  g_clipboardText.assign(bytes, length);
  GlobalUnlock(block);
  GlobalFree(block);
  if (ToolkitRunning() && !g_scripted) g_views->clipboardText(&g_clipboardText);
  return TRUE;
}

BOOL CloseClipboard() {
  if (!g_clipboardOpen) return FALSE;
  g_clipboardOpen = false;
  return TRUE;
}

// ---- File dialogs and help ---------------------------------------------------------------------

BOOL GetOpenFileName(OPENFILENAME* ofn) {
  return RunFileDialog(ofn, false);
}
BOOL GetSaveFileName(OPENFILENAME* ofn) {
  return RunFileDialog(ofn, true);
}

BOOL WinHelp(HWND owner, const char* helpFile, UINT, DWORD) {
  if (!helpFile || !helpFile[0]) return FALSE;
  g_helpRequests.push_back(helpFile);
  std::string path = HelpPath(helpFile);
  if (g_scripted) return access(path.c_str(), F_OK) == 0 ? TRUE : FALSE;
  if (!ToolkitRunning()) {
    std::fprintf(stderr, "%s: the help (%s) needs the window system\n", program_invocation_short_name,
                 path.c_str());
    return FALSE;
  }
  return g_views->showHelp(owner, path, std::string(ProgramName()) + " Help");
}

// ---- Scripted mode -----------------------------------------------------------------------------

void EnableScriptedMode(BOOL on) {
  g_scripted = on != FALSE;
}
void QueueMessageBoxAnswer(int answer) {
  g_messageBoxAnswers.push_back(answer);
}
void SetMessageBoxResponder(std::function<int(const MessageBoxRecord&)> responder) {
  g_responder = std::move(responder);
}
const std::vector<MessageBoxRecord>& RecordedMessageBoxes() {
  return g_messageBoxes;
}
void ClearRecordedMessageBoxes() {
  g_messageBoxes.clear();
}
void QueueFileDialogAnswer(const char* pathOrNull) {
  g_fileAnswers.push_back(pathOrNull ? std::optional<std::string>(pathOrNull) : std::nullopt);
}
const std::vector<std::string>& RecordedFileDialogTitles() {
  return g_fileDialogTitles;
}
const std::vector<std::vector<std::string>>& RecordedFileDialogTypes() {
  return g_fileDialogTypes;
}
const std::vector<std::string>& RecordedFileDialogFolders() {
  return g_fileDialogFolders;
}
void ClearScriptedQueues() {
  g_messageBoxAnswers.clear();
  g_responder = nullptr;
  g_fileAnswers.clear();
  g_fileDialogTitles.clear();
  g_fileDialogTypes.clear();
  g_fileDialogFolders.clear();
  g_helpRequests.clear();
}
std::string ScriptedClipboardText() {
  return g_clipboardText;
}
const std::vector<std::string>& RecordedHelpRequests() {
  return g_helpRequests;
}

// ---- Menus and pixels for the scripted driver -----------------------------------------------------

namespace {

bool FindInMenu(HMENU menu, int id, bool* reachable) {
  for (const PlatformMenuItem& item : menu->items) {
    if (item.flags & MF_SEPARATOR) continue;
    if (item.flags & MF_POPUP) {
      bool inner = true;
      if (FindInMenu(reinterpret_cast<HMENU>(item.id), id, &inner)) {
        *reachable = inner && !(item.flags & MF_GRAYED);
        return true;
      }
    } else if (int(item.id) == id) {
      *reachable = !(item.flags & MF_GRAYED);
      return true;
    }
  }
  return false;
}

}  // namespace

BOOL ChooseMenuItem(HWND window, int id) {
  HWND w = TopLevelOf(window);
  if (!w || !w->menu) return FALSE;
  BOOL chosen = FALSE;
  if (ViewMenuCommand(w, id, &chosen)) return chosen;
  bool reachable = false;
  if (!FindInMenu(w->menu, id, &reachable) || !reachable || !w->enabled) return FALSE;
  PostQueued(w, WM_COMMAND, WPARAM(WORD(id)), 0);
  return TRUE;
}

BOOL OpenMenuBarPopup(HWND window, int position) {
  HWND w = TopLevelOf(window);
  if (!w || !w->menu) return FALSE;
  BOOL opened = FALSE;
  if (ViewOpenMenuBarPopup(w, position, &opened)) return opened;
  if (position < 0 || position >= int(w->menu->items.size())) return FALSE;
  const PlatformMenuItem& item = w->menu->items[std::size_t(position)];
  return (item.flags & MF_POPUP) && !(item.flags & MF_GRAYED) && w->enabled ? TRUE : FALSE;
}

int MenuItemGrayed(HWND window, int id) {
  HWND w = TopLevelOf(window);
  bool reachable = false;
  if (!w || !w->menu || !FindInMenu(w->menu, id, &reachable)) return -1;
  return reachable ? 0 : 1;
}

int MenuBarItemGrayed(HWND window, int position) {
  HWND w = TopLevelOf(window);
  if (!w || !w->menu || position < 0 || position >= int(w->menu->items.size())) return -1;
  const PlatformMenuItem& item = w->menu->items[std::size_t(position)];
  if (item.flags & MF_SEPARATOR) return -1;
  return (item.flags & MF_GRAYED) ? 1 : 0;
}

namespace {

const PlatformMenuItem* FindItem(HMENU menu, int id, int depth = 0) {
  if (!menu || depth > 16) return nullptr;
  for (const PlatformMenuItem& item : menu->items) {
    if (item.flags & MF_SEPARATOR) continue;
    if (item.flags & MF_POPUP) {
      if (const PlatformMenuItem* inner = FindItem(reinterpret_cast<HMENU>(item.id), id, depth + 1)) return inner;
    } else if (int(item.id) == id) {
      return &item;
    }
  }
  return nullptr;
}

}  // namespace

int MenuItemChecked(HWND window, int id) {
  HWND w = TopLevelOf(window);
  if (!w || !w->menu) return -1;
  bool checked = false;
  if (g_views && g_views->menuItem(w, id, nullptr, nullptr, &checked)) return checked ? 1 : 0;
  const PlatformMenuItem* item = FindItem(w->menu, id);
  if (!item) return -1;
  return (item->flags & MF_CHECKED) ? 1 : 0;
}

std::string MenuItemShownText(HWND window, int id, std::string* tip) {
  if (tip) tip->clear();
  HWND w = TopLevelOf(window);
  if (!w || !w->menu) return std::string();
  std::string shown;
  if (g_views && g_views->menuItem(w, id, &shown, tip, nullptr)) return shown;
  const PlatformMenuItem* item = FindItem(w->menu, id);
  return item ? item->text : std::string();
}

BOOL GetWindowPixel(HWND window, int x, int y, COLORREF* color) {
  HWND w = ValidWindow(window);
  if (!w || !color) return FALSE;
  return ViewPixel(w, x, y, color) ? TRUE : FALSE;
}
