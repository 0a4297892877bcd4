// The window system: windows and messages, modal dialogs from named templates, the standard
// controls, custom window classes, painting, menus, timers, mouse capture, message boxes, the
// clipboard, file dialogs, the help viewer and the message pump. Implemented over Qt 6 Widgets;
// nothing of Qt shows through. All texts are the program's 8-bit bytes (code page 437 on screen).
//
// Windows without the toolkit: when InitializeWindowSystem was never called (the batch program),
// CreateWindow still makes windows of registered classes and static controls as plain message
// targets: SendMessage reaches their procedures and window texts are kept, nothing is shown.
#pragma once

#include "platform/resources.h"
#include "platform/types.h"

#include <atomic>

// ---- Start-up -----------------------------------------------------------------------------
// Starts the toolkit for a windowed program (takes the toolkit's own arguments out of argv).
PLATFORM_API void InitializeWindowSystem(int& argc, char** argv);
PLATFORM_API BOOL WindowSystemAvailable();

// ---- Messages -----------------------------------------------------------------------------
constexpr UINT WM_CREATE = 0x0001;  // lParam: the creation parameter
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_TIMER = 0x0113;       // wParam: timer id
constexpr UINT WM_INITDIALOG = 0x0110;  // lParam: the creation parameter
constexpr UINT WM_COMMAND = 0x0111;     // LOWORD(wParam): id; HIWORD(wParam): notification;
                                        // lParam: the value of a command, or the control's window
constexpr UINT WM_SYSCOMMAND = 0x0112;  // wParam: SC_*
constexpr UINT WM_CTLCOLOR = 0x0019;    // lParam: CTLCOLORINFO*, filled by the procedure
// The desktop's colours changed (a light or dark scheme chosen while the program runs). Every
// top-level window gets it; each dialog is then asked WM_CTLCOLOR again and repainted.
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_KEYDOWN = 0x0100;     // wParam: VK_*
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_DROPFILES = 0x0233;  // wParam: HDROP, the files dropped (see DragQueryFile)
constexpr UINT WM_USER = 0x0400;

constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;
// The command among a system command's bits; the low four are the window system's own.
constexpr WPARAM SC_COMMANDMASK = 0xFFF0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;  // the Escape key arrives as this command; it does nothing by itself

constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_PRIOR = 0x21;  // Page Up
constexpr WPARAM VK_NEXT = 0x22;   // Page Down
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_DOWN = 0x28;

// Notifications (HIWORD of WM_COMMAND's wParam).
constexpr WORD BN_CLICKED = 0;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD CBN_SELCHANGE = 1;   // the user picked an item from the list
constexpr WORD CBN_EDITCHANGE = 5;  // the text of the edit field changed by the user's hand

// List box messages. Texts are passed as const char* in lParam.
constexpr UINT LB_ADDSTRING = 0x0180;     // at the end (never sorted in)
constexpr UINT LB_INSERTSTRING = 0x0181;  // wParam: index, or (WPARAM)-1 for the end
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_GETCURSEL = 0x0188;  // the selected item, -1 (LB_ERR) when none
constexpr UINT LB_GETTEXT = 0x0189;    // wParam: index; lParam: char* buffer (256 bytes)
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;  // wParam: at most N; lParam: int[N]; ascending order
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr LRESULT LB_ERR = -1;
// Combo box messages.
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_RESETCONTENT = 0x014B;  // empties the list and the edit field
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;  // the item picked from the list, -1 (LB_ERR) when none
constexpr UINT CB_GETLBTEXT = 0x0148;  // wParam: index; lParam: char* buffer (256 bytes)
// Button messages.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;  // presses the button as a click would

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

