// The progress bar control, BarClass: a bar filled from the left and the percentage centred on
// it. The search and import dialogs place one each and drive it with two commands (set range,
// set position). Position, range and fill brush are program-wide: there is never more than one
// bar, since each progress dialog is modal and holds one. The bar knows nothing of what it counts.
#include "shell/shell.h"

#include "platform/window.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

LONG g_barPosition = 0;
LONG g_barRange = 100;
HBRUSH g_barBrush = nullptr;

// Repaints follow the position at most every 50 ms of wall time: a position that comes sooner
// is painted by a timer when the 50 ms are up, so the bar never stays behind for longer.
constexpr UINT kRepaintTimer = 1;
constexpr auto kRepaintEvery = std::chrono::milliseconds(50);
std::chrono::steady_clock::time_point g_lastRepaint{};
bool g_repaintWaiting = false;

void RequestRepaint(HWND window) {
  const auto now = std::chrono::steady_clock::now();
  if (now - g_lastRepaint >= kRepaintEvery) {
    g_lastRepaint = now;
    InvalidateRect(window, nullptr, TRUE);
  } else if (!g_repaintWaiting) {
    g_repaintWaiting = SetTimer(window, kRepaintTimer, UINT(kRepaintEvery.count())) != 0;
  }
}

LRESULT OnTimer(HWND window) {
  KillTimer(window, kRepaintTimer);
  g_repaintWaiting = false;
  g_lastRepaint = std::chrono::steady_clock::now();
  InvalidateRect(window, nullptr, TRUE);
  return 0;
}

LRESULT OnCreate() {
  g_barPosition = 0;
  g_barRange = 100;
  g_barBrush = CreateSolidBrush(RGB(128, 128, 0));
  g_lastRepaint = {};
  g_repaintWaiting = false;
  return 1;
}

LRESULT OnCommand(HWND window, WPARAM command, LPARAM value) {
  switch (command) {
    case kBarSetRange:
      // Only a new position repaints; the picture stays as it was until then.
      g_barRange = LONG(value);
      break;
    case kBarSetPosition:
      g_barPosition = LONG(value);
      RequestRepaint(window);
      break;
    default:
      break;
  }
  return 1;
}

LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  BarPicture picture = ComputeBarPicture(g_barPosition, g_barRange, client.right);
  if (picture.fillWidth != 0) {
    RECT fill{0, 0, picture.fillWidth, client.bottom};
    FillRect(dc, &fill, g_barBrush);
  }
  // White (the class's brush) where the fill does not reach; a dark desktop's background there.
  if (DesktopIsDark() && picture.fillWidth < client.right) {
    RECT rest{picture.fillWidth, 0, client.right, client.bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_WINDOW));
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d %%", picture.percent);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, DesktopIsDark() ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0, 0, 0));
  DrawText(dc, text, -1, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  EndPaint(window, &paint);
  return 1;
}

LRESULT OnDestroy() {
  if (g_barBrush != nullptr) DeleteObject(g_barBrush);
  g_barBrush = nullptr;
  return 1;
}

}  // namespace

BarPicture ComputeBarPicture(LONG position, LONG range, int width) {
  // Nothing to divide by, or a position before the start: an empty bar reading "0 %" says
  // "nothing done yet" without a division by zero or a fill that wraps around to full.
  if (range <= 0 || position < 0 || width <= 0) return BarPicture{0, 0};
  // Worked in 64 bits: the same figures as 32-bit arithmetic wherever that is exact (positions up
  // to 21474836), and still right for the byte offsets of index files larger than that.
  const std::int64_t pos = position;
  const std::int64_t fill = position < range ? pos * width / range : width;
  return BarPicture{int(fill), int(pos * 100 / range)};
}

LRESULT BARWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_COMMAND:
      return OnCommand(window, wParam, lParam);
    case WM_PAINT:
      return OnPaint(window);
    case WM_TIMER:
      return OnTimer(window);
    case WM_CLOSE:
      DestroyWindow(window);
      return 1;
    case WM_DESTROY:
      return OnDestroy();
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

BOOL RegisterBarClass(HINSTANCE instance) {
  WNDCLASS existing;
  if (GetClassInfo(instance, kBarClassName, &existing)) return TRUE;
  WNDCLASS barClass{};
  barClass.style = CS_HREDRAW | CS_VREDRAW;
  barClass.lpfnWndProc = BARWNDPROC;
  barClass.cbClsExtra = 0;
  barClass.cbWndExtra = 30;
  barClass.hInstance = instance;
  barClass.hIcon = nullptr;
  barClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  barClass.hbrBackground = GetStockBrush(WHITE_BRUSH);
  barClass.lpszMenuName = nullptr;
  barClass.lpszClassName = kBarClassName;
  return RegisterClass(&barClass);
}
