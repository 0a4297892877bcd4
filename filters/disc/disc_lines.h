// How the CD-ROM filter reads the disc's INDEX.TXT, one line at a time: which lines it skips, how
// a "Directory " line sets the directory, and how a file line becomes a record. Plain code over
// lines already read; the stream and the entry points are in discimp.cpp.
#pragma once

// Carried from line to line while one listing is read. A fresh library load starts it empty.
struct DiscState {
  char dir[80];  // the directory named by the last directory line
};

// Takes one line as read (at most 79 characters, its line end included when it fit). Returns true
// and fills `record` (FILTER_RECORD_BUFFER characters) for a file line; false for a line that
// gives no record.
bool DiscTakeLine(DiscState& state, const char* line, char* record);
