// Modal dialogs: a named template turned into a dialog window and its controls, the dialog's
// initialisation, its showing, its own message loop and its end. Also the dialog manager's
// default answers to the close box and the system commands, the control colours a dialog
// procedure chooses, and the scripted actions that wait for a dialog to show.
#include "platform/library.h"
#include "platform/core/window_model.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <errno.h>
#include <functional>
#include <strings.h>
#include <thread>

namespace {

struct ShowAction {
  std::string templateName;
  std::function<void(HWND)> action;
};
std::vector<ShowAction> g_showActions;

const DialogTemplate* FindDialogTemplate(HINSTANCE module, const char* name) {
  if (!name) return nullptr;
  const ModuleResources* r = GetModuleResources(module ? module : GetProgramInstance());
  if (!r) return nullptr;
  for (int i = 0; i < r->dialogCount; ++i)
    if (r->dialogs[i].name && strcasecmp(r->dialogs[i].name, name) == 0) return &r->dialogs[i];
  return nullptr;
}

int Scale(int units, int base, int divisor) {
  return (units * base + divisor / 2) / divisor;
}

HWND FirstTabStop(HWND dialog) {
  for (HWND c : dialog->children)
    if (TakesTabFocus(c)) return c;
  return nullptr;
}

void RunShowActions(HWND dialog) {
  for (std::size_t i = 0; i < g_showActions.size();) {
    if (strcasecmp(g_showActions[i].templateName.c_str(), dialog->templateName.c_str()) != 0) {
      ++i;
      continue;
    }
    auto action = std::move(g_showActions[i].action);
    g_showActions.erase(g_showActions.begin() + std::ptrdiff_t(i));
    action(dialog);
    if (!ValidWindow(dialog)) return;
  }
}

HWND CreateDialogFromTemplate(HINSTANCE module, const DialogTemplate& t, HWND owner, DLGPROC procedure) {
  HWND d = NewWindow(WindowKind::Dialog);
  d->style = t.style;
  d->id = 0;
  d->topLevel = true;
  d->parent = owner;
  d->dialogProc = procedure;
  d->module = module;
  d->templateName = t.name ? t.name : "";
  d->text = t.caption ? t.caption : "";
  d->fontName = t.fontName ? t.fontName : "";
  d->fontPoints = t.fontPoints;
  DialogBaseUnits(t.fontName, t.fontPoints, &d->baseX, &d->baseY);
  d->x = Scale(t.x, d->baseX, 4);
  d->y = Scale(t.y, d->baseY, 8);
  d->clientWidth = d->width = Scale(t.cx, d->baseX, 4);
  d->clientHeight = d->height = Scale(t.cy, d->baseY, 8);
  d->enabled = !(t.style & WS_DISABLED);
  if (t.menuName) d->menu = MenuFromTemplate(module, t.menuName, d);
  if (ToolkitRunning()) ViewCreateTopLevel(d, owner);
  for (int i = 0; i < t.controlCount; ++i) {
    const ControlTemplate& c = t.controls[i];
    HWND control = CreateWindow(c.className, c.text, c.style | WS_CHILD, Scale(c.x, d->baseX, 4),
                                Scale(c.y, d->baseY, 8), Scale(c.cx, d->baseX, 4), Scale(c.cy, d->baseY, 8),
                                d, c.id, module, 0);
    if (!control) {
      // A template naming a class nobody registered cannot be shown as it was meant to be.
      std::fprintf(stderr, "%s: dialog \"%s\": window class \"%s\" is not registered\n",
                   program_invocation_short_name, t.name ? t.name : "", c.className ? c.className : "(none)");
      // The procedure never saw its initialisation, so it does not see a destruction either.
      d->dialogProc = nullptr;
      DestroyWindow(d);
      return nullptr;
    }
  }
  return d;
}

}  // namespace

void RunLoopUntil(const std::function<bool()>& done) {
  while (!done()) {
    if (DeliverOneQueued()) continue;
    if (RunDueTimersAndActions()) continue;
    int wait = MillisecondsToNextDue();
    if (ToolkitRunning()) {
      ViewProcessEvents(true, wait);
    } else if (wait >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, wait)));
    } else {
      // Without a screen nobody can click: a dialog that waits for the user would wait forever.
      std::fprintf(stderr, "%s: a dialog waits for input, but there is no window system to give it\n",
                   program_invocation_short_name);
      return;
    }
  }
}

