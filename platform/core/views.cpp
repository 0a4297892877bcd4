// The core's side of the meeting with the views: the table the views registered, and the table
// of model calls they get in return. Without a registration (the batch program, the plug-ins'
// tests, the headless tests) the core works alone and shows nothing.
#include "platform/core/window_model.h"

const WindowViews* g_views = nullptr;

namespace {

const WindowModelCalls kModelCalls{
    .validWindow = ValidWindow,
    .topLevelOf = TopLevelOf,
    .callProcedure = CallProcedure,
    .postQueued = PostQueued,
    .runLoopUntil = RunLoopUntil,
    .captureWindow = CaptureWindow,
    .noteViewFocus = NoteViewFocus,
    .setActivePainter = SetActivePainter,
    .onButtonClicked = OnUserButtonClicked,
    .onEditChanged = OnUserEditChanged,
    .onComboPick = OnUserComboPick,
    .onMnemonic = OnUserMnemonic,
    .onDrop = OnUserDrop,
    .onListSelection = OnUserListSelection,
    .onListDoubleClick = OnUserListDoubleClick,
    .onKey = OnUserKey,
    .onClose = OnUserClose,
    .onStateChange = OnUserStateChange,
    .onMousePress = OnUserMousePress,
    .onSystemColors = OnSystemColorsChanged,
};

}  // namespace

const WindowModelCalls* RegisterWindowViews(const WindowViews* views) {
  g_views = views;
  return &kModelCalls;
}

BOOL WindowSystemAvailable() {
  return g_views ? TRUE : FALSE;
}

void DialogBaseUnits(const char* fontName, int points, int* baseX, int* baseY) {
  if (g_views) {
    g_views->dialogBaseUnits(fontName, points, baseX, baseY);
    return;
  }
  *baseX = 6;
  *baseY = 13;
}

// ---- How windows show, for the scripted driver: only the views know ------------------------------

UINT ViewTitleBarButtons(HWND window) {
  HWND w = TopLevelOf(window);
  return w && g_views ? g_views->titleBarButtons(w) : 0;
}

HWND ViewOwner(HWND window) {
  HWND w = TopLevelOf(window);
  return w && g_views ? ValidWindow(g_views->owner(w)) : nullptr;
}

BOOL ViewHasIcon(HWND window) {
  HWND w = TopLevelOf(window);
  return w && g_views && g_views->hasIcon(w) ? TRUE : FALSE;
}

std::string ViewTitle(HWND window) {
  HWND w = TopLevelOf(window);
  return w && g_views ? g_views->title(w) : std::string();
}

std::string ViewShownText(HWND control, std::string* tip) {
  if (tip) tip->clear();
  HWND w = ValidWindow(control);
  return w && g_views ? g_views->shownText(w, tip) : std::string();
}

BOOL ButtonHasDefaultLook(HWND button) {
  HWND b = ValidWindow(button);
  if (!b) return FALSE;
  bool look = false;
  if (g_views && g_views->buttonDefaultLook(b, &look)) return look ? TRUE : FALSE;
  return b->defaultLook ? TRUE : FALSE;
}
