/*
 * Supplies the window tests with dialogs, a menu, an icon and a painted control class, and keeps a
 * log of the messages they receive. RegisterTestResources has to run before a dialog is opened by
 * name, since it hands over the templates and registers the class that the probe dialog's bar
 * uses. From then on TestDialogProc logs each message in g_seen and passes it to g_handler, where
 * a test puts its own behaviour. SeenCommands and CountSeen read that log afterwards. Log and
 * handler are globals that nothing here resets, so a fixture clears them before each test.
 */
#include "tests/window/test_template.h"

#include "platform/library.h"

std::vector<Seen> g_seen;
RECT g_lastBarPaint{};
// May be empty, in which case each message is logged and answered FALSE. A lambda that captures a
// test's locals by reference must not stay here after that test.
std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> g_handler;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The order matters: the Inner and Owned dialogs take their only control as kControls + 3, the OK
// button, so an entry added or removed above it gives them another control.
const ControlTemplate kControls[] = {
    {kStaticClass, "&Name:", kLabelId, 4, 4, 40, 8, kChild | SS_LEFT},
    {kStaticClass, "R&D", kLiteralId, 50, 4, 40, 8, kChild | SS_LEFT | SS_NOPREFIX},
    {kEditClass, nullptr, kEditId, 4, 14, 80, 12, kChild | WS_BORDER | WS_TABSTOP},
    {kButtonClass, "OK", IDOK, 100, 14, 40, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {kButtonClass, "Stop", kStopId, 100, 32, 40, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {kButtonClass, "Match", kCheckId, 4, 30, 60, 12, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
    {kButtonClass, "Group", kGroupId, 2, 46, 146, 60, kChild | BS_GROUPBOX},
    {kStaticClass, nullptr, kRectId, 4, 108, 140, 1, kChild | SS_BLACKRECT},
    {kListBoxClass, nullptr, kListId, 6, 56, 90, 46,
     kChild | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_SORT | WS_BORDER},
    {kComboBoxClass, nullptr, kComboId, 100, 56, 44, 60, kChild | CBS_DROPDOWN | WS_TABSTOP},
    {"TestBar", nullptr, kBarId, 6, 112, 100, 12, kChild | WS_BORDER},
    // A label whose rectangle reaches across the group's bottom line below its text.
    {kStaticClass, "Across", kAcrossId, 104, 94, 40, 16, kChild | SS_LEFT},
};

// A group box and a label that carry the tab-stop style, before the controls that take the keys.
const ControlTemplate kFramedControls[] = {
    {kButtonClass, "Frame", kGroupId, 2, 2, 100, 60, kChild | BS_GROUPBOX | WS_TABSTOP},
    {kStaticClass, "&Name:", kLabelId, 4, 10, 40, 8, kChild | SS_LEFT | WS_TABSTOP},
    {kEditClass, nullptr, kEditId, 4, 20, 80, 12, kChild | WS_BORDER | WS_TABSTOP},
    {kButtonClass, "OK", IDOK, 4, 40, 40, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
};

const MenuItemTemplate kMenuItems[] = {
    {MF_POPUP, "&File", 0},     {MF_STRING, "&Open...\tCtrl+O", 201},
    {MF_SEPARATOR, nullptr, 0}, {MF_STRING, "E&xit", 202},
    {MF_END, nullptr, 0},
};

const char* const kProbeIcon[] = {
    "4 4 2 1", ". c #000000", "# c #FFFFFF", "#..#", ".##.", ".##.", "#..#",
};
const IconTemplate kIcons[] = {{"probe", kProbeIcon, PLATFORM_COUNT_OF(kProbeIcon)}};

const DialogTemplate kDialogs[] = {
    {"Probe", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 20, 20, 150, 130, "Probe", "Helv", 8, "ProbeMenu",
     kControls, PLATFORM_COUNT_OF(kControls)},
    // A pop-up without title bar holding only the default button, for nesting.
    {"Inner", WS_POPUP | WS_DLGFRAME | WS_VISIBLE, 10, 10, 60, 30, "Inner", nullptr, 0, nullptr,
     kControls + 3, 1},
    // A modal dialog as the program's own are made, without a caption text.
    {"Owned", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 60, 30, "", nullptr, 0, nullptr,
     kControls + 3, 1},
};

// A template naming a class nobody registered.
const ControlTemplate kBrokenControls[] = {{"NoSuchClass", nullptr, 1, 0, 0, 10, 10, kChild}};
// Its control's class is not registered, so opening it returns -1 before the dialog procedure sees
// a message.
const DialogTemplate kBrokenDialog = {"Broken", WS_POPUP,        0, 0, 40, 40, "Broken", nullptr, 0,
                                      nullptr,  kBrokenControls, 1};

const MenuTemplate kMenus[] = {{"ProbeMenu", kMenuItems, PLATFORM_COUNT_OF(kMenuItems)}};

const DialogTemplate kFramedDialog = {"Framed", WS_POPUP | WS_CAPTION, 0, 0, 110, 70, "Framed", nullptr, 0,
                                      nullptr,  kFramedControls, PLATFORM_COUNT_OF(kFramedControls)};

// The templates are copied one by one, so a dialog added to kDialogs cannot be opened until it is
// listed here too.
const DialogTemplate g_dialogs[] = {kDialogs[0], kDialogs[1], kDialogs[2], kBrokenDialog, kFramedDialog};
// The dialog count follows its array, but the menu and icon counts are written by hand and must
// grow with theirs.
const ModuleResources kResources = {g_dialogs, PLATFORM_COUNT_OF(g_dialogs), kMenus, 1, kIcons, 1};

// One brush for the whole class, made in WM_CREATE and deleted in WM_DESTROY, so only one bar may
// exist at a time.
HBRUSH g_fill = nullptr;

// Paints the left half red with "50 %" in the middle, as the progress bar does.
LRESULT TestBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      g_fill = CreateSolidBrush(RGB(255, 0, 0));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      g_lastBarPaint = ps.rcPaint;
      RECT client;
      GetClientRect(window, &client);
      // Integer division rounds down: a client 101 wide gets 50 red columns.
      RECT half = {0, 0, client.right / 2, client.bottom};
      FillRect(dc, &half, g_fill);
      SetBkMode(dc, TRANSPARENT);
      DrawText(dc, "50 %", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_DESTROY:
      DeleteObject(g_fill);
      g_fill = nullptr;
      // Tagged with the bar's id to tell it from the dialog's own WM_DESTROY;
      // CountSeen(WM_DESTROY) counts both.
      g_seen.push_back(Seen{WM_DESTROY, WPARAM(kBarId)});
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

BOOL TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before the handler runs, so messages the handler itself sets off come later in the log.
  g_seen.push_back(Seen{message, wParam});
  return g_handler ? g_handler(dialog, message, wParam, lParam) : FALSE;
}

void RegisterTestResources() {
  RegisterModuleResources(GetProgramInstance(), &kResources);
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = TestBarProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetStockBrush(WHITE_BRUSH);
  wc.lpszClassName = "TestBar";
  RegisterClass(&wc);
}

std::vector<WPARAM> SeenCommands() {
  std::vector<WPARAM> out;
  for (const Seen& s : g_seen)
    if (s.message == WM_COMMAND) out.push_back(s.wParam);
  return out;
}

int CountSeen(UINT message) {
  int n = 0;
  for (const Seen& s : g_seen) n += s.message == message;
  return n;
}
