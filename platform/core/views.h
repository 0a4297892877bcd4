// The meeting point of the two halves of the platform. The toolkit-free core (platform/core/, a
// library of its own) keeps every window's truth and runs without any toolkit, as the batch
// program and the plug-ins see it; the Qt views (platform/qt/, the second library), which only
// the desktop program loads, show that truth on screen. The core never links the views: at
// start-up the views hand it a table of what they do (WindowViews) and get back a table of what
// the core offers them (WindowModelCalls), the window objects' own internals included, which the
// core exports in no other way.
#pragma once

#include "platform/core/window_objects.h"

#include <functional>
#include <string>
#include <vector>

// The painter of the paint event under way: a type only the views complete.
struct ViewPainter;

// What the views do for the core. Every entry is set.
struct WindowViews {
  // Dialog base units of a font (average character width and height).
  void (*dialogBaseUnits)(const char* fontName, int points, int* baseX, int* baseY);
  void (*createTopLevel)(HWND window, HWND owner);
  void (*createControl)(HWND control);
  void (*destroy)(HWND window);
  void (*text)(HWND window);
  void (*list)(HWND window);  // selection and caret; items too when the counts differ
  void (*listInsert)(HWND window, int at);
  void (*listReset)(HWND window);
  void (*check)(HWND window);
  void (*show)(HWND window);
  void (*enable)(HWND window);
  void (*focus)(HWND window);
  void (*colors)(HWND window);
  void (*menuBar)(HWND window);
  bool (*sysColor)(int index, COLORREF* color);  // false: not one the desktop says
  // A top-level window's inside moved to w->x, w->y; where its inside is now (false: no view).
  void (*place)(HWND window);
  bool (*placeOf)(HWND window, POINT* place);
  void (*icon)(HWND window);
  void (*invalidate)(HWND window, const RECT* rect);  // null: the whole client area
  void (*defaultLook)(HWND button);
  void (*acceptDrops)(HWND window);
  void (*updateNow)(HWND window);
  void (*flushPaint)(HWND window);
  void (*raise)(HWND window);
  void (*grabMouse)(HWND window, bool grab);
  // Runs the toolkit's events; with wait, sleeps until one comes or maxWaitMs pass (-1: no limit).
  void (*processEvents)(bool wait, int maxWaitMs);
  bool (*clickButton)(HWND button);  // false when the button has no view
  bool (*menuCommand)(HWND window, int id, BOOL* chosen);
  bool (*openMenuBarPopup)(HWND window, int position, BOOL* opened);
  bool (*pixel)(HWND window, int x, int y, COLORREF* color);
  // How a window shows on screen, for the scripted driver.
  UINT (*titleBarButtons)(HWND window);
  HWND (*owner)(HWND window);
  bool (*hasIcon)(HWND window);
  std::string (*title)(HWND window);
  std::string (*shownText)(HWND control, std::string* tip);  // a text control's, in UTF-8
  // A menu command as its menu shows it (UTF-8 text, tooltip, check mark); false when the window
  // has no menu bar on screen or the command is not in it.
  bool (*menuItem)(HWND window, int id, std::string* shown, std::string* tip, bool* checked);
  bool (*buttonDefaultLook)(HWND button, bool* look);  // false when the button has no view
  // Painting through the painter of the paint event under way.
  void (*fillRect)(ViewPainter* painter, const RECT& rect, COLORREF color);
  int (*drawText)(ViewPainter* painter, const char* text, int length, const RECT& rect, UINT format,
                  COLORREF color, bool opaque);  // the height of the text drawn
  // The services a user sees. Texts are the program's 8-bit bytes; the file types are the
  // dialog's own ("MERA INDEX (INDEX) (index*)"), in UTF-8.
  int (*messageBox)(const MessageBoxRecord& box);  // IDOK or IDCANCEL
  BOOL (*fileDialog)(OPENFILENAME* ofn, bool save, const std::string& title,
                     const std::vector<std::string>& types);
  void (*clipboardText)(const std::string* text);  // null: empties the clipboard
  BOOL (*showHelp)(HWND owner, const std::string& path, const std::string& title);
};

// What the core offers the views: the user's input goes back through these, and the views look
// windows up and run the model's loop with them.
struct WindowModelCalls {
  HWND (*validWindow)(HWND window);  // the window when it is alive, else null
  HWND (*topLevelOf)(HWND window);
  LRESULT (*callProcedure)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL (*postQueued)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void (*runLoopUntil)(const std::function<bool()>& done);
  HWND (*captureWindow)();
  void (*noteViewFocus)(HWND window);  // the toolkit moved the focus
  void (*setActivePainter)(HWND window, ViewPainter* painter, const RECT* area);
  void (*onButtonClicked)(HWND button);
  void (*onEditChanged)(HWND edit, const std::string& text);
  void (*onComboPick)(HWND combo, int index);
  bool (*onMnemonic)(HWND window, char letter);  // true when a control answered it
  void (*onDrop)(HWND window, std::vector<std::string> paths);
  void (*onListSelection)(HWND list, const std::vector<char>& selected, int caret);
  void (*onListDoubleClick)(HWND list);
  bool (*onKey)(HWND window, WPARAM virtualKey, bool shift);  // true when the key was taken
  void (*onClose)(HWND window);
  void (*onStateChange)(HWND window, bool minimized, bool maximized);
  void (*onMousePress)(HWND window, bool right);
  void (*onSystemColors)();  // the desktop's palette changed
};

// Called once by the views when the toolkit has started; from then on the core shows its windows
// through them. The table must outlive the program.
PLATFORM_API const WindowModelCalls* RegisterWindowViews(const WindowViews* views);
