// Windows and messages without the toolkit: the window objects and their procedures, the posted
// queue, timers, the message pump, the built-in procedures of the standard controls, show states,
// focus, texts, and the user's input as the views (or the scripted driver) report it. The Qt
// views (platform/qt/) mirror them through views.h; dialogs and their modal loop are in dialogs.cpp.
#include "platform/core/window_model.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <strings.h>
#include <thread>
#include <unordered_set>

namespace {

std::unordered_set<HWND> g_live;
std::vector<HWND> g_graveyard;  // destroyed windows, freed once no procedure is running
int g_callDepth = 0;

std::deque<MSG> g_queue;

struct Timer {
  HWND window;
  UINT id;
  UINT period;
  std::int64_t due;
  bool posted;
};
std::vector<Timer> g_timers;

struct Delayed {
  std::int64_t due;
  std::function<void()> action;
};
std::vector<Delayed> g_delayed;

std::vector<std::unique_ptr<WindowClassEntry>> g_classes;
std::vector<char> g_dialogKeys;  // a stack: innermost loop decides
HWND g_focus = nullptr;
HWND g_capture = nullptr;

// The pump looks at the toolkit and the timers when the poll clock says a poll is due. A small
// thread of ours raises the flag every few milliseconds, so that an empty pump call is one load
// and a Cancel click lands within a few milliseconds whatever the caller does between calls (a
// search pumps after every record it looks at, an import every 25 records, a report after every
// template). The flag is g_pumpPending, which window.h reads inline; a posted message raises it
// too. The thread touches nothing but the flag; all window work stays on the program's thread.
// It sleeps for good when a whole interval passes without a poll, and the next poll wakes it.
class PollClock;
extern PollClock* g_poll;

}  // namespace

std::atomic<bool> g_pumpPending{true};

namespace {

class PollClock {
 public:
  static constexpr auto kInterval = std::chrono::milliseconds(3);

  PollClock() { due_.store(true); }
  bool Due() const { return due_.load(std::memory_order_relaxed); }
  void Raise() { due_.store(true, std::memory_order_relaxed); }
  // Called when the pump polls: lowers the flag and makes sure it will be raised again. Without
  // a clock (the system gave no thread) the flag stays raised, so that every poll pumps.
  void Polled() {
    due_.store(false);
    if (!started_ && !Start()) {
      due_.store(true);
      return;
    }
    if (idle_.load()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.store(false);
      }
      wake_.notify_one();
    }
  }

 private:
  // False when no thread could be had; asked again a second later at the soonest, since a
  // failed start costs more than a poll.
  bool Start() {
    const auto now = std::chrono::steady_clock::now();
    if (failedAt_ && now - *failedAt_ < std::chrono::seconds(1)) return false;
    static const int once = pthread_atfork(nullptr, nullptr, [] { g_poll = new PollClock; });
    (void)once;
    const NewThreadsTakeNoStopSignals quiet;
    std::vector<std::thread> clock;
    if (!TryStartThread(clock, [this] { Tick(); })) {
      failedAt_ = now;
      return false;
    }
    clock.front().detach();
    started_ = true;
    return true;
  }
  void Tick() {
    for (;;) {
      std::this_thread::sleep_for(kInterval);
      if (!due_.exchange(true)) continue;
      // Nobody polled for a whole interval: nobody is pumping. Sleep until a poll comes, unless
      // one came in between (the pump lowers the flag before it looks at idle_).
      std::unique_lock<std::mutex> lock(mutex_);
      idle_.store(true);
      if (!due_.load()) {
        idle_.store(false);
        continue;
      }
      wake_.wait(lock, [this] { return !idle_.load(); });
    }
  }

  std::atomic<bool>& due_ = g_pumpPending;
  std::atomic<bool> idle_{false};
  bool started_ = false;
  std::optional<std::chrono::steady_clock::time_point> failedAt_;
  std::mutex mutex_;
  std::condition_variable wake_;
};

// Never destroyed: the detached thread may still be asleep in it while the program ends. A
// forked child has no thread, so it starts with a clock of its own.
PollClock* g_poll = new PollClock;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void FreeGraveyard() {
  for (HWND w : g_graveyard) delete w;
  g_graveyard.clear();
}

