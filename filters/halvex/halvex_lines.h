// How the .IDX filter reads one line of the Halvex index: eight values cut from left to right,
// each with its own delimiters, made into a record. Plain code over a line already read; the
// stream, the message box and the entry points are in halvimp.cpp.
#pragma once

#include <cstddef>

// Takes one line as read (at most 199 characters, its line feed included when it fit): `length`
// characters and the NUL after them, all of which may be read; the line ends at its first NUL.
// Returns true and fills `record` (FILTER_RECORD_BUFFER characters); false when the line lacks one
// of its eight values, in which case `record` is left alone.
bool HalvexTakeLine(const char* line, std::size_t length, char* record);
