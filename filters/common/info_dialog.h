// The frame of the Info dialog that every filter library carries: a template named INFO of
// 153 dialog units across, centred lines over its whole width, black rules between them and the
// default OK button centred at the bottom. Each filter's resource file lists only its own lines
// and where they stand.
#pragma once

#include "platform/resources.h"

// The Info dialog's OK button, the only control that ends it.
constexpr int kInfoOkButton = 100;

// A centred static text across the dialog, one line high unless told otherwise.
constexpr ControlTemplate InfoText(const char* text, int x, int y, int height = 8) {
  return {kStaticClass, text, -1, x, y, 154, height, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX};
}

// A horizontal black line across the dialog.
constexpr ControlTemplate InfoRule(int y) {
  return {kStaticClass, nullptr, -1, -1, y, 154, 1, WS_CHILD | WS_VISIBLE | SS_BLACKRECT};
}

constexpr ControlTemplate InfoOkButton(int y) {
  return {.className = kButtonClass,
          .text = "OK",
          .id = kInfoOkButton,
          .x = 59,
          .y = y,
          .cx = 34,
          .cy = 14,
          .style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON};
}

// The INFO template: modal, with a caption bar and a system menu, in the system font.
constexpr DialogTemplate InfoDialog(const char* caption, int height, const ControlTemplate* controls,
                                    int count) {
  return {.name = "INFO",
          .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
          .x = 120,
          .y = 92,
          .cx = 153,
          .cy = height,
          .caption = caption,
          .controls = controls,
          .controlCount = count};
}

// Names the library's resources: its Info dialog and nothing else.
#define FILTER_INFO_RESOURCES(dialog)                                              \
  namespace {                                                                      \
  const ModuleResources kFilterResources = {&(dialog), 1, nullptr, 0, nullptr, 0}; \
  }                                                                                \
  PLATFORM_MODULE_RESOURCES(kFilterResources)