bool IsPushButton(HWND w) {
  if (w->kind != WindowKind::Button) return false;
  DWORD type = w->style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool ChainEnabled(HWND w) {
  for (HWND p = w; p; p = p->topLevel ? nullptr : p->parent)
    if (!p->enabled) return false;
  return true;
}

void NotifyParent(HWND control, WORD notification) {
  if (control->parent)
    PostQueued(control->parent, WM_COMMAND, WPARAM(MAKELPARAM(WORD(control->id), notification)),
               LPARAM(control));
}

// List boxes and combo boxes hand out item texts into 256-byte buffers; longer items are cut there.
constexpr int kItemBuffer = 256;

LRESULT ListBoxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  const int count = int(w->items.size());
  const char* text = reinterpret_cast<const char*>(lParam);
  switch (message) {
    case LB_ADDSTRING:
      w->items.emplace_back(text ? text : "");
      w->selected.push_back(0);
      ViewListInsert(w, count);
      return count;
    case LB_INSERTSTRING: {
      int at = wParam == WPARAM(-1) ? count : int(wParam);
      if (at < 0 || at > count) return LB_ERR;
      w->items.insert(w->items.begin() + at, text ? text : "");
      w->selected.insert(w->selected.begin() + at, 0);
      if (w->caret >= at) ++w->caret;
      ViewListInsert(w, at);
      return at;
    }
    case LB_RESETCONTENT:
      w->items.clear();
      w->selected.clear();
      w->caret = -1;
      ViewListReset(w);
      return 0;
    case LB_GETCURSEL:
      if (w->style & LBS_EXTENDEDSEL) return w->caret >= 0 && w->caret < count ? w->caret : LB_ERR;
      for (int i = 0; i < count; ++i)
        if (w->selected[std::size_t(i)]) return i;
      return LB_ERR;
    case LB_GETTEXT: {
      int at = int(wParam);
      if (at < 0 || at >= count) return LB_ERR;
      return CopyCut(w->items[std::size_t(at)], reinterpret_cast<char*>(lParam), kItemBuffer);
    }
    case LB_GETCOUNT:
      return count;
    case LB_GETSELCOUNT:
      return std::count(w->selected.begin(), w->selected.end(), 1);
    case LB_GETSELITEMS: {
      int* out = reinterpret_cast<int*>(lParam);
      int most = int(wParam), n = 0;
      for (int i = 0; i < count && n < most && out; ++i)
        if (w->selected[std::size_t(i)]) out[n++] = i;
      return n;
    }
    case LB_GETCARETINDEX:
      // A list the user has not touched has its caret on the first item, as a fresh list shows it.
      if (count == 0) return LB_ERR;
      return w->caret >= 0 && w->caret < count ? w->caret : 0;
    default:
      return 0;
  }
}

LRESULT ComboBoxProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  const int count = int(w->items.size());
  switch (message) {
    case CB_ADDSTRING: {
      const char* text = reinterpret_cast<const char*>(lParam);
      w->items.emplace_back(text ? text : "");
      ViewListInsert(w, count);
      return count;
    }
    case CB_RESETCONTENT:
      w->items.clear();
      w->text.clear();
      w->current = -1;
      ViewListReset(w);
      ViewText(w);
      return 0;
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return w->current >= 0 && w->current < count ? w->current : LB_ERR;
    case CB_GETLBTEXT: {
      int at = int(wParam);
      if (at < 0 || at >= count) return LB_ERR;
      return CopyCut(w->items[std::size_t(at)], reinterpret_cast<char*>(lParam), kItemBuffer);
    }
    default:
      return 0;
  }
}

LRESULT ButtonProc(HWND w, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case BM_GETCHECK:
      return w->check;
    case BM_SETCHECK:
      w->check = UINT(wParam);
      ViewCheck(w);
      return 0;
    case BM_CLICK:
      if (!ViewClickButton(w)) OnUserButtonClicked(w);
      return 0;
    default:
      return 0;
  }
}

HWND FocusWithin(HWND top) {
  HWND f = GetFocus();
  if (f && TopLevelOf(f) == top) return f;
  return nullptr;
}

void MoveTabFocus(HWND dialog, HWND from, bool forward) {
  std::vector<HWND> stops;
  for (HWND c : dialog->children)
    if (TakesTabFocus(c)) stops.push_back(c);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), from);
  std::size_t next = 0;
  if (it == stops.end()) {
    next = forward ? 0 : stops.size() - 1;
  } else {
    std::size_t at = std::size_t(it - stops.begin());
    next = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
  }
  SetFocus(stops[next]);
}

