// The platform's basic vocabulary: handles, integer widths and the calling shapes of window and
// dialog procedures. Everything above platform/ speaks in these terms and never sees a Qt type.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(PLATFORM_BUILDING)
#define PLATFORM_API __attribute__((visibility("default")))
#else
#define PLATFORM_API
#endif

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Opaque handles. A null handle is always "none" or "failed".
struct PlatformWindow;
struct PlatformModule;
struct PlatformMenu;
struct PlatformBrush;
struct PlatformIcon;
struct PlatformPaintDC;
struct PlatformDrop;
using HWND = PlatformWindow*;
using HINSTANCE = PlatformModule*;  // a loaded module: the program itself or one library
using HMENU = PlatformMenu*;
using HBRUSH = PlatformBrush*;
using HICON = PlatformIcon*;
using HDC = PlatformPaintDC*;
using HDROP = PlatformDrop*;     // files dropped on a window
using HGLOBAL = std::uintptr_t;  // movable memory block (global or local); 0 when allocation failed
using HLOCAL = HGLOBAL;
using HFILE = int;  // file handle; negative means failure
constexpr HFILE HFILE_ERROR = -1;

using COLORREF = std::uint32_t;  // 0x00BBGGRR
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}

struct RECT {
  int left, top, right, bottom;
};
struct POINT {
  int x, y;
};

// A dialog procedure returns 1 for a message it handled and 0 to leave it to the platform.
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
// A window procedure returns its message's result; unhandled messages go to DefWindowProc.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr WORD LOWORD(std::uintptr_t v) {
  return WORD(v & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t v) {
  return WORD((v >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
  return LPARAM(DWORD(lo) | (DWORD(hi) << 16));
}
