// Painting for windows of the program's own classes: a paint DC wraps the painter of the paint
// event under way (set by the view), brushes are plain colours, and the views fill and draw text
// with that painter. Outside a paint event, and without the toolkit, a DC exists but draws
// nothing. Also what InvalidateRect marks and UpdateWindow asks for.
#include "platform/core/window_model.h"

#include <algorithm>
#include <cstring>
#include <iterator>

struct PlatformPaintDC {
  HWND window;
  ViewPainter* painter;
  COLORREF textColor;
  int backgroundMode;
};

namespace {

HWND g_paintWindow = nullptr;
ViewPainter* g_painter = nullptr;
RECT g_paintArea{0, 0, 0, 0};
bool g_paintAreaGiven = false;
PlatformBrush g_whiteBrush{RGB(255, 255, 255), true};

}  // namespace

void SetActivePainter(HWND window, ViewPainter* painter, const RECT* area) {
  g_paintWindow = window;
  g_painter = painter;
  g_paintAreaGiven = area != nullptr;
  if (area) g_paintArea = *area;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  HWND w = ValidWindow(window);
  if (!w) return nullptr;
  HDC dc = new PlatformPaintDC{w, w == g_paintWindow ? g_painter : nullptr, RGB(0, 0, 0), OPAQUE};
  if (paint) {
    paint->hdc = dc;
    paint->fErase = FALSE;  // the view has painted the class background already
    paint->rcPaint =
        w == g_paintWindow && g_paintAreaGiven ? g_paintArea : RECT{0, 0, w->clientWidth, w->clientHeight};
  }
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return FALSE;
  delete paint->hdc;
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  HWND w = ValidWindow(window);
  if (!rect) return FALSE;
  *rect = w ? RECT{0, 0, w->clientWidth, w->clientHeight} : RECT{0, 0, 0, 0};
  return w ? TRUE : FALSE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return new PlatformBrush{color, false};
}

namespace {

// A light desktop's colours, for a program without the toolkit and for what a desktop does not say.
COLORREF DefaultSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
      return RGB(255, 255, 255);
    case COLOR_BTNFACE:
      return RGB(239, 239, 239);
    case COLOR_GRAYTEXT:
      return RGB(128, 128, 128);
    default:
      return RGB(0, 0, 0);
  }
}

constexpr int kSysColors[] = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNFACE, COLOR_GRAYTEXT, COLOR_BTNTEXT};
PlatformBrush g_sysBrushes[std::size(kSysColors)] = {
    {RGB(255, 255, 255), true}, {RGB(0, 0, 0), true}, {RGB(239, 239, 239), true},
    {RGB(128, 128, 128), true}, {RGB(0, 0, 0), true}};

}  // namespace

COLORREF GetSysColor(int index) {
  COLORREF color = DefaultSysColor(index);
  if (g_views && !g_views->sysColor(index, &color)) color = DefaultSysColor(index);
  return color;
}

HBRUSH GetSysColorBrush(int index) {
  for (std::size_t i = 0; i < std::size(kSysColors); ++i) {
    if (kSysColors[i] != index) continue;
    g_sysBrushes[i].color = GetSysColor(index);
    return &g_sysBrushes[i];
  }
  return nullptr;
}

BOOL DesktopIsDark() {
  auto lightness = [](COLORREF c) { return int(c & 0xFF) * 3 + int((c >> 8) & 0xFF) * 6 + int((c >> 16) & 0xFF); };
  return lightness(GetSysColor(COLOR_WINDOWTEXT)) > lightness(GetSysColor(COLOR_WINDOW)) ? TRUE : FALSE;
}

void RefreshSysColorBrushes() {
  for (std::size_t i = 0; i < std::size(kSysColors); ++i) g_sysBrushes[i].color = GetSysColor(kSysColors[i]);
}

HBRUSH GetStockBrush(int which) {
  return which == WHITE_BRUSH ? &g_whiteBrush : nullptr;
}

BOOL DeleteObject(HBRUSH brush) {
  if (!brush) return FALSE;
  if (!brush->stock) delete brush;
  return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!dc || !rect || !brush) return 0;
  if (dc->painter && g_views) g_views->fillRect(dc->painter, *rect, brush->color);
  return 1;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!dc) return 0;
  COLORREF old = dc->textColor;
  dc->textColor = color;
  return old;
}

int SetBkMode(HDC dc, int mode) {
  if (!dc) return 0;
  int old = dc->backgroundMode;
  dc->backgroundMode = mode;
  return old;
}

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  if (!dc || !text || !rect) return 0;
  if (length < 0) length = int(std::strlen(text));
  if (!dc->painter || !g_views) return 1;
  return g_views->drawText(dc->painter, text, length, *rect, format, dc->textColor,
                           dc->backgroundMode == OPAQUE);
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
  HWND w = ValidWindow(window);
  if (!w) return FALSE;
  // A dialog asked to repaint asks its procedure for the colours again.
  if (w->kind == WindowKind::Dialog) AskControlColors(w);
  RECT marked = rect ? *rect : RECT{0, 0, w->clientWidth, w->clientHeight};
  marked.left = std::max(0, marked.left);
  marked.top = std::max(0, marked.top);
  marked.right = std::min(w->clientWidth, marked.right);
  marked.bottom = std::min(w->clientHeight, marked.bottom);
  if (marked.right <= marked.left || marked.bottom <= marked.top) return TRUE;  // nothing to paint
  if (w->invalid) {
    // One rectangle that covers everything marked so far.
    marked.left = std::min(marked.left, w->invalidRect.left);
    marked.top = std::min(marked.top, w->invalidRect.top);
    marked.right = std::max(marked.right, w->invalidRect.right);
    marked.bottom = std::max(marked.bottom, w->invalidRect.bottom);
  }
  w->invalid = true;
  w->invalidRect = marked;
  ViewInvalidate(w, &marked);
  return TRUE;
}

BOOL UpdateWindow(HWND window) {
  HWND w = ValidWindow(window);
  if (!w) return FALSE;
  ViewUpdateNow(w);
  return TRUE;
}