HWND DefaultButtonOf(HWND dialog) {
  for (HWND c : dialog->children)
    if (c->kind == WindowKind::Button && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c;
  return nullptr;
}

// The focused push button is drawn as the default while it has the focus, since Enter presses
// it; with the focus anywhere else the template's default button is, since Enter presses that.
void UpdateDefaultLook(HWND focus) {
  HWND top = TopLevelOf(focus);
  if (!top || top->kind != WindowKind::Dialog) return;
  const bool onButton = focus != top && IsPushButton(focus);
  for (HWND c : top->children) {
    if (!IsPushButton(c)) continue;
    bool look = onButton ? c == focus : (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    if (c->defaultLook == look) continue;
    c->defaultLook = look;
    ViewDefaultLook(c);
  }
}

// A control a label's letter moves to: one that could take the focus, tab stop or not, but
// never a window of the program's own class.
bool TakesMnemonicFocus(HWND w) {
  return CouldTakeFocus(w) && w->kind != WindowKind::Custom;
}

// The letter a text marks with "&" ("&&" is a plain "&"), or 0.
char MnemonicOf(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

// The caret of a list box after a movement key: one line, a page (the lines the box shows), or
// the first or last item. The caret item becomes the one selected item, as a click makes it.
int ListCaretAfter(HWND list, WPARAM virtualKey) {
  const int count = int(list->items.size());
  const HWND dialog = ValidWindow(list->parent);
  const int lineHeight = std::max(1, dialog ? dialog->baseY : 13);
  const int page = std::max(1, list->height / lineHeight - 1);
  const int caret = list->caret;
  if (caret < 0) return virtualKey == VK_END ? count - 1 : 0;  // the first key picks an end
  switch (virtualKey) {
    case VK_UP:
      return std::max(0, caret - 1);
    case VK_DOWN:
      return std::min(count - 1, caret + 1);
    case VK_PRIOR:
      return std::max(0, caret - page);
    case VK_NEXT:
      return std::min(count - 1, caret + page);
    case VK_HOME:
      return 0;
    default:
      return count - 1;  // VK_END
  }
}

void MoveListCaret(HWND list, WPARAM virtualKey) {
  int count = int(list->items.size());
  if (count == 0) return;
  int caret = ListCaretAfter(list, virtualKey);
  std::vector<char> selected(std::size_t(count), 0);
  selected[std::size_t(caret)] = 1;
  OnUserListSelection(list, selected, caret);
  ViewList(list);
}

}  // namespace

// ---- The window registry -----------------------------------------------------------------------

bool CouldTakeFocus(HWND w) {
  if (!w->visible || !w->enabled || w->kind == WindowKind::Static) return false;
  // A group box is a frame round other controls, whatever its style says.
  return !(w->kind == WindowKind::Button && (w->style & BS_TYPEMASK) == BS_GROUPBOX);
}

bool TakesTabFocus(HWND w) {
  return (w->style & WS_TABSTOP) && CouldTakeFocus(w);
}

HWND ValidWindow(HWND window) {
  return window && g_live.count(window) ? window : nullptr;
}

HWND TopLevelOf(HWND window) {
  HWND w = ValidWindow(window);
  while (w && !w->topLevel && w->parent) w = w->parent;
  return w;
}

HWND NewWindow(WindowKind kind) {
  HWND w = new PlatformWindow;
  w->kind = kind;
  g_live.insert(w);
  return w;
}

WindowClassEntry* FindWindowClass(const char* name) {
  if (!name) return nullptr;
  for (auto& c : g_classes)
    if (strcasecmp(c->name.c_str(), name) == 0) return c.get();
  return nullptr;
}

BOOL IsWindow(HWND window) {
  return ValidWindow(window) ? TRUE : FALSE;
}

// ---- Messages ----------------------------------------------------------------------------------

LRESULT CallProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!ValidWindow(w)) return 0;
  ++g_callDepth;
  LRESULT result = 0;
  switch (w->kind) {
    case WindowKind::Dialog: {
      BOOL handled = w->dialogProc ? w->dialogProc(w, message, wParam, lParam) : FALSE;
      result = handled ? LRESULT(handled) : DefaultDialogHandling(w, message, wParam, lParam);
      break;
    }
    case WindowKind::Custom:
      result = w->windowProc ? w->windowProc(w, message, wParam, lParam)
                             : DefWindowProc(w, message, wParam, lParam);
      break;
    case WindowKind::ListBox:
      result = ListBoxProc(w, message, wParam, lParam);
      break;
    case WindowKind::ComboBox:
      result = ComboBoxProc(w, message, wParam, lParam);
      break;
    case WindowKind::Button:
      result = ButtonProc(w, message, wParam, lParam);
      break;
    case WindowKind::Static:
    case WindowKind::Edit:
      break;
  }
  if (--g_callDepth == 0 && !g_graveyard.empty()) FreeGraveyard();
  return result;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallProcedure(window, message, wParam, lParam);
}

BOOL PostQueued(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!ValidWindow(window)) return FALSE;
  g_queue.push_back(MSG{window, message, wParam, lParam});
  g_poll->Raise();  // the inline check of the next pump call lets it through
  return TRUE;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostQueued(window, message, wParam, lParam);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallProcedure(GetDlgItem(dialog, id), message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    default:
      return 0;
  }
}

bool DeliverOneQueued() {
  if (g_queue.empty()) return false;
  MSG m = g_queue.front();
  g_queue.pop_front();
  if (m.message == WM_TIMER) {
    for (Timer& t : g_timers)
      if (t.window == m.hwnd && t.id == UINT(m.wParam)) t.posted = false;
  }
  DispatchMessage(&m);
  return true;
}

