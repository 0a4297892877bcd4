// MERAIMP, the filter for the MERA archive's INDEX listing of Windows programs: its texts, its
// reading of the listing (which opens with a title line) and the Info dialog procedure it exports
// besides the six entry points. The entry points it shares with the other filters are in
// filters/common/filter_entry_points.cpp; how lines are read is in mera_lines.cpp; the dialog
// template in mera_resources.cpp.
#include "filters/common/filter_entry_points.h"
#include "filters/common/filter_library.h"
#include "filters/mera/mera_lines.h"

namespace {

const char szFilterName[] = "MERA Index File";
const char szFileExtention[] = "MERA INDEX (INDEX)|index*|";
static_assert(sizeof szFilterName <= FILTER_NAME_BUFFER && sizeof szFileExtention <= FILTER_PATTERN_BUFFER);

MeraState state = {};

// Shows no message boxes, so the owner window goes unused.
FilterResult ReadRecord(TextStream* listing, FilterWindow, char* pr) {
  return ReadNextEntry(listing, pr, state, MeraTakeLine);
}

}  // namespace

const FilterDescription kFilter = {.name = szFilterName,
                                   .pattern = szFileExtention,
                                   .titleLine = true,
                                   .showsNegativePosition = true,
                                   .readNextRecord = ReadRecord};

extern "C" FILTER_EXPORT BOOL ABOUTPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  return InfoDialogProc(hDlg, message, wParam, lParam);
}
