// The batch program's progress bar: a window class whose procedure takes the progress commands
// (program/progress_bar.h) and draws percent, records and rate on the terminal's last line.
// Drawing is kept to a few times a second; the records come from the counter text.
#include "cli/progress_window.h"

#include "cli/console.h"
#include "platform/window.h"
#include "program/progress_bar.h"
#include "resources/ids.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kCliBarClassName = "CliBarClass";
constexpr int kBarCells = 30;
using Clock = std::chrono::steady_clock;

// One bar exists at a time, as in the desktop's progress dialogs.
struct BarState {
  HWND counterText = nullptr;
  long long range = 100;
  long long position = 0;
  Clock::time_point started;
  Clock::time_point lastDrawn;
  bool drawnOnce = false;
} g_bar;

unsigned long RecordsShown() {
  char text[64];
  GetWindowText(g_bar.counterText, text, sizeof text);
  return std::strtoul(text, nullptr, 10);
}

void DrawBar(unsigned long records) {
  const long long range = g_bar.range > 0 ? g_bar.range : 0;
  long long percent = 0;
  int filled = 0;
  if (range > 0) {
    const long long position = g_bar.position < 0 ? 0 : g_bar.position;
    percent = position * 100 / range;
    filled = position >= range ? kBarCells : int(position * kBarCells / range);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - g_bar.started).count();
  const double rate = seconds > 0 ? double(records) / seconds : 0.0;

  std::string line = "[";
  for (int i = 0; i < kBarCells; ++i) line += i < filled ? '#' : '.';
  char figures[128];
  std::snprintf(figures, sizeof figures, "] %3lld %%  %lu records  %.0f records/s", percent, records, rate);
  line += figures;
  DrawStatusLine(line);
  g_bar.lastDrawn = Clock::now();
  g_bar.drawnOnce = true;
}

LRESULT OnCreate(LPARAM creationParam) {
  g_bar = BarState{};
  g_bar.counterText = reinterpret_cast<HWND>(creationParam);
  g_bar.started = Clock::now();
  return 1;
}

LRESULT OnCommand(WPARAM command, LPARAM value) {
  // Every position command is a check point of the loop: Ctrl-C takes effect here, just before
  // the loop looks at its running flag.
  StopWorkIfInterrupted();
  if (command == kBarSetRange) {
    g_bar.range = value;
  } else if (command == kBarSetPosition) {
    g_bar.position = value;
    if (StatusLineWanted() &&
        (!g_bar.drawnOnce || Clock::now() - g_bar.lastDrawn > std::chrono::milliseconds(100))) {
      // The counter text still shows the previous multiple of 25 at this point.
      DrawBar(RecordsShown() + 25);
    }
  }
  return 1;
}

LRESULT BarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate(lParam);
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

bool RegisterBarClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASS barClass{};
  barClass.lpfnWndProc = BarWindowProc;
  barClass.lpszClassName = kCliBarClassName;
  registered = RegisterClass(&barClass) != 0;
  return registered;
}

}  // namespace

ImportWindows CreateImportWindows() {
  ImportWindows windows{nullptr, nullptr};
  if (!RegisterBarClass()) return windows;
  windows.counterText = CreateWindow("static", "0 records imported.", 0, 0, 0, 0, 0, nullptr,
                                     ProgressIds::kCounterText, nullptr, 0);
  if (windows.counterText == nullptr) return windows;
  windows.progressBar = CreateWindow(kCliBarClassName, "", 0, 0, 0, 0, 0, nullptr, ProgressIds::kProgressBar,
                                     nullptr, reinterpret_cast<LPARAM>(windows.counterText));
  if (windows.progressBar == nullptr) {
    DestroyWindow(windows.counterText);
    windows.counterText = nullptr;
  }
  return windows;
}

void DestroyImportWindows(const ImportWindows& windows) {
  if (windows.progressBar != nullptr) DestroyWindow(windows.progressBar);
  if (windows.counterText != nullptr) DestroyWindow(windows.counterText);
}

void FinishImportProgress(unsigned long appended, bool readToEnd) {
  if (!StatusLineWanted()) return;
  if (readToEnd) g_bar.position = g_bar.range;
  DrawBar(appended);
  EndStatusLine();
}