int MillisecondsToNextDue() {
  std::int64_t next = -1;
  for (const Timer& t : g_timers)
    if (!t.posted && (next < 0 || t.due < next)) next = t.due;
  for (const Delayed& d : g_delayed)
    if (next < 0 || d.due < next) next = d.due;
  if (next < 0) return -1;
  return int(std::max<std::int64_t>(0, next - NowMs()));
}

bool RunDueTimersAndActions() {
  bool any = false;
  std::int64_t now = NowMs();
  for (Timer& t : g_timers) {
    if (t.posted || t.due > now) continue;
    t.posted = true;
    t.due = now + t.period;
    PostQueued(t.window, WM_TIMER, t.id, 0);
    any = true;
  }
  for (std::size_t i = 0; i < g_delayed.size();) {
    if (g_delayed[i].due > now) {
      ++i;
      continue;
    }
    auto action = std::move(g_delayed[i].action);
    g_delayed.erase(g_delayed.begin() + std::ptrdiff_t(i));
    action();
    any = true;
    now = NowMs();
  }
  return any;
}

void PushDialogKeys(bool on) {
  g_dialogKeys.push_back(on ? 1 : 0);
}
void PopDialogKeys() {
  if (!g_dialogKeys.empty()) g_dialogKeys.pop_back();
}
bool DialogKeysEnabled() {
  return !g_dialogKeys.empty() && g_dialogKeys.back();
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  if (g_queue.empty()) {
    if (!g_poll->Due()) return FALSE;
    g_poll->Polled();
    // What the toolkit delivers here is input for our windows; it is turned into posted
    // messages. Dialog keys stay off: a running work loop takes no Tab, Enter or Escape.
    PushDialogKeys(false);
    ViewProcessEvents(false, 0);
    RunDueTimersAndActions();
    PopDialogKeys();
    if (g_queue.empty()) return FALSE;
  }
  HWND filter = ValidWindow(window);
  for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
    if (filter && it->hwnd != filter && TopLevelOf(it->hwnd) != filter) continue;
    if ((first || last) && (it->message < first || it->message > last)) continue;
    if (msg) *msg = *it;
    if (remove & PM_REMOVE) {
      if (it->message == WM_TIMER)
        for (Timer& t : g_timers)
          if (t.window == it->hwnd && t.id == UINT(it->wParam)) t.posted = false;
      g_queue.erase(it);
    }
    return TRUE;
  }
  return FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  return CallProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PumpWaitingMessages() {
  // With nothing queued and no poll due it must return at once.
  if (g_queue.empty() && !g_poll->Due()) return;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// ---- Classes and windows -----------------------------------------------------------------------

HCURSOR LoadCursor(HINSTANCE, HCURSOR which) {
  return which;
}

BOOL RegisterClass(const WNDCLASS* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpszClassName[0]) return FALSE;
  if (FindWindowClass(windowClass->lpszClassName)) return FALSE;
  for (const char* standard : {kStaticClass, kEditClass, kButtonClass, kListBoxClass, kComboBoxClass})
    if (strcasecmp(standard, windowClass->lpszClassName) == 0) return FALSE;
  auto entry = std::make_unique<WindowClassEntry>();
  entry->wc = *windowClass;
  entry->name = windowClass->lpszClassName;
  entry->wc.lpszClassName = entry->name.c_str();
  entry->wc.lpszMenuName = nullptr;
  entry->icon = windowClass->hIcon;
  g_classes.push_back(std::move(entry));
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* out) {
  WindowClassEntry* c = FindWindowClass(className);
  if (!c) return FALSE;
  if (out) {
    *out = c->wc;
    out->hIcon = c->icon;
  }
  return TRUE;
}

