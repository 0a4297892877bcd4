// BBSIMP, the filter for the file lists that bulletin boards and CD-ROMs carry: the FILES.BBS of
// a file area or of a disc's folder, and the lists of many areas. Its texts and its reading of
// the listing: a survey of the whole list when it is opened decides its layout, then the listing
// is read line by line. The directory of every record is its area, or the name of the folder that
// holds the listing, and an entry's record leaves only once the line after it shows that no
// continuation follows. The six entry points it shares with the other filters are in
// filters/common/filter_entry_points.cpp; how lines are read is in bbs_lines.cpp; the Info dialog
// template in bbs_resources.cpp.
#include "filters/bbs/bbs_lines.h"
#include "filters/common/filter_entry_points.h"
#include "filters/common/filter_library.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

const char szFilterName[] = "FILES.BBS area listing (FILES.BBS)";
const char szFileExtention[] = "FILES.BBS area listing (FILES.BBS)|files.bbs|";
static_assert(sizeof szFilterName <= FILTER_NAME_BUFFER && sizeof szFileExtention <= FILTER_PATTERN_BUFFER);

BbsState state = {};

// Why the survey could not read the listing to its end (an errno), or 0.
int surveyError = 0;

// The survey reads the whole listing through a stream of its own, so that the listing's stream
// (and the progress figure it gives) starts at its beginning.
BbsLayout SurveyListing(const char* fn) {
  BbsSurvey survey{};
  TextStream* stream = OpenTextStream(fn, "r");
  if (stream == nullptr) {
    surveyError = errno != 0 ? errno : EIO;
    return BbsDecide(survey);
  }
  char line[kLongLineBuffer];
  int length;
  while ((length = ReadListingLine(stream, line, int(sizeof line))) > 0)
    BbsSurveyLine(survey, line, std::strlen(line));
  if (length < 0) surveyError = errno != 0 ? errno : EIO;
  CloseTextStream(stream);
  return BbsDecide(survey);
}

// Each listing starts without a held entry, its directory named by its own folder.
void Opened(const char* fn) {
  state = {};
  surveyError = 0;
  char current[PATH_MAX];
  // Without a current folder a bare file name names no folder: the directory stays empty.
  if (getcwd(current, sizeof current) == nullptr) current[0] = '\0';
  BbsListingFolder(fn, current, state.directory);
  state.layout = SurveyListing(fn);
}

// Shows no message boxes, so the owner window goes unused.
FilterResult ReadRecord(TextStream* listing, FilterWindow, char* pr) {
  // A listing the survey could not read is not read with a layout guessed from part of it.
  if (surveyError != 0) {
    errno = surveyError;
    return FILTER_READ_ERROR;
  }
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
