// The parts of a filter library that touch the platform, shared by the three filters: reading the
// index listing line by line, the read position for the progress bar, and the Info dialog. Each
// filter keeps its own stream and instance handle; these helpers only work on what they are given.
#pragma once

#include "filters/common/filter_contract.h"
#include "platform/files.h"
#include "platform/types.h"

#include <cstdint>

// The filters' line buffers: 80 characters in the MERA and CD-ROM filters, 200 in the .IDX filter.
constexpr int kShortLineBuffer = 80;
constexpr int kLongLineBuffer = 200;

// Reads the next line into `line` (at most size - 1 characters, the line feed included when it
// fits, ended by a NUL). When the line is longer than that, the rest of it is read and dropped:
// the tail of an over-long line never comes back as a line of its own. Returns the number of
// characters stored (> 0; a NUL inside the line counts), 0 at the end of the listing, or
// FILTER_READ_ERROR when the listing could not be read on, with errno set to the cause. A line
// that a read error cut short is not returned: it is not the line the listing holds.
int ReadListingLine(TextStream* stream, char* line, int size);

// The reading loop of the listings that mix entries with other lines (the MERA and CD-ROM
// filters): reads line after line into a short line buffer until `take` makes a record of one in
// `pr`. Returns what READNEXTRECORD returns: 1 with a record, 0 at the end of the listing,
// FILTER_READ_ERROR when a line
// cannot be read.
template <typename State>
FilterResult ReadNextEntry(TextStream* stream, char* pr, State& state,
                           bool (*take)(State&, const char*, char*)) {
  char line[kShortLineBuffer];
  for (;;) {
    const int length = ReadListingLine(stream, line, int(sizeof line));
    if (length < 0) return FILTER_READ_ERROR;
    if (length == 0) return 0;
    if (take(state, line, pr)) return 1;
  }
}

// Opens a listing for reading as text and stores its size as the file system reports it (also when
// the open fails), 2147483647 for a listing past 2 GiB. Returns the stream or null.
TextStream* OpenListing(const char* path, int32_t* size);
// 1 when the stream closed without error, else 0 (also when none was open).
FilterResult CloseListing(TextStream*& stream);

// The position of the next byte the stream will deliver, never past 2147483647. A negative position (the stream reports
// an error, or no listing is open) is shown as a number in a message box with no owner and an
// empty caption, and returned all the same.
int32_t CheckedListingPosition(TextStream* stream);
// The same without the check.
int32_t ListingPosition(TextStream* stream);

// Runs the library's "Info" dialog, modal and owned by `owner`. Only the OK button (100) ends it.
void RunInfoDialog(HINSTANCE library, HWND owner);
// The Info dialog's procedure.
BOOL InfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