HWND CreateWindow(const char* className, const char* text, DWORD style, int x, int y, int width, int height,
                  HWND parent, int id, HINSTANCE module, LPARAM creationParam) {
  if (!className) return nullptr;
  WindowKind kind;
  WindowClassEntry* cls = nullptr;
  if (strcasecmp(className, kStaticClass) == 0)
    kind = WindowKind::Static;
  else if (strcasecmp(className, kEditClass) == 0)
    kind = WindowKind::Edit;
  else if (strcasecmp(className, kButtonClass) == 0)
    kind = WindowKind::Button;
  else if (strcasecmp(className, kListBoxClass) == 0)
    kind = WindowKind::ListBox;
  else if (strcasecmp(className, kComboBoxClass) == 0)
    kind = WindowKind::ComboBox;
  else if ((cls = FindWindowClass(className)))
    kind = WindowKind::Custom;
  else
    return nullptr;

  parent = ValidWindow(parent);
  bool child = (style & WS_CHILD) && parent;
  if ((style & WS_CHILD) && !parent) return nullptr;  // a child needs somewhere to live

  HWND w = NewWindow(kind);
  w->style = style;
  w->id = id;
  w->parent = child ? parent : TopLevelOf(parent);
  w->topLevel = !child;
  w->windowClass = cls;
  w->windowProc = cls ? cls->wc.lpfnWndProc : nullptr;
  w->module = module;
  w->text = text ? text : "";
  w->x = x;
  w->y = y;
  w->width = std::max(0, width);
  w->height = std::max(0, height);
  // A border (drawn by the platform) takes one pixel on each side from the client area.
  int border = (child && (style & WS_BORDER) && kind == WindowKind::Custom) ? 1 : 0;
  w->clientWidth = std::max(0, w->width - 2 * border);
  w->clientHeight = std::max(0, w->height - 2 * border);
  w->enabled = !(style & WS_DISABLED);
  w->visible = (style & WS_VISIBLE) != 0;
  w->defaultLook = kind == WindowKind::Button && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  if (child) parent->children.push_back(w);

  if (ToolkitRunning()) {
    if (child)
      ViewCreateControl(w);
    else
      ViewCreateTopLevel(w, w->parent);
  }
  if (kind == WindowKind::Custom) {
    if (CallProcedure(w, WM_CREATE, 0, creationParam) == -1) {
      DestroyWindow(w);
      return nullptr;
    }
  }
  if (!child && w->visible) ViewShow(w);
  return w;
}

BOOL DestroyWindow(HWND window) {
  HWND w = ValidWindow(window);
  if (!w) return FALSE;
  if (g_capture == w) ReleaseCapture();
  CallProcedure(w, WM_DESTROY, 0, 0);
  if (!ValidWindow(w)) return TRUE;  // the procedure destroyed it itself
  std::vector<HWND> children = w->children;
  for (HWND c : children) DestroyWindow(c);
  if (!w->topLevel && ValidWindow(w->parent)) {
    auto& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  }
  g_timers.erase(
      std::remove_if(g_timers.begin(), g_timers.end(), [w](const Timer& t) { return t.window == w; }),
      g_timers.end());
  // Its queued messages go unread; a file drop among them carries the paths nobody will finish now.
  for (const MSG& m : g_queue)
    if (m.hwnd == w && m.message == WM_DROPFILES) DragFinish(reinterpret_cast<HDROP>(m.wParam));
  g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(), [w](const MSG& m) { return m.hwnd == w; }),
                g_queue.end());
  if (g_focus == w) g_focus = nullptr;
  ViewDestroy(w);
  if (w->menu) FreeMenuTree(w->menu);
  w->menu = nullptr;
  g_live.erase(w);
  // Windows owned by this one go with it.
  std::vector<HWND> owned;
  for (HWND o : g_live)
    if (o->topLevel && o->parent == w) owned.push_back(o);
  for (HWND o : owned) DestroyWindow(o);
  g_graveyard.push_back(w);
  if (g_callDepth == 0) FreeGraveyard();
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  HWND d = ValidWindow(dialog);
  if (!d) return nullptr;
  for (HWND c : d->children)
    if (c->id == id) return c;
  return nullptr;
}

HWND GetParent(HWND window) {
  HWND w = ValidWindow(window);
  return w ? ValidWindow(w->parent) : nullptr;
}

HWND GetWindow(HWND window, UINT relation) {
  HWND w = ValidWindow(window);
  if (!w || relation != GW_OWNER || !w->topLevel) return nullptr;
  return ValidWindow(w->parent);
}

void SetClassIcon(HWND window, HICON icon) {
  HWND w = TopLevelOf(window);
  if (!w) return;
  if (w->windowClass) w->windowClass->icon = icon;
  w->icon = icon;
  ViewIcon(w);
}

// ---- Show states, enabling, focus ------------------------------------------------------------

BOOL ShowWindow(HWND window, int showState) {
  HWND w = ValidWindow(window);
  if (!w) return FALSE;
  BOOL wasVisible = w->visible ? TRUE : FALSE;
  switch (showState) {
    case SW_HIDE:
      w->visible = false;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      w->visible = true;
      w->iconic = false;
      w->maximized = false;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      w->visible = true;
      w->iconic = true;
      break;
    case SW_SHOWMAXIMIZED:
      w->visible = true;
      w->iconic = false;
      w->maximized = true;
      break;
    default:
      w->visible = true;
      break;
  }
  ViewShow(w);
  return wasVisible;
}

BOOL GetWindowPlace(HWND window, POINT* place) {
  HWND w = ValidWindow(window);
  if (!w || !w->topLevel || !place) return FALSE;
  if (g_views && g_views->placeOf(w, place)) return TRUE;
  *place = POINT{w->x, w->y};
  return TRUE;
}

