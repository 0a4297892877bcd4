// Listing streams, the progress figure and the Info dialog, shared by the three filters.
// The line parsing of each filter lives in its own folder and never sees a stream or a window.
#include "filters/common/filter_library.h"

#include "filters/common/info_dialog.h"
#include "platform/window.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The caller's answer once the stream has failed: errno names the cause for the host.
int ReadFailed(TextStream* stream) {
  errno = TextStreamError(stream);
  return FILTER_READ_ERROR;
}

}  // namespace

int ReadListingLine(TextStream* stream, char* line, int size) {
  if (stream == nullptr || size <= 0) return 0;
  line[0] = '\0';
  // Lines are measured by the characters read, not by their first NUL: a NUL inside a line
  // neither ends it early nor makes its tail a line of its own.
  const int length = ReadTextLineCounted(stream, line, size);
  if (TextStreamError(stream) != 0) return ReadFailed(stream);
  if (length == 0) return 0;
  // Only a full buffer without its line feed means the line goes on; a shorter piece without one
  // is the last line of a file that lacks its final line end.
  if (length + 1 < size || line[length - 1] == '\n') return length;
  char rest[256];
  while (!TextStreamAtEnd(stream)) {
    const int n = ReadTextLineCounted(stream, rest, int(sizeof rest));
    if (n == 0 || n + 1 < int(sizeof rest) || rest[n - 1] == '\n') break;
  }
  // The dropped tail is part of the line: a line whose end could not be read is not returned.
  if (TextStreamError(stream) != 0) return ReadFailed(stream);
  return length;
}

namespace {

// Both progress figures are 32-bit. A listing past 2 GiB is reported as 2147483647 bytes long and
// its position stops at that figure: the bar fills at 2 GiB and stays full, but never turns
// negative or runs past its range (a plain cast would make a 3 GB size negative).
int32_t ProgressFigure(long bytes) {
  return bytes > long(INT32_MAX) ? INT32_MAX : int32_t(bytes);
}

}  // namespace

TextStream* OpenListing(const char* path, int32_t* size) {
  TextStream* stream = OpenTextStream(path, "r");
  *size = ProgressFigure(FileSizeOf(path));
  return stream;
}

FilterResult CloseListing(TextStream*& stream) {
  if (stream == nullptr) return 0;
  int closed = CloseTextStream(stream);
  stream = nullptr;
  return closed == 0 ? 1 : 0;
}

int32_t ListingPosition(TextStream* stream) {
  // With no listing open there is no position; -1 is what a stream in error reports.
  return stream == nullptr ? -1 : ProgressFigure(TextStreamPosition(stream));
}

int32_t CheckedListingPosition(TextStream* stream) {
  int32_t position = ListingPosition(stream);
  if (position < 0) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", long(position));
    MessageBox(nullptr, text, "", MB_OK);
  }
  return position;
}

namespace {

BOOL OnCommand(HWND dialog, WPARAM wParam) {
  if (LOWORD(wParam) != kInfoOkButton) return FALSE;
  EndDialog(dialog, 1);
  return TRUE;
}

}  // namespace

// Initialises nothing and answers nothing but OK: the Escape key and the close box leave the
// dialog open.
BOOL InfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_COMMAND:
      return OnCommand(dialog, wParam);
  }
  return FALSE;
}

void RunInfoDialog(HINSTANCE library, HWND owner) {
  DialogBoxParam(library, "Info", owner, InfoDialogProc, 0);
}
