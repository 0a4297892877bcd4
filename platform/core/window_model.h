// The core's own internals: the window registry, the posted queue, the user's input as the
// views report it, the modal loop, menus from templates, and the calls that reach the views
// through the table they register (views.cpp; every such call does nothing while no views are
// registered, as in the batch program). Nothing here is exported from the core library.
#pragma once

#include "platform/core/views.h"
#include "platform/core/window_objects.h"

#include <functional>
#include <string>
#include <vector>

// ---- Model (windows.cpp) ----------------------------------------------------------------------
HWND ValidWindow(HWND window);  // the window when it is alive, else null
HWND TopLevelOf(HWND window);
HWND NewWindow(WindowKind kind);
// The one rule for the focus: whether a control could take it at all (visible, enabled, neither a
// static text nor a group box), and whether Tab stops at it and a dialog's first focus may go to
// it (such a control with a tab stop).
bool CouldTakeFocus(HWND w);
bool TakesTabFocus(HWND w);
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
// The desktop's palette changed: every top-level window is told, every dialog's colours asked again.
void OnSystemColorsChanged();
void RefreshSysColorBrushes();  // the system colours' brushes take the desktop's colours now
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
void SetActivePainter(HWND window, ViewPainter* painter, const RECT* area = nullptr);

// ---- The views (views.cpp) --------------------------------------------------------------------
// The table the views registered, or null without the toolkit; each View* call is then a no-op.
extern const WindowViews* g_views;
inline bool ToolkitRunning() {
  return g_views != nullptr;
}
// The dialog font's base units; without the toolkit, those of the usual dialog font.
void DialogBaseUnits(const char* fontName, int points, int* baseX, int* baseY);

#define PLATFORM_VIEW_CALL(name, call) \
  if (g_views) g_views->name call
inline void ViewCreateTopLevel(HWND w, HWND owner) { PLATFORM_VIEW_CALL(createTopLevel, (w, owner)); }
inline void ViewCreateControl(HWND c) { PLATFORM_VIEW_CALL(createControl, (c)); }
inline void ViewDestroy(HWND w) { PLATFORM_VIEW_CALL(destroy, (w)); }
inline void ViewText(HWND w) { PLATFORM_VIEW_CALL(text, (w)); }
inline void ViewList(HWND w) { PLATFORM_VIEW_CALL(list, (w)); }
inline void ViewListInsert(HWND w, int at) { PLATFORM_VIEW_CALL(listInsert, (w, at)); }
inline void ViewListReset(HWND w) { PLATFORM_VIEW_CALL(listReset, (w)); }
inline void ViewCheck(HWND w) { PLATFORM_VIEW_CALL(check, (w)); }
inline void ViewShow(HWND w) { PLATFORM_VIEW_CALL(show, (w)); }
inline void ViewEnable(HWND w) { PLATFORM_VIEW_CALL(enable, (w)); }
inline void ViewFocus(HWND w) { PLATFORM_VIEW_CALL(focus, (w)); }
inline void ViewColors(HWND w) { PLATFORM_VIEW_CALL(colors, (w)); }
inline void ViewMenuBar(HWND w) { PLATFORM_VIEW_CALL(menuBar, (w)); }
inline void ViewPlace(HWND w) { PLATFORM_VIEW_CALL(place, (w)); }
inline void ViewIcon(HWND w) { PLATFORM_VIEW_CALL(icon, (w)); }
inline void ViewInvalidate(HWND w, const RECT* rect) { PLATFORM_VIEW_CALL(invalidate, (w, rect)); }
inline void ViewDefaultLook(HWND b) { PLATFORM_VIEW_CALL(defaultLook, (b)); }
inline void ViewAcceptDrops(HWND w) { PLATFORM_VIEW_CALL(acceptDrops, (w)); }
inline void ViewUpdateNow(HWND w) { PLATFORM_VIEW_CALL(updateNow, (w)); }
inline void ViewFlushPaint(HWND w) { PLATFORM_VIEW_CALL(flushPaint, (w)); }
inline void ViewRaise(HWND w) { PLATFORM_VIEW_CALL(raise, (w)); }
inline void ViewGrabMouse(HWND w, bool grab) { PLATFORM_VIEW_CALL(grabMouse, (w, grab)); }
inline void ViewProcessEvents(bool wait, int maxWaitMs) {
  PLATFORM_VIEW_CALL(processEvents, (wait, maxWaitMs));
}
#undef PLATFORM_VIEW_CALL
// These answer false where there is no view to ask, and the caller falls back on the model.
inline bool ViewClickButton(HWND b) {
  return g_views && g_views->clickButton(b);
}
inline bool ViewMenuCommand(HWND w, int id, BOOL* chosen) {
  return g_views && g_views->menuCommand(w, id, chosen);
}
inline bool ViewOpenMenuBarPopup(HWND w, int position, BOOL* opened) {
  return g_views && g_views->openMenuBarPopup(w, position, opened);
}
inline bool ViewPixel(HWND w, int x, int y, COLORREF* color) {
  return g_views && g_views->pixel(w, x, y, color);
}