BOOL SetWindowPlace(HWND window, int x, int y) {
  HWND w = ValidWindow(window);
  if (!w || !w->topLevel) return FALSE;
  w->x = x;
  w->y = y;
  ViewPlace(w);
  return TRUE;
}

BOOL IsWindowVisible(HWND window) {
  for (HWND w = ValidWindow(window); w; w = w->topLevel ? nullptr : w->parent)
    if (!w->visible) return FALSE;
  return ValidWindow(window) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
  HWND w = ValidWindow(window);
  return w && w->iconic ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  HWND w = ValidWindow(window);
  if (!w) return FALSE;
  BOOL wasDisabled = w->enabled ? FALSE : TRUE;
  w->enabled = enable != FALSE;
  ViewEnable(w);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  HWND w = ValidWindow(window);
  return w && w->enabled ? TRUE : FALSE;
}

HWND SetFocus(HWND window) {
  HWND previous = GetFocus();
  HWND w = ValidWindow(window);
  g_focus = w;
  if (w) {
    ViewFocus(w);
    UpdateDefaultLook(w);
  }
  return previous;
}

HWND GetFocus() {
  return ValidWindow(g_focus);
}

void NoteViewFocus(HWND window) {
  if (!ValidWindow(window) || g_focus == window) return;
  g_focus = window;
  UpdateDefaultLook(window);
}

void ForgetIcon(HICON icon) {
  for (HWND w : g_live)
    if (w->icon == icon) w->icon = nullptr;
  for (auto& c : g_classes)
    if (c->icon == icon) c->icon = nullptr;
}

// ---- Texts -----------------------------------------------------------------------------------

BOOL SetWindowText(HWND window, const char* text) {
  HWND w = ValidWindow(window);
  if (!w) return FALSE;
  w->text = text ? text : "";
  ViewText(w);
  return TRUE;
}

int GetWindowText(HWND window, char* buffer, int size) {
  HWND w = ValidWindow(window);
  return CopyCut(w ? std::string_view(w->text) : std::string_view(), buffer, size);
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
  return SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND b = GetDlgItem(dialog, id);
  if (!b) return FALSE;
  SendMessage(b, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND b = GetDlgItem(dialog, id);
  return b ? UINT(SendMessage(b, BM_GETCHECK, 0, 0)) : 0;
}

// ---- Timers and capture -----------------------------------------------------------------------

UINT SetTimer(HWND window, UINT id, UINT milliseconds) {
  HWND w = ValidWindow(window);
  if (!w) return 0;
  KillTimer(w, id);
  g_timers.push_back(Timer{w, id, std::max(1u, milliseconds), NowMs() + std::max(1u, milliseconds), false});
  return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT id) {
  std::size_t before = g_timers.size();
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                [&](const Timer& t) { return t.window == window && t.id == id; }),
                 g_timers.end());
  g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(),
                               [&](const MSG& m) {
                                 return m.hwnd == window && m.message == WM_TIMER && UINT(m.wParam) == id;
                               }),
                g_queue.end());
  return g_timers.size() != before ? TRUE : FALSE;
}

HWND SetCapture(HWND window) {
  HWND previous = ValidWindow(g_capture);
  if (previous) ViewGrabMouse(previous, false);
  g_capture = ValidWindow(window);
  if (g_capture) ViewGrabMouse(g_capture, true);
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous = ValidWindow(g_capture);
  g_capture = nullptr;
  if (previous) ViewGrabMouse(previous, false);
  return TRUE;
}

HWND CaptureWindow() {
  return ValidWindow(g_capture);
}

// ---- The user's input ----------------------------------------------------------------------------

void OnUserButtonClicked(HWND button) {
  HWND b = ValidWindow(button);
  if (!b || b->kind != WindowKind::Button || !ChainEnabled(b)) return;
  DWORD type = b->style & BS_TYPEMASK;
  if (type == BS_GROUPBOX) return;
  if (type == BS_AUTOCHECKBOX) {
    b->check = b->check ? 0 : 1;
    ViewCheck(b);
  }
  NotifyParent(b, BN_CLICKED);
}

void OnUserEditChanged(HWND edit, const std::string& text) {
  HWND e = ValidWindow(edit);
  if (!e || e->text == text) return;
  e->text = text;
  if (e->kind == WindowKind::Edit) {
    NotifyParent(e, EN_CHANGE);
  } else if (e->kind == WindowKind::ComboBox) {
    e->current = -1;  // typed, not picked
    NotifyParent(e, CBN_EDITCHANGE);
  }
}

