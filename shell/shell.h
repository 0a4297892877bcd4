// The desktop shell's windows: the main window, the progress bar control and the information
// dialogs. Start-up (main.cpp) registers the bar class and runs the main window; the tests drive
// the same procedures through the platform's scripted mode.
#pragma once

#include "platform/types.h"
#include "program/progress_bar.h"

// ---- Main window ("dbase") ---------------------------------------------------------------------
// The creation parameter is the show state the window takes once it is set up.
BOOL MAINPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The script folder of the Reports commands, always ending in "/" (read when the window opens).
extern char g_scriptDir[];

// ---- Progress bar (class "BarClass", its commands in program/progress_bar.h) ---------------------

LRESULT BARWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers BarClass unless it is registered already. 0 when registration fails.
BOOL RegisterBarClass(HINSTANCE instance);

// What the bar shows for a position and range in a client area `width` pixels wide.
struct BarPicture {
  int fillWidth;  // pixels from the left edge
  int percent;    // the number in the "%d %%" text
};
BarPicture ComputeBarPicture(LONG position, LONG range, int width);

// ---- Information dialogs -------------------------------------------------------------------------
// About: creation parameter 1 is the start-up splash (closes on its timer or a mouse press),
// 0 the normal form (closes on OK only).
constexpr UINT kSplashTimer = 111;
constexpr UINT kSplashMilliseconds = 3000;
BOOL ABOUTPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DBINFOPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The planned-improvements note, a message box owned by the main window.
void ShowPromises(HWND owner);
