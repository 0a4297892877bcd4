// How the area-listing filter reads a FILES.BBS, one line at a time: which lines it skips, which
// line is an entry and how its name, size, date and description are found, how indented lines
// carry an entry's description on, and which folder names the directory. An entry is held until
// the next line that does not carry it on, so the record of one entry comes out of the line after
// it (or out of the end of the listing). Plain code over lines already read; the stream and the
// entry points are in bbsimp.cpp.
#pragma once

#include <cstddef>
#include <string_view>

// Field widths of what an entry fills, each with room for its NUL.
struct BbsEntry {
  char name[13];      // 8 name characters, a dot and 3 more at the most
  char size[8];       // 1 to 7 digits, or empty
  char date[7];       // YYMMDD, or empty
  char descript[65];  // cut at 64
  std::size_t descriptLength;
};

// Carried from line to line while one listing is read. A fresh library load starts it empty.
struct BbsState {
  char directory[21];  // the name of the listing's folder, cut at 20
  bool held;           // `entry` has been read and not yet delivered
  BbsEntry entry;
};

// The name of the folder that holds the listing at `path`: the last component of its folder, or
// of `currentFolder` when the path names none (or is relative). "." and ".." are resolved by
// name, not through the file system. Cut to 20 characters into `out` (21); empty for the root.
void BbsListingFolder(const char* path, const char* currentFolder, char* out);

// True when `word` is a file name as the listing writes one: 1 to 8 name characters, then
// optionally a dot and up to 3 more. Name characters are the letters, the digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool BbsIsFileName(std::string_view word);

// Takes one line as read: `length` bytes, its line end included when it fit. Returns true and
// fills `record` (FILTER_RECORD_BUFFER characters) with the entry held so far when this line ends
// it; false when there was none to deliver. The line itself may start the next entry, or carry
// the held one's description on.
bool BbsTakeLine(BbsState& state, const char* line, std::size_t length, char* record);

// At the end of the listing: true and the record of the entry still held, if there is one.
bool BbsFinish(BbsState& state, char* record);