void OnUserComboPick(HWND combo, int index) {
  HWND c = ValidWindow(combo);
  if (!c || c->kind != WindowKind::ComboBox || index < 0 || index >= int(c->items.size())) return;
  const std::string& text = c->items[std::size_t(index)];
  const bool textChanged = c->text != text;
  c->current = index;
  c->text = text;
  NotifyParent(c, CBN_SELCHANGE);
  if (textChanged) NotifyParent(c, CBN_EDITCHANGE);
}

bool OnUserMnemonic(HWND window, char letter) {
  HWND top = TopLevelOf(window);
  if (!top || top->kind != WindowKind::Dialog || !top->enabled || !letter) return false;
  const std::vector<HWND>& controls = top->children;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    HWND c = controls[i];
    if (!c->visible || (c->kind != WindowKind::Static && c->kind != WindowKind::Button)) continue;
    const bool noMnemonic = (c->style & SS_NOPREFIX) || (c->style & SS_TYPEMASK) == SS_BLACKRECT;
    if (c->kind == WindowKind::Static && noMnemonic) continue;
    if (AsciiLower(MnemonicOf(c->text)) != AsciiLower(letter)) continue;
    const DWORD type = c->style & BS_TYPEMASK;
    if (c->kind == WindowKind::Button && type != BS_GROUPBOX) {
      if (!ChainEnabled(c)) return true;
      SetFocus(c);
      if (!ViewClickButton(c)) OnUserButtonClicked(c);  // a button's own letter presses it
      return true;
    }
    // A label's letter moves the focus to the control after it, as the user reads the dialog.
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      if (TakesMnemonicFocus(controls[j])) {
        SetFocus(controls[j]);
        return true;
      }
    }
    return true;
  }
  return false;
}

void OnUserDrop(HWND window, std::vector<std::string> paths) {
  HWND w = ValidWindow(window);
  if (!w || !w->acceptsFiles || !ChainEnabled(w) || paths.empty()) return;
  PostQueued(w, WM_DROPFILES, WPARAM(new PlatformDrop{std::move(paths)}), 0);
}

void DragAcceptFiles(HWND window, BOOL accept) {
  HWND w = ValidWindow(window);
  if (!w) return;
  w->acceptsFiles = accept != FALSE;
  ViewAcceptDrops(w);
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
  if (!drop) return 0;
  if (index == 0xFFFFFFFFu) return UINT(drop->paths.size());
  if (index >= drop->paths.size()) return 0;
  const int copied = CopyCut(drop->paths[index], buffer, int(std::min<UINT>(size, 0x7FFFFFFF)));
  return buffer && size ? UINT(copied) : UINT(drop->paths[index].size());
}

void DragFinish(HDROP drop) {
  delete drop;
}

void OnUserListSelection(HWND list, const std::vector<char>& selected, int caret) {
  HWND l = ValidWindow(list);
  if (!l || selected.size() != l->items.size()) return;
  bool changed = selected != l->selected || caret != l->caret;
  l->selected = selected;
  l->caret = caret;
  if (changed && (l->style & LBS_NOTIFY)) NotifyParent(l, LBN_SELCHANGE);
}

void OnUserListDoubleClick(HWND list) {
  HWND l = ValidWindow(list);
  if (l && (l->style & LBS_NOTIFY)) NotifyParent(l, LBN_DBLCLK);
}

bool OnUserKey(HWND window, WPARAM virtualKey, bool shift) {
  HWND w = ValidWindow(window);
  if (!w) return false;
  HWND top = TopLevelOf(w);
  if (!top || !top->enabled) return true;  // a disabled window takes no keys at all
  if (top->kind != WindowKind::Dialog) {
    PostQueued(w, WM_KEYDOWN, virtualKey, 0);
    return false;
  }
  const bool dialogKey = virtualKey == VK_TAB || virtualKey == VK_RETURN || virtualKey == VK_ESCAPE;
  if (dialogKey && !DialogKeysEnabled()) return true;  // a running work loop: nothing happens
  switch (virtualKey) {
    case VK_TAB:
      MoveTabFocus(top, w == top ? nullptr : w, !shift);
      return true;
    case VK_RETURN: {
      // Return on a list box is its double click (the keyboard's way to open an item); then,
      // as from any control, the default button (Enter confirms a pick from a list).
      if (w->kind == WindowKind::ListBox) OnUserListDoubleClick(w);
      if (!ValidWindow(w) || !ValidWindow(top)) return true;
      HWND target = IsPushButton(w) ? w : DefaultButtonOf(top);
      if (target && !ChainEnabled(target)) return true;
      int id = target ? target->id : IDOK;
      PostQueued(top, WM_COMMAND, WPARAM(MAKELPARAM(WORD(id), BN_CLICKED)), LPARAM(target));
      return true;
    }
    case VK_ESCAPE:
      PostQueued(top, WM_COMMAND, WPARAM(MAKELPARAM(WORD(IDCANCEL), BN_CLICKED)),
                 LPARAM(GetDlgItem(top, IDCANCEL)));
      return true;
    case VK_DOWN:
    case VK_UP:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      if (w->kind != WindowKind::ListBox) return false;
      MoveListCaret(w, virtualKey);
      return true;
    default:
      return false;
  }
}

