// BBSIMP, the filter for the FILES.BBS listing that a bulletin board's file area, or a folder of a
// shareware disc, keeps of its files: its texts and its reading of the listing. The directory of
// every record is the name of the folder that holds the listing, and an entry's record leaves only
// once the line after it shows that no continuation follows. The six entry points it shares with
// the other filters are in filters/common/filter_entry_points.cpp; how lines are read is in
// bbs_lines.cpp; the Info dialog template in bbs_resources.cpp.
#include "filters/bbs/bbs_lines.h"
#include "filters/common/filter_entry_points.h"
#include "filters/common/filter_library.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

const char szFilterName[] = "FILES.BBS area listing (FILES.BBS)";
const char szFileExtention[] = "FILES.BBS area listing (FILES.BBS)|files.bbs|";
static_assert(sizeof szFilterName <= FILTER_NAME_BUFFER && sizeof szFileExtention <= FILTER_PATTERN_BUFFER);

BbsState state = {};

// Each listing starts without a held entry, its directory named by its own folder.
void Opened(const char* fn) {
  state = {};
  char current[PATH_MAX];
  // Without a current folder a bare file name names no folder: the directory stays empty.
  if (getcwd(current, sizeof current) == nullptr) current[0] = '\0';
  BbsListingFolder(fn, current, state.directory);
}

// Shows no message boxes, so the owner window goes unused.
FilterResult ReadRecord(TextStream* listing, FilterWindow, char* pr) {
  char line[kLongLineBuffer];
  int length;
  while ((length = ReadListingLine(listing, line, int(sizeof line))) > 0) {
    if (BbsTakeLine(state, line, std::strlen(line), pr)) return 1;
  }
  // A listing that cannot be read on ends the import as a failure; the host names the cause.
  if (length < 0) return FILTER_READ_ERROR;
  // The end of the listing: the entry held so far is complete.
  return BbsFinish(state, pr) ? 1 : 0;
}

}  // namespace

// No title line; the read position is returned without a look at its sign, as the progress bar
// is all that uses it.
const FilterDescription kFilter = {.name = szFilterName,
                                   .pattern = szFileExtention,
                                   .titleLine = false,
                                   .showsNegativePosition = false,
                                   .readNextRecord = ReadRecord,
                                   .opened = Opened};
