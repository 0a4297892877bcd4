// MERAIMP, the filter for the MERA archive's INDEX listing of Windows programs: the six entry
// points, library start-up and the Info dialog procedure it exports. How lines are read is in
// mera_lines.cpp; the dialog template in mera_resources.cpp.
#include "filters/common/filter_contract.h"
#include "filters/common/filter_library.h"
#include "filters/mera/mera_lines.h"
#include "platform/window.h"

#include <cstring>

namespace {

const char szFilterName[] = "MERA Index File";
const char szFileExtention[] = "MERA INDEX (INDEX)|index*|";
static_assert(sizeof szFilterName <= FILTER_NAME_BUFFER && sizeof szFileExtention <= FILTER_PATTERN_BUFFER);

TextStream* fpIndex = nullptr;
HINSTANCE hThisLibInstance = nullptr;
MeraState state = {};

}  // namespace

extern "C" {

FilterResult GETFILTERINFO(char* lpstrName, int32_t* lpVersion, char* lpstrExtention) {
  std::memcpy(lpstrName, szFilterName, sizeof szFilterName);
  std::memcpy(lpstrExtention, szFileExtention, sizeof szFileExtention);
  *lpVersion = FILTER_VERSION_1_0;
  return 1;
}

FilterResult OPENINDEXFILE(const char* fn, int32_t* maxlen) {
  fpIndex = OpenListing(fn, maxlen);
  if (fpIndex == nullptr) return 0;
  // The first line is the listing's title, never an entry.
  char line[kShortLineBuffer];
  ReadListingLine(fpIndex, line, int(sizeof line));
  return 1;
}

FilterResult READNEXTRECORD(FilterWindow, char* pr) {
  if (fpIndex == nullptr) return 0;
  char line[kShortLineBuffer];
  while (!TextStreamAtEnd(fpIndex)) {
    if (ReadListingLine(fpIndex, line, int(sizeof line)) == nullptr) return 0;
    if (MeraTakeLine(state, line, pr)) return 1;
  }
  return 0;
}

int32_t GETIMPORTSTATUS(void) {
  return CheckedListingPosition(fpIndex);
}

FilterResult CLOSEINDEXFILE(void) {
  return CloseListing(fpIndex);
}

FILTER_EXPORT BOOL ABOUTPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  return InfoDialogProc(hDlg, message, wParam, lParam);
}

void INFOFILTER(FilterWindow hWnd) {
  DialogBoxParam(hThisLibInstance, "Info", hWnd, ABOUTPROC, 0);
}

int LIBMAIN(FilterInstance hInstance, uint16_t, uint16_t, const char*) {
  hThisLibInstance = hInstance;
  return 1;
}

}  // extern "C"
