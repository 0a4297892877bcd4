// DISCIMP, the filter for the directory listing (INDEX.TXT) on the Halvex CD-ROM: its texts and
// its reading of the listing. The six entry points it shares with the other filters are in
// filters/common/filter_entry_points.cpp; how lines are read is in disc_lines.cpp; the Info
// dialog template in disc_resources.cpp.
#include "filters/common/filter_entry_points.h"
#include "filters/common/filter_library.h"
#include "filters/disc/disc_lines.h"

namespace {

const char szFilterName[] = "CD ROM Index File";
const char szFileExtention[] = "CD ROM INDEX (*.txt)|*.txt|";
static_assert(sizeof szFilterName <= FILTER_NAME_BUFFER && sizeof szFileExtention <= FILTER_PATTERN_BUFFER);

DiscState state = {};

// Shows no message boxes, so the owner window goes unused.
FilterResult ReadRecord(TextStream* listing, FilterWindow, char* pr) {
  return ReadNextEntry(listing, pr, state, DiscTakeLine);
}

}  // namespace

// The first line is an ordinary line of the listing.
const FilterDescription kFilter = {.name = szFilterName,
                                   .pattern = szFileExtention,
                                   .titleLine = false,
                                   .showsNegativePosition = true,
                                   .readNextRecord = ReadRecord};
