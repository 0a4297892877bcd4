// What the window system's pieces share inside the platform library: the window object, the
// posted queue and the hooks between the toolkit-free model (windows.cpp, dialogs.cpp) and the
// Qt views (widgets.cpp). The model holds the truth for every window (texts, list items,
// selection, check state, visibility); a view only mirrors it and reports the user's input back.
// Without the toolkit there are no views and the model works alone.
#pragma once

#include "platform/resources.h"
#include "platform/scripted.h"
#include "platform/window.h"

#include <functional>
#include <string>
#include <vector>

class QPainter;
class QString;
class QWidget;

enum class WindowKind { Dialog, Static, Edit, Button, ListBox, ComboBox, Custom };

struct WindowClassEntry {
  WNDCLASS wc;
  std::string name;
  HICON icon;
};

struct PlatformWindow {
  WindowKind kind = WindowKind::Custom;
  DWORD style = 0;
  int id = -1;
  HWND parent = nullptr;  // a control's dialog (or parent window); a top-level window's owner
  bool topLevel = false;
  std::vector<HWND> children;  // in template order, which is also the Tab order
  DLGPROC dialogProc = nullptr;
  WNDPROC windowProc = nullptr;
  WindowClassEntry* windowClass = nullptr;
  HINSTANCE module = nullptr;

  std::string text;                // 8-bit text: caption, label, field or combo edit text
  std::vector<std::string> items;  // list box and combo box items
  std::vector<char> selected;      // list box selection, one flag per item
  int caret = -1;                  // list box caret (focus) item
  UINT check = 0;
  int current = -1;           // combo box: the item picked from the list, -1 when none
  bool defaultLook = false;   // push button: drawn as the default (the focused one, or the
                              // template's default while the focus is on no push button)
  bool acceptsFiles = false;  // DragAcceptFiles

  bool visible = false;
  bool enabled = true;
  bool iconic = false;
  bool maximized = false;

  // Dialogs.
  std::string templateName;
  bool modalRunning = false;
  bool ended = false;
  int result = 0;
  int baseX = 6, baseY = 13;  // dialog base units: average character width and height
  std::string fontName;       // empty: the platform's default dialog font
  int fontPoints = 0;
  HMENU menu = nullptr;
  HICON icon = nullptr;
  // Colours the procedure chose through WM_CTLCOLOR (kept per control and for the dialog).
  bool hasColors = false;
  COLORREF textColor = 0;
  bool hasBackground = false;
  COLORREF background = 0;

  // What InvalidateRect marked and no paint has covered yet (client coordinates).
  bool invalid = false;
  RECT invalidRect{0, 0, 0, 0};

  int x = 0, y = 0, width = 0, height = 0;  // pixels; a child's place in its parent's client area
  int clientWidth = 0, clientHeight = 0;

  QWidget* widget = nullptr;  // the view; null without the toolkit
};

struct PlatformBrush {
  COLORREF color;
  bool stock;
};

struct PlatformMenuItem {
  UINT flags;
  std::string text;
  std::uintptr_t id;  // command number, or the HMENU of a pop-up
};

struct PlatformMenu {
  std::vector<PlatformMenuItem> items;
  bool bar = false;
  HWND owner = nullptr;
};

struct PlatformDrop {
  std::vector<std::string> paths;  // the file system's own bytes
};

struct PlatformIcon {
  const char* const* xpm;
  int lineCount;
};

// ---- Model (windows.cpp) ----------------------------------------------------------------------
HWND ValidWindow(HWND window);  // the window when it is alive, else null
HWND TopLevelOf(HWND window);
HWND NewWindow(WindowKind kind);
void RememberWindowWidget(HWND window, QWidget* widget);
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostQueued(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs one posted message or due timer; false when nothing was waiting.
bool DeliverOneQueued();
// Milliseconds until the next timer or scripted action is due; -1 when none is waiting.
int MillisecondsToNextDue();
bool RunDueTimersAndActions();
WindowClassEntry* FindWindowClass(const char* name);
// Dialog keyboard handling is on inside a modal dialog's own loop and off while a work loop pumps.
void PushDialogKeys(bool on);
void PopDialogKeys();
bool DialogKeysEnabled();

// The user's input, reported by the views (or given by the scripted driver).
void OnUserButtonClicked(HWND button);
void OnUserEditChanged(HWND edit, const std::string& text);
void OnUserComboPick(HWND combo, int index);    // an item picked from a combo box's list
bool OnUserMnemonic(HWND window, char letter);  // Alt+letter; true when a control answered it
void OnUserDrop(HWND window, std::vector<std::string> paths);
void OnUserListSelection(HWND list, const std::vector<char>& selected, int caret);
void OnUserListDoubleClick(HWND list);
bool OnUserKey(HWND window, WPARAM virtualKey, bool shift);  // true when the key was taken
void OnUserClose(HWND window);
void OnUserStateChange(HWND window, bool minimized, bool maximized);
void OnUserMousePress(HWND window, bool right);
HWND CaptureWindow();
void NoteViewFocus(HWND window);  // the toolkit moved the focus
void ForgetIcon(HICON icon);

// Dialogs (dialogs.cpp).
// Runs posted messages, timers and the toolkit's events until done() says so.
void RunLoopUntil(const std::function<bool()>& done);
LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void AskControlColors(HWND dialog);

// Menus (menus.cpp).
HMENU MenuFromTemplate(HINSTANCE module, const char* name, HWND owner);
void FreeMenuTree(HMENU menu);

// Painting (paint.cpp): the painter of the paint event under way and the part of the client
// area it paints, for BeginPaint.
void SetActivePainter(HWND window, QPainter* painter, const RECT* area = nullptr);

// ---- Views (widgets.cpp; every call is a no-op without the toolkit) -------------------------------
bool ToolkitRunning();
void DialogBaseUnits(const char* fontName, int points, int* baseX, int* baseY);
void ViewCreateTopLevel(HWND window, HWND owner);
void ViewCreateControl(HWND control);
void ViewDestroy(HWND window);
void ViewText(HWND window);
void ViewList(HWND window);  // selection and caret; items too when the counts differ
void ViewListInsert(HWND window, int at);
void ViewListReset(HWND window);
void ViewCheck(HWND window);
void ViewShow(HWND window);
void ViewEnable(HWND window);
void ViewFocus(HWND window);
void ViewColors(HWND window);
void ViewMenuBar(HWND window);
void ViewIcon(HWND window);
void ViewInvalidate(HWND window, const RECT* rect);  // null: the whole client area
void ViewDefaultLook(HWND button);
void ViewAcceptDrops(HWND window);
void ViewUpdateNow(HWND window);
void ViewFlushPaint(HWND window);
void ViewRaise(HWND window);
void ViewGrabMouse(HWND window, bool grab);
void ViewProcessEvents(bool wait, int maxWaitMs);
bool ViewClickButton(HWND button);  // false without a view
bool ViewMenuCommand(HWND window, int id, BOOL* chosen);
bool ViewOpenMenuBarPopup(HWND window, int position, BOOL* opened);
bool ViewPixel(HWND window, int x, int y, COLORREF* color);
QWidget* ViewWidgetOf(HWND window);  // the top-level widget of a window, for owning Qt dialogs
// A window's title as the window system gets it: an empty caption stays empty, where the toolkit
// would put the program's name in its place.
void SetViewTitle(QWidget* widget, const std::string& caption);

// Text between the program's bytes and Qt, through code page 437 both ways.
QString ToQt(const std::string& bytes);
std::string FromQt(const QString& text);