PLATFORM_API LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queued; delivered in order after what is already queued.
PLATFORM_API BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The message pump's parts: take a pending message without waiting (PM_REMOVE), dispatch it. Key
// strokes need no translation into characters: fields take their text from the views, and a
// window of a registered class gets WM_KEYDOWN alone. PeekMessage with nothing pending costs
// nanoseconds: the toolkit's own queue is consulted at most every few milliseconds.
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
PLATFORM_API BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
PLATFORM_API LRESULT DispatchMessage(const MSG* msg);
// The message pump: while a message can be taken without waiting, dispatch it;
// return as soon as nothing is pending. No dialog keyboard handling is applied here. Costs
// nanoseconds when nothing is pending; a click on Cancel takes effect within 0.1 s.
PLATFORM_API void PumpWaitingMessages();
// Raised when a pump call has something to look at (a posted message, or the toolkit's poll is
// due), lowered by the pump. PumpIfPending reads it inline, so a work loop may check on every
// record at the cost of one load.
PLATFORM_API extern std::atomic<bool> g_pumpPending;
inline void PumpIfPending() {
  if (g_pumpPending.load(std::memory_order_relaxed)) PumpWaitingMessages();
}

// ---- Window classes and windows ---------------------------------------------------------------
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
using HCURSOR = int;
constexpr HCURSOR IDC_ARROW = 32512;
PLATFORM_API HCURSOR LoadCursor(HINSTANCE module, HCURSOR which);

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};
// Returns 0 when the class cannot be registered (for example, a second registration of a name).
PLATFORM_API BOOL RegisterClass(const WNDCLASS* windowClass);
PLATFORM_API BOOL GetClassInfo(HINSTANCE module, const char* className, WNDCLASS* out);
// Sets the icon of a window's class (shown in the task bar and when the window is minimised).
PLATFORM_API void SetClassIcon(HWND window, HICON icon);

// Creates a window of a registered class or a standard control class. Pixels, not dialog units.
PLATFORM_API HWND CreateWindow(const char* className, const char* text, DWORD style, int x, int y, int width,
                               int height, HWND parent, int id, HINSTANCE module, LPARAM creationParam);
PLATFORM_API BOOL DestroyWindow(HWND window);
PLATFORM_API BOOL IsWindow(HWND window);

PLATFORM_API HWND GetDlgItem(HWND dialog, int id);
PLATFORM_API HWND GetParent(HWND window);
// GW_OWNER: the window that owns a top-level window (a dialog's owner), or null. An owned window
// stays above its owner, is minimised and restored with it, and has no task bar entry of its own.
constexpr UINT GW_OWNER = 4;
PLATFORM_API HWND GetWindow(HWND window, UINT relation);

// Show states.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
PLATFORM_API BOOL ShowWindow(HWND window, int showState);
PLATFORM_API BOOL IsWindowVisible(HWND window);
PLATFORM_API BOOL IsIconic(HWND window);
PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable);
PLATFORM_API BOOL IsWindowEnabled(HWND window);
PLATFORM_API HWND SetFocus(HWND window);
PLATFORM_API HWND GetFocus();

// Where a top-level window is: the top left corner of its inside (below the title bar the window
// manager adds) in screen pixels, as the window system has it now. Moving a window there puts it
// back where it was, framed or not yet. Without the window system, the place it was given.
PLATFORM_API BOOL GetWindowPlace(HWND window, POINT* place);
// Moves a top-level window's inside to x, y in screen pixels; its size stays. A window moved
// before it shows is still kept wholly on the screen it opens on, frame included.
PLATFORM_API BOOL SetWindowPlace(HWND window, int x, int y);

// Window texts: get copies at most size - 1 characters and returns the length copied.
PLATFORM_API BOOL SetWindowText(HWND window, const char* text);
PLATFORM_API int GetWindowText(HWND window, char* buffer, int size);
PLATFORM_API BOOL SetDlgItemText(HWND dialog, int id, const char* text);
PLATFORM_API int GetDlgItemText(HWND dialog, int id, char* buffer, int size);
PLATFORM_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
PLATFORM_API UINT IsDlgButtonChecked(HWND dialog, int id);

