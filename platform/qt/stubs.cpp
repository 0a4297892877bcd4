// Placeholder bodies for the window system so that every layer links while the real window
// system is written; each answers "nothing done" (0, null or empty).
#include "platform/scripted.h"
#include "platform/window.h"

// Answers the window calls and the scripted driver's calls without keeping any changeable state,
// so no call affects a later one: after EnableScriptedMode, ScriptedModeEnabled still gives 0.
// GetWindowText, GetDlgItemText and GetClientRect write an empty result, while PeekMessage,
// GetClassInfo and BeginPaint leave their structure unwritten, so a caller must test the return
// value before reading it. InitializeWindowSystem has the same signature as the one in
// widgets.cpp, so one program can link only one of the two.
void InitializeWindowSystem(int&, char**) {}
BOOL WindowSystemAvailable() { return 0; }
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
LRESULT SendDlgItemMessage(HWND, int, UINT, WPARAM, LPARAM) { return 0; }
LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL PeekMessage(MSG*, HWND, UINT, UINT, UINT) { return 0; }
BOOL TranslateMessage(const MSG*) { return 0; }
LRESULT DispatchMessage(const MSG*) { return 0; }
void PumpWaitingMessages() {}
// Hands back the cursor it was given, so a caller that stores the result keeps the value it passed
// in.
HCURSOR LoadCursor(HINSTANCE, HCURSOR which) { return which; }
BOOL RegisterClass(const WNDCLASS*) { return 0; }
BOOL GetClassInfo(HINSTANCE, const char*, WNDCLASS*) { return 0; }
void SetClassIcon(HWND, HICON) {}
HWND CreateWindow(const char*, const char*, DWORD, int, int, int, int, HWND, int, HINSTANCE, LPARAM) {
  return nullptr;
}
BOOL DestroyWindow(HWND) { return 0; }
BOOL IsWindow(HWND) { return 0; }
HWND GetDlgItem(HWND, int) { return nullptr; }
int GetDlgCtrlID(HWND) { return 0; }
HWND GetParent(HWND) { return nullptr; }
BOOL ShowWindow(HWND, int) { return 0; }
BOOL IsWindowVisible(HWND) { return 0; }
BOOL IsIconic(HWND) { return 0; }
BOOL EnableWindow(HWND, BOOL) { return 0; }
BOOL IsWindowEnabled(HWND) { return 0; }
HWND SetFocus(HWND) { return nullptr; }
HWND GetFocus() { return nullptr; }
BOOL SetWindowText(HWND, const char*) { return 0; }
int GetWindowText(HWND, char* buffer, int size) {
  // Callers may read the buffer without looking at the returned length, so it must end up a valid
  // empty string; with size 0 there is no room even for the terminator and nothing is written.
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}
BOOL SetDlgItemText(HWND, int, const char*) { return 0; }
int GetDlgItemText(HWND, int, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}
BOOL CheckDlgButton(HWND, int, UINT) { return 0; }
UINT IsDlgButtonChecked(HWND, int) { return 0; }
// -1 rather than 0, because 0 is a result a dialog can end with through EndDialog.
int DialogBoxParam(HINSTANCE, const char*, HWND, DLGPROC, LPARAM) { return -1; }
BOOL EndDialog(HWND, int) { return 0; }
HDC BeginPaint(HWND, PAINTSTRUCT*) { return nullptr; }
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return 0; }
BOOL GetClientRect(HWND, RECT* rect) {
  // Filled in despite the failure result, so that a caller that ignores it computes a width and
  // height of 0 from set values.
  if (rect) *rect = RECT{0, 0, 0, 0};
  return 0;
}
HBRUSH CreateSolidBrush(COLORREF) { return nullptr; }
HBRUSH GetStockBrush(int) { return nullptr; }
BOOL DeleteObject(HBRUSH) { return 0; }
int FillRect(HDC, const RECT*, HBRUSH) { return 0; }
COLORREF SetTextColor(HDC, COLORREF) { return 0; }
int SetBkMode(HDC, int) { return 0; }
int DrawText(HDC, const char*, int, RECT*, UINT) { return 0; }
BOOL InvalidateRect(HWND, const RECT*, BOOL) { return 0; }
BOOL UpdateWindow(HWND) { return 0; }
HMENU GetMenu(HWND) { return nullptr; }
HMENU CreatePopupMenu() { return nullptr; }
BOOL AppendMenu(HMENU, UINT, std::uintptr_t, const char*) { return 0; }
BOOL DrawMenuBar(HWND) { return 0; }
HICON LoadIcon(HINSTANCE, const char*) { return nullptr; }
BOOL DestroyIcon(HICON) { return 0; }
UINT SetTimer(HWND, UINT, UINT) { return 0; }
BOOL KillTimer(HWND, UINT) { return 0; }
HWND SetCapture(HWND) { return nullptr; }
BOOL ReleaseCapture() { return 0; }
// The one answer that reads as a user's choice: code that asks OK or Cancel goes on down its OK
// path.
int MessageBox(HWND, const char*, const char*, UINT) { return IDOK; }
BOOL OpenClipboard(HWND) { return 0; }
BOOL EmptyClipboard() { return 0; }
BOOL SetClipboardData(UINT, HGLOBAL) { return 0; }
BOOL CloseClipboard() { return 0; }
BOOL GetOpenFileName(OPENFILENAME*) { return 0; }
BOOL GetSaveFileName(OPENFILENAME*) { return 0; }
BOOL WinHelp(HWND, const char*, UINT, DWORD) { return 0; }

void EnableScriptedMode(BOOL) {}
BOOL ScriptedModeEnabled() { return 0; }
void QueueMessageBoxAnswer(int) {}
void SetMessageBoxResponder(std::function<int(const MessageBoxRecord&)>) {}
const std::vector<MessageBoxRecord>& RecordedMessageBoxes() {
  // Static because a reference is returned: the empty list must outlive the call.
  static const std::vector<MessageBoxRecord> none;
  return none;
}
void ClearRecordedMessageBoxes() {}
void QueueFileDialogAnswer(const char*) {}
const std::vector<std::string>& RecordedFileDialogTitles() {
  static const std::vector<std::string> none;
  return none;
}
void ClearScriptedQueues() {}
std::string ScriptedClipboardText() { return {}; }
// The callback is destroyed without being run, here and in RunAfter, so nothing may wait for its
// effect.
void RunWhenDialogShows(const char*, std::function<void(HWND)>) {}
void RunAfter(int, std::function<void()>) {}
void ClickControl(HWND, int) {}
void TypeText(HWND, int, const char*) {}
void PressKey(HWND, WPARAM) {}
void SelectListItems(HWND, int, const std::vector<int>&) {}
