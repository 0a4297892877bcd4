// What a progress bar understands: the control the search, import and script dialogs hold, the
// desktop's BarClass and the batch program's terminal line alike. The work loops send the bar
// WM_COMMAND with one of these commands and the number in lParam; the bar draws the fraction.
#pragma once

#include "platform/types.h"

inline constexpr const char* kBarClassName = "BarClass";

constexpr WPARAM kBarSetRange = 10;     // lParam: the count the work goes up to
constexpr WPARAM kBarSetPosition = 11;  // lParam: how far it has got