// ---- Modal dialogs ----------------------------------------------------------------------------
// Runs the named template (name matched without regard to case) of the module as a modal dialog.
// The owner is disabled meanwhile. The dialog is created, receives WM_INITDIALOG with the creation
// parameter, then shows and paints before any message posted during initialisation is delivered.
// Returns the EndDialog result, or -1 when the template is missing.
PLATFORM_API int DialogBoxParam(HINSTANCE module, const char* templateName, HWND owner, DLGPROC procedure,
                                LPARAM creationParam);
// Ends the dialog with the result once the current handler returns.
PLATFORM_API BOOL EndDialog(HWND dialog, int result);

// WM_CTLCOLOR: the procedure picks the text colour and the background brush of one control.
// The dialog itself is asked too, as control 0: its brush is the background between controls.
struct CTLCOLORINFO {
  HWND control;
  int controlId;
  COLORREF textColor;  // preset to black; in a dark scheme to GetSysColor(COLOR_WINDOWTEXT)
  HBRUSH background;   // preset to null (the platform's default)
};

// The desktop's own colours, as its light or dark scheme has them now: the background of fields,
// lists and document windows and the text on it, the face of dialogs and buttons and their text,
// and greyed text. A brush of one of them is the platform's (never deleted) and always paints in
// the colour the desktop has at the time.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
PLATFORM_API COLORREF GetSysColor(int index);
PLATFORM_API HBRUSH GetSysColorBrush(int index);
// Whether the desktop's scheme is a dark one: its text lighter than its window background. A
// light one keeps the program's classic colours (white, black text); a dark one its own.
PLATFORM_API BOOL DesktopIsDark();

// ---- Painting -----------------------------------------------------------------------------------
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};
constexpr int WHITE_BRUSH = 0;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;

PLATFORM_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
PLATFORM_API BOOL GetClientRect(HWND window, RECT* rect);
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
PLATFORM_API HBRUSH GetStockBrush(int which);
PLATFORM_API BOOL DeleteObject(HBRUSH brush);
PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF color);
PLATFORM_API int SetBkMode(HDC dc, int mode);
// Draws text in the window's default font.
PLATFORM_API int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
// Marks the rectangle of the client area (the whole of it when rect is null) for repainting, its
// background erased when erase is set. The next WM_PAINT's rcPaint covers what was marked, and
// only that is painted.
PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Repaints at once whatever is marked, and nothing else.
PLATFORM_API BOOL UpdateWindow(HWND window);

// ---- Menus and icons ---------------------------------------------------------------------------
PLATFORM_API HMENU GetMenu(HWND window);  // the template's menu bar
PLATFORM_API HMENU CreatePopupMenu();
// flags: MF_STRING, MF_POPUP (idOrPopup is an HMENU), MF_GRAYED, MF_SEPARATOR.
// A text may name the command's key after a tab ("&Open...\tCtrl+O", "&Help\tF1"): the menu shows
// it, and the key chooses the command wherever the window has the focus.
PLATFORM_API BOOL AppendMenu(HMENU menu, UINT flags, std::uintptr_t idOrPopup, const char* text);
// Changing a menu after it is built: the pop-up at `position` (from 0) of a menu, or null; the
// number of items (separators count), or -1; an item inserted before the one at `position`
// (MF_BYPOSITION; past the end appends) or before the command `position` (MF_BYCOMMAND); an item
// deleted by position or by command (a pop-up's own items are searched too for a command, and a
// pop-up deleted goes with its items). The bar shows the change at the next DrawMenuBar.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
PLATFORM_API HMENU GetSubMenu(HMENU menu, int position);
PLATFORM_API int GetMenuItemCount(HMENU menu);
PLATFORM_API BOOL InsertMenu(HMENU menu, UINT position, UINT flags, std::uintptr_t idOrPopup, const char* text);
PLATFORM_API BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// A check mark on a command (MF_CHECKED) or none (MF_UNCHECKED); an item once given either shows
// as one that can be checked. Greys a command (MF_GRAYED) or makes it choosable (MF_ENABLED).
// Both find the command in the menu and its pop-ups and return its previous state (MF_CHECKED or
// MF_UNCHECKED, MF_GRAYED or MF_ENABLED), or -1 (as UINT) when there is no such command. The
// bar shows the change at the next DrawMenuBar.
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
PLATFORM_API UINT CheckMenuItem(HMENU menu, UINT id, UINT check);
PLATFORM_API UINT EnableMenuItem(HMENU menu, UINT id, UINT enable);
PLATFORM_API BOOL DrawMenuBar(HWND window);
PLATFORM_API HICON LoadIcon(HINSTANCE module, const char* name);
PLATFORM_API BOOL DestroyIcon(HICON icon);

