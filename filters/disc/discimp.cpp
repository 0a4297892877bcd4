// DISCIMP, the filter for the directory listing (INDEX.TXT) on the Halvex CD-ROM: the six entry
// points and library start-up. How lines are read is in disc_lines.cpp; the Info dialog template
// in disc_resources.cpp.
#include "filters/common/filter_contract.h"
#include "filters/common/filter_library.h"
#include "filters/disc/disc_lines.h"

#include <cstring>

namespace {

const char szFilterName[] = "CD ROM Index File";
const char szFileExtention[] = "CD ROM INDEX (*.txt)|*.txt|";
static_assert(sizeof szFilterName <= FILTER_NAME_BUFFER && sizeof szFileExtention <= FILTER_PATTERN_BUFFER);

TextStream* fpIndex = nullptr;
HINSTANCE hThisLibInstance = nullptr;
DiscState state = {};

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
  return fpIndex != nullptr ? 1 : 0;
}

FilterResult READNEXTRECORD(FilterWindow, char* pr) {
  if (fpIndex == nullptr) return 0;
  char line[kShortLineBuffer];
  while (!TextStreamAtEnd(fpIndex)) {
    if (ReadListingLine(fpIndex, line, int(sizeof line)) == nullptr) return 0;
    if (DiscTakeLine(state, line, pr)) return 1;
  }
  return 0;
}

int32_t GETIMPORTSTATUS(void) {
  return CheckedListingPosition(fpIndex);
}

FilterResult CLOSEINDEXFILE(void) {
  return CloseListing(fpIndex);
}

void INFOFILTER(FilterWindow hWnd) {
  RunInfoDialog(hThisLibInstance, hWnd);
}

int LIBMAIN(FilterInstance hInstance, uint16_t, uint16_t, const char*) {
  hThisLibInstance = hInstance;
  return 1;
}

}  // extern "C"
