// What the Qt views share inside their library: the core's model calls (the table the core
// handed over when the views registered, wrapped under the core's own names), and the views'
// own pieces that widgets.cpp gathers into the table it registers.
#pragma once

#include "platform/core/views.h"

#include <string>
#include <vector>

class QColor;
class QPainter;
class QPoint;
class QString;
class QWidget;

// ---- The core, through the table it gave at registration -------------------------------------
extern const WindowModelCalls* g_model;
inline HWND ValidWindow(HWND w) {
  return g_model->validWindow(w);
}
inline HWND TopLevelOf(HWND w) {
  return g_model->topLevelOf(w);
}
inline LRESULT CallProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return g_model->callProcedure(w, message, wParam, lParam);
}
inline BOOL PostQueued(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return g_model->postQueued(w, message, wParam, lParam);
}
inline void RunLoopUntil(const std::function<bool()>& done) {
  g_model->runLoopUntil(done);
}
inline HWND CaptureWindow() {
  return g_model->captureWindow();
}
inline void NoteViewFocus(HWND w) {
  g_model->noteViewFocus(w);
}
inline void SetActivePainter(HWND w, QPainter* painter, const RECT* area = nullptr) {
  g_model->setActivePainter(w, reinterpret_cast<ViewPainter*>(painter), area);
}
inline void OnUserButtonClicked(HWND b) {
  g_model->onButtonClicked(b);
}
inline void OnUserEditChanged(HWND e, const std::string& text) {
  g_model->onEditChanged(e, text);
}
inline void OnUserComboPick(HWND c, int index) {
  g_model->onComboPick(c, index);
}
inline bool OnUserMnemonic(HWND w, char letter) {
  return g_model->onMnemonic(w, letter);
}
inline void OnUserDrop(HWND w, std::vector<std::string> paths) {
  g_model->onDrop(w, std::move(paths));
}
inline void OnUserListSelection(HWND l, const std::vector<char>& selected, int caret) {
  g_model->onListSelection(l, selected, caret);
}
inline void OnSystemColors() {
  g_model->onSystemColors();
}
inline void OnUserListDoubleClick(HWND l) {
  g_model->onListDoubleClick(l);
}
inline bool OnUserKey(HWND w, WPARAM virtualKey, bool shift) {
  return g_model->onKey(w, virtualKey, shift);
}
inline void OnUserClose(HWND w) {
  g_model->onClose(w);
}
inline void OnUserStateChange(HWND w, bool minimized, bool maximized) {
  g_model->onStateChange(w, minimized, maximized);
}
inline void OnUserMousePress(HWND w, bool right) {
  g_model->onMousePress(w, right);
}

// ---- The views' own pieces --------------------------------------------------------------------
// widgets.cpp: the views of windows and controls, each one entry of the table (see views.h).
void DialogBaseUnits(const char* fontName, int points, int* baseX, int* baseY);
void ViewCreateTopLevel(HWND window, HWND owner);
void ViewCreateControl(HWND control);
void ViewDestroy(HWND window);
void ViewText(HWND window);
void ViewList(HWND window);
void ViewListInsert(HWND window, int at);
void ViewListReset(HWND window);
void ViewCheck(HWND window);
void ViewShow(HWND window);
void ViewEnable(HWND window);
void ViewFocus(HWND window);
void ViewColors(HWND window);
void ViewMenuBar(HWND window);
void ViewIcon(HWND window);
void ViewInvalidate(HWND window, const RECT* rect);
void ViewDefaultLook(HWND button);
void ViewAcceptDrops(HWND window);
void ViewUpdateNow(HWND window);
void ViewFlushPaint(HWND window);
void ViewRaise(HWND window);
void ViewGrabMouse(HWND window, bool grab);
void ViewProcessEvents(bool wait, int maxWaitMs);
bool ViewClickButton(HWND button);
bool ViewMenuCommand(HWND window, int id, BOOL* chosen);
bool ViewOpenMenuBarPopup(HWND window, int position, BOOL* opened);
bool ViewPixel(HWND window, int x, int y, COLORREF* color);
QWidget* ViewWidgetOf(HWND window);  // the top-level widget of a window, for owning Qt dialogs
// Moves a top-level window, border and title bar included, as little as needed to lie wholly on
// the screen it opens on (its top left corner first, when it is larger than the screen). Once
// shown, it is looked at again when the window manager has framed it.
void KeepOnScreen(QWidget* window);
// Where a top-level window's inside is on screen now, in the toolkit's pixels.
QPoint InsideOnScreen(QWidget* window);
void KeepOnScreenWhenShown(QWidget* window);
// A window's title as the window system gets it: an empty caption stays empty, where the toolkit
// would put the program's name in its place.
void SetViewTitle(QWidget* widget, const std::string& caption);
// Text between the program's bytes and Qt, through code page 437 both ways.
QString ToQt(const std::string& bytes);
std::string FromQt(const QString& text);
QColor ToColor(COLORREF color);

// paint.cpp
void FillRectView(ViewPainter* painter, const RECT& rect, COLORREF color);
int DrawTextView(ViewPainter* painter, const char* text, int length, const RECT& rect, UINT format,
                 COLORREF color, bool opaque);

// services.cpp
int MessageBoxView(const MessageBoxRecord& box);
BOOL FileDialogView(OPENFILENAME* ofn, bool save, const std::string& title,
                    const std::vector<std::string>& types);
void ClipboardTextView(const std::string* text);
BOOL ShowHelpView(HWND owner, const std::string& path, const std::string& title);