// ---- Files dropped on a window ---------------------------------------------------------------
// A window that accepts files gets WM_DROPFILES when the user drops files from the desktop's file
// manager on it (never while it is disabled). DragQueryFile with index 0xFFFFFFFF returns the
// number of files; with an index it copies that file's path (cut to size - 1) and returns its
// length. DragFinish frees the handle.
PLATFORM_API void DragAcceptFiles(HWND window, BOOL accept);
PLATFORM_API UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
PLATFORM_API void DragFinish(HDROP drop);

// ---- Timers and mouse capture --------------------------------------------------------------------
PLATFORM_API UINT SetTimer(HWND window, UINT id, UINT milliseconds);
PLATFORM_API BOOL KillTimer(HWND window, UINT id);
// Every mouse press comes to the capturing window wherever the pointer is: on an X11 desktop the
// whole screen's presses (the pointer is grabbed), on Wayland those on the program's windows.
PLATFORM_API HWND SetCapture(HWND window);
PLATFORM_API BOOL ReleaseCapture();

// ---- Message boxes -----------------------------------------------------------------------------
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_TYPEMASK = 0x000F;  // the buttons among the flags
constexpr UINT MB_ICONMASK = 0x00F0;  // the icon among the flags
// Text may hold line breaks ("\n"). Returns IDOK or IDCANCEL.
PLATFORM_API int MessageBox(HWND owner, const char* text, const char* caption, UINT flags);

// ---- Clipboard -------------------------------------------------------------------------------
constexpr UINT CF_OEMTEXT = 7;
PLATFORM_API BOOL OpenClipboard(HWND owner);
PLATFORM_API BOOL EmptyClipboard();
// Hands the block over (NUL-terminated 8-bit text); the clipboard owns it from then on.
PLATFORM_API BOOL SetClipboardData(UINT format, HGLOBAL block);
PLATFORM_API BOOL CloseClipboard();

// ---- File dialogs ------------------------------------------------------------------------------
constexpr DWORD OFN_HIDEREADONLY = 0x0004;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x0002;
constexpr DWORD OFN_PATHMUSTEXIST = 0x0800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
struct OPENFILENAME {
  HWND hwndOwner;
  const char* lpstrFilter;  // pairs of display text and pattern, each ended by NUL; one more NUL ends
  DWORD nFilterIndex;       // 1: the first pair is selected
  char* lpstrFile;          // in: initial name (empty); out: the chosen full path
  DWORD nMaxFile;
  const char* lpstrTitle;
  DWORD Flags;
  const char* lpstrDefExt;
  const char* lpstrInitialDir;  // the folder it opens in; null, empty or gone: the current folder
};
// False on cancel (the file buffer is left as it was).
PLATFORM_API BOOL GetOpenFileName(OPENFILENAME* ofn);
PLATFORM_API BOOL GetSaveFileName(OPENFILENAME* ofn);

// ---- Help ------------------------------------------------------------------------------------
constexpr UINT HELP_INDEX = 3;
// Shows a help window of ours with the program's own help file (looked up beside the program).
PLATFORM_API BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data);
