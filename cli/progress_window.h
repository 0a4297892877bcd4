// The two windows the import loop drives, made without a window system: the counter text (a
// static control) and a progress bar of our own class that turns the progress commands into a
// status line on a terminal. The loop itself cannot tell them from the import dialog's controls.
#pragma once

#include "platform/types.h"

struct ImportWindows {
  HWND counterText;
  HWND progressBar;
};

// Registers the bar's class on first use. Both windows are null when they cannot be made.
ImportWindows CreateImportWindows();
void DestroyImportWindows(const ImportWindows& windows);
// Draws the bar once more with the exact count (full when the listing was read to its end) and
// moves past the status line. Nothing is drawn when standard error is not a terminal.
void FinishImportProgress(unsigned long appended, bool readToEnd);
