// The desktop's search dialog ("search"): hosts one search from start to end in a small modal
// progress window. The main window opens it, owned by the main window, whose criteria it reads
// and whose results list it fills.
#pragma once

#include "platform/types.h"

BOOL SEARCHPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
