// HALVIMP, the filter for the Halvex archive's .IDX index of quoted, comma-separated values: its
// texts and its reading of the index. Every line is an entry; a line that lacks a value ends the
// import with a message. The six entry points it shares with the other filters are in
// filters/common/filter_entry_points.cpp; how a line is cut is in halvex_lines.cpp; the Info
// dialog template in halvex_resources.cpp.
#include "filters/common/filter_entry_points.h"
#include "filters/common/filter_library.h"
#include "filters/halvex/halvex_lines.h"
#include "platform/window.h"

namespace {

const char szFilterName[] = "Halvex Index File";
const char szFileExtention[] = "Halvex Index (*.idx)|*.idx|";
static_assert(sizeof szFilterName <= FILTER_NAME_BUFFER && sizeof szFileExtention <= FILTER_PATTERN_BUFFER);

FilterResult ReadRecord(TextStream* listing, FilterWindow hWnd, char* pr) {
  char line[kLongLineBuffer];
  const int length = ReadListingLine(listing, line, int(sizeof line));
  // A listing that cannot be read on is no fault of the index: the host names the cause.
  if (length < 0) return FILTER_READ_ERROR;
  if (length == 0) return 0;
  if (HalvexTakeLine(line, std::size_t(length), pr)) return 1;
  // The host takes the 0 as the end of the index: what came before stays in the catalog.
  MessageBox(hWnd, "Severe ERROR in index file", "Halvex .IDX Import", MB_OK | MB_ICONSTOP);
  return 0;
}

}  // namespace

// No title line, and the read position is returned without a look at its sign.
const FilterDescription kFilter = {.name = szFilterName,
                                   .pattern = szFileExtention,
                                   .titleLine = false,
                                   .showsNegativePosition = false,
                                   .readNextRecord = ReadRecord};
