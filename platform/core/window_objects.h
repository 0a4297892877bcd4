// The window objects both halves of the platform see: the window with everything the model
// keeps about it, brushes, menus, dropped files and icons. The toolkit-free core (platform/core/)
// owns them and holds the truth for every window (texts, list items, selection, check state,
// visibility); the Qt views (platform/qt/) read them to mirror a window and never decide
// anything. QWidget is only named here, as the type of the view's pointer.
#pragma once

#include "platform/resources.h"
#include "platform/scripted.h"
#include "platform/window.h"

#include <cstdint>
#include <string>
#include <vector>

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

  // The view that mirrors the window, made and used by the views library alone (the core never
  // looks inside it); null without the toolkit.
  QWidget* widget = nullptr;
};

struct PlatformBrush {
  COLORREF color;
  bool stock;
};

struct PlatformMenuItem {
  UINT flags;
  std::string text;
  std::uintptr_t id;  // command number, or the HMENU of a pop-up
  bool checkable = false;  // given a check state by CheckMenuItem (MF_CHECKED in flags: checked)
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
