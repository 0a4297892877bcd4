// How the MERA filter reads its INDEX listing, one line at a time: which lines it skips, how a
// marker line names the folder of the entries below it, and how a file line becomes a record.
// Plain code over lines already read; the stream and the entry points are in meraimp.cpp.
#pragma once

// Carried from line to line while one listing is read. A fresh library load starts it empty.
struct MeraState {
  char directory[21];   // the folder under win3 named by the marker line that counted, cut to 20
  bool directoryTaken;  // a marker line has set the folder and no file line has come since
};

// Takes one line as read (at most 79 characters, its line feed included when it fit). Returns
// true and fills `record` (FILTER_RECORD_BUFFER characters) for a file line; false for a line that
// gives no record.
bool MeraTakeLine(MeraState& state, const char* line, char* record);
