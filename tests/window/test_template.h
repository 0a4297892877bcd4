// A small dialog with one control of each kind, its menu, and a recording dialog procedure that
// the window-system tests drive. Each test sets what the procedure does through `g_handler`.
#pragma once

#include "platform/resources.h"
#include "platform/window.h"

#include <functional>
#include <vector>

enum : int {
  kLabelId = 110,
  kLiteralId = 111,
  kEditId = 101,
  kStopId = 100,
  kCheckId = 103,
  kGroupId = 104,
  kRectId = 105,
  kListId = 106,
  kComboId = 107,
  kBarId = 108,
  kAcrossId = 112,
  kStartCommand = 200,
};

struct Seen {
  UINT message;
  WPARAM wParam;
};

extern std::vector<Seen> g_seen;
// The part of the client area the test bar's last WM_PAINT was asked to paint.
extern RECT g_lastBarPaint;
// Called for every message after it is recorded; returns what the procedure returns.
extern std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> g_handler;

BOOL TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The templates "Probe", "Inner", "Owned" (a pop-up with a modal frame and an empty caption) and
// "Framed" (a group box and a label with the tab-stop style before an edit field and OK), the
// menu, the icon "probe" and the "TestBar" class.
void RegisterTestResources();
std::vector<WPARAM> SeenCommands();
int CountSeen(UINT message);
