// HALVIMP, the filter for the Halvex archive's .IDX index of quoted, comma-separated values: the
// six entry points and library start-up. Every line is an entry; a line that lacks a value ends
// the import with a message. How a line is cut is in halvex_lines.cpp; the Info dialog template
// in halvex_resources.cpp.
#include "filters/common/filter_contract.h"
#include "filters/common/filter_library.h"
#include "filters/halvex/halvex_lines.h"
#include "platform/window.h"

#include <cstring>

namespace {

const char szFilterName[] = "Halvex Index File";
const char szFileExtention[] = "Halvex Index (*.idx)|*.idx|";
static_assert(sizeof szFilterName <= FILTER_NAME_BUFFER && sizeof szFileExtention <= FILTER_PATTERN_BUFFER);

TextStream* fpIndex = nullptr;
HINSTANCE hThisLibInstance = nullptr;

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

FilterResult READNEXTRECORD(FilterWindow hWnd, char* pr) {
  char line[kLongLineBuffer];
  if (ReadListingLine(fpIndex, line, int(sizeof line)) == nullptr) return 0;
  if (HalvexTakeLine(line, pr)) return 1;
  // The host takes the 0 as the end of the index: what came before stays in the catalog.
  MessageBox(hWnd, "Severe ERROR in index file", "Halvex .IDX Import", MB_OK | MB_ICONSTOP);
  return 0;
}

int32_t GETIMPORTSTATUS(void) {
  return ListingPosition(fpIndex);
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
