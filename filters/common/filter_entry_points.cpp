// The six entry points and library start-up that every filter library exports alike. This file is
// built into each library (none of them links against another), and each supplies its own
// kFilter. It owns the library-wide index stream and instance handle; reading the listing's lines
// belongs to each filter.
#include "filters/common/filter_entry_points.h"

#include "filters/common/filter_library.h"
#include "filters/common/filter_record.h"
#include "platform/paths.h"

#include <cstring>

namespace {

TextStream* fpIndex = nullptr;
HINSTANCE hThisLibInstance = nullptr;

}  // namespace

extern "C" {

FilterResult GETFILTERINFO(char* lpstrName, int32_t* lpVersion, char* lpstrExtention) {
  // Each filter's texts fit the host's buffers (each library checks its own at compile time); the
  // copy is bounded all the same.
  CopyCut(kFilter.name, lpstrName, FILTER_NAME_BUFFER);
  CopyCut(kFilter.pattern, lpstrExtention, FILTER_PATTERN_BUFFER);
  *lpVersion = FILTER_VERSION_1_0;
  return 1;
}

FilterResult OPENINDEXFILE(const char* fn, int32_t* maxlen) {
  fpIndex = OpenListing(fn, maxlen);
  if (fpIndex == nullptr) return 0;
  if (kFilter.titleLine) {
    char line[kShortLineBuffer];
    ReadListingLine(fpIndex, line, int(sizeof line));
  }
  if (kFilter.opened != nullptr) kFilter.opened(fn);
  return 1;
}

FilterResult READNEXTRECORD(FilterWindow hWnd, char* pr) {
  if (fpIndex == nullptr) return 0;
  return kFilter.readNextRecord(fpIndex, hWnd, pr);
}

int32_t GETIMPORTSTATUS(void) {
  return kFilter.showsNegativePosition ? CheckedListingPosition(fpIndex) : ListingPosition(fpIndex);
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