int DialogBoxParam(HINSTANCE module, const char* templateName, HWND owner, DLGPROC procedure,
                   LPARAM creationParam) {
  const DialogTemplate* t = FindDialogTemplate(module, templateName);
  if (!t) return -1;
  HWND ownerTop = TopLevelOf(owner);
  HWND d = CreateDialogFromTemplate(module ? module : GetProgramInstance(), *t, ownerTop, procedure);
  if (!d) return -1;

  const bool ownerWasEnabled = ownerTop && ownerTop->enabled;
  // The control that had the focus in the owner gets it back when the dialog ends, so a search
  // started with Enter in a field leaves the caret in that field.
  HWND ownerFocus = GetFocus();
  if (ownerFocus && TopLevelOf(ownerFocus) != ownerTop) ownerFocus = nullptr;
  if (ownerTop) EnableWindow(ownerTop, FALSE);
  d->modalRunning = true;

  HWND first = FirstTabStop(d);
  LRESULT focusDefault = CallProcedure(d, WM_INITDIALOG, WPARAM(first), creationParam);
  if (ValidWindow(d) && !d->ended) {
    if (focusDefault && first && ValidWindow(first)) {
      SetFocus(first);
    } else if (TopLevelOf(GetFocus()) != d) {
      // The procedure kept the focus off its controls: the dialog itself takes the keys, so
      // Enter presses no button unless the template has a default one.
      SetFocus(d);
    }
    AskControlColors(d);
    if (!d->visible) ShowWindow(d, SW_SHOW);
    // Show and paint before anything posted during the initialisation runs, so a progress
    // dialog's start command finds the dialog on screen.
    ViewFlushPaint(d);
    if (!ToolkitRunning()) CallProcedure(d, WM_PAINT, 0, 0);
    if (CaptureWindow() == d) ViewGrabMouse(d, true);
    PushDialogKeys(true);
    if (ValidWindow(d)) RunShowActions(d);
    RunLoopUntil([d] { return !ValidWindow(d) || d->ended; });
    PopDialogKeys();
  }

  // A dialog that went away without EndDialog, or that nobody could end, counts as failed.
  int result = ValidWindow(d) && d->ended ? d->result : -1;
  if (ownerTop && ValidWindow(ownerTop) && ownerWasEnabled) EnableWindow(ownerTop, TRUE);
  if (ValidWindow(d)) {
    d->modalRunning = false;
    ShowWindow(d, SW_HIDE);
    DestroyWindow(d);
  }
  if (ownerTop && ValidWindow(ownerTop)) {
    ViewRaise(ownerTop);
    if (ValidWindow(ownerFocus) && GetFocus() != ownerFocus) SetFocus(ownerFocus);
  }
  return result;
}

BOOL EndDialog(HWND dialog, int result) {
  HWND d = ValidWindow(dialog);
  if (!d || d->kind != WindowKind::Dialog) return FALSE;
  d->ended = true;
  d->result = result;
  return TRUE;
}

LRESULT DefaultDialogHandling(HWND d, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_SYSCOMMAND:
      switch (wParam & SC_COMMANDMASK) {
        case SC_CLOSE:
          CallProcedure(d, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(d, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(d,
                     (d->style & WS_MAXIMIZEBOX) && (d->style & WS_CAPTION) ? SW_SHOWMAXIMIZED : SW_RESTORE);
          break;
        case SC_RESTORE:
          ShowWindow(d, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_CLOSE:
      // An unanswered close becomes Cancel; the procedure decides whether that ends anything.
      PostQueued(d, WM_COMMAND, WPARAM(MAKELPARAM(WORD(IDCANCEL), BN_CLICKED)),
                 LPARAM(GetDlgItem(d, IDCANCEL)));
      return 0;
    default:
      return 0;
  }
}

void AskControlColors(HWND dialog) {
  HWND d = ValidWindow(dialog);
  if (!d || !d->dialogProc) return;
  auto ask = [d](HWND w, int id) {
    CTLCOLORINFO info{w, id, DesktopIsDark() ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0, 0, 0), nullptr};
    d->dialogProc(d, WM_CTLCOLOR, 0, LPARAM(&info));
    if (!ValidWindow(w)) return;
    w->hasColors = true;
    w->textColor = info.textColor;
    w->hasBackground = info.background != nullptr;
    w->background = info.background ? info.background->color : 0;
    ViewColors(w);
  };
  // The dialog itself is asked first, as control 0: its background is the one between controls.
  ask(d, 0);
  std::vector<HWND> children = d->children;
  for (HWND c : children)
    if (ValidWindow(c) && c->kind != WindowKind::Custom) ask(c, c->id);
}

void RunWhenDialogShows(const char* templateName, std::function<void(HWND)> action) {
  if (!templateName || !action) return;
  g_showActions.push_back(ShowAction{templateName, std::move(action)});
}