void OnUserClose(HWND window) {
  HWND w = ValidWindow(window);
  if (!w || !w->enabled) return;
  PostQueued(w, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void OnUserStateChange(HWND window, bool minimized, bool maximized) {
  HWND w = ValidWindow(window);
  if (!w || (w->iconic == minimized && w->maximized == maximized)) return;
  w->iconic = minimized;
  w->maximized = maximized;
  PostQueued(w, WM_SYSCOMMAND, minimized ? SC_MINIMIZE : maximized ? SC_MAXIMIZE : SC_RESTORE, 0);
}

void OnSystemColorsChanged() {
  RefreshSysColorBrushes();
  std::vector<HWND> windows(g_live.begin(), g_live.end());
  for (HWND w : windows)
    if (ValidWindow(w) && w->topLevel) CallProcedure(w, WM_SYSCOLORCHANGE, 0, 0);
  for (HWND w : windows) {
    if (!ValidWindow(w)) continue;
    if (w->topLevel && w->kind == WindowKind::Dialog) AskControlColors(w);
    if (ValidWindow(w)) InvalidateRect(w, nullptr, TRUE);
  }
}

void OnUserMousePress(HWND window, bool right) {
  HWND target = CaptureWindow();
  if (!target) target = ValidWindow(window);
  if (!target) return;
  PostQueued(target, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, 0, 0);
}

// ---- Scripted input (the same paths the views report through) ------------------------------------

void RunAfter(int milliseconds, std::function<void()> action) {
  if (!action) return;
  g_delayed.push_back(Delayed{NowMs() + std::max(0, milliseconds), std::move(action)});
  g_poll->Raise();  // the next pump call looks at once
}

void ClickControl(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return;
  if (CaptureWindow()) {
    OnUserMousePress(c, false);
    return;
  }
  if (!IsWindowVisible(c) || !ChainEnabled(c)) return;
  if (c->kind == WindowKind::Button) {
    if (!ViewClickButton(c)) OnUserButtonClicked(c);
  } else if (c->kind == WindowKind::Custom || c->kind == WindowKind::Static) {
    OnUserMousePress(c, false);
  } else {
    SetFocus(c);
  }
}

void TypeText(HWND dialog, int id, const char* text) {
  HWND c = GetDlgItem(dialog, id);
  if (!c || !text || !IsWindowVisible(c) || !ChainEnabled(c)) return;
  if (c->kind != WindowKind::Edit && c->kind != WindowKind::ComboBox) return;
  SetFocus(c);
  OnUserEditChanged(c, c->text + text);
  ViewText(c);
}

void PressKey(HWND window, WPARAM virtualKey) {
  HWND target = ValidWindow(window);
  if (target && target->topLevel) {
    HWND inside = FocusWithin(target);
    if (inside) target = inside;
  }
  if (!target) target = GetFocus();
  if (!target) return;
  OnUserKey(target, virtualKey, false);
}

void PressAltKey(HWND window, char letter) {
  HWND target = ValidWindow(window);
  if (!target) target = GetFocus();
  if (target) OnUserMnemonic(target, letter);
}

void PickComboItem(HWND dialog, int id, int index) {
  HWND c = GetDlgItem(dialog, id);
  if (!c || c->kind != WindowKind::ComboBox || !IsWindowVisible(c) || !ChainEnabled(c)) return;
  SetFocus(c);
  OnUserComboPick(c, index);
  ViewText(c);
}

void DropFiles(HWND window, const std::vector<std::string>& paths) {
  OnUserDrop(TopLevelOf(window), paths);
}

void SelectListItems(HWND dialog, int id, const std::vector<int>& indices) {
  HWND l = GetDlgItem(dialog, id);
  if (!l || l->kind != WindowKind::ListBox || !IsWindowVisible(l) || !ChainEnabled(l)) return;
  SetFocus(l);
  const int count = int(l->items.size());
  bool first = true;
  for (int index : indices) {
    if (index < 0 || index >= count) continue;
    std::vector<char> selected = l->selected;
    if (first || !(l->style & LBS_EXTENDEDSEL)) {
      std::fill(selected.begin(), selected.end(), 0);  // a plain click
      selected[std::size_t(index)] = 1;
    } else {
      selected[std::size_t(index)] = selected[std::size_t(index)] ? 0 : 1;  // a Ctrl click
    }
    first = false;
    OnUserListSelection(l, selected, index);
  }
  ViewList(l);
}
