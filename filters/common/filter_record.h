// What the three filters share that needs no window and no file: formatting a catalog record
// string into a fixed buffer, and the small scanning steps over a line that their parsers use.
// Reading the listing, the progress figure and the Info dialog are in filter_library.h.
#pragma once

#include "filters/common/filter_contract.h"

#include <array>
#include <cstddef>
#include <string_view>

// The widths of the eight fields, in the order of the record format, read out of
// FILTER_RECORD_FORMAT itself so that the format stays their only home: each "%-Ns" gives one.
constexpr std::array<std::size_t, 8> RecordFormatWidths(const char* format) {
  std::array<std::size_t, 8> widths{};
  std::size_t field = 0;
  for (const char* c = format; *c != '\0' && field < widths.size(); ++c) {
    if (*c != '%') continue;
    c += 2;  // past "%-"
    std::size_t width = 0;
    for (; *c >= '0' && *c <= '9'; ++c) width = width * 10 + std::size_t(*c - '0');
    widths[field++] = width;
  }
  return widths;
}
inline constexpr std::array<std::size_t, 8> kRecordFieldWidths = RecordFormatWidths(FILTER_RECORD_FORMAT);

// Formats the eight field values with the common record format into `record`, which holds
// FILTER_RECORD_BUFFER characters. A record that would be longer than 199 characters is cut to
// its first 199: the host rejects it like any record that is not 118 long, and nothing is written
// past the buffer. Returns the length of the string stored.
int FormatRecord(char* record, const char* drive, const char* directory, const char* name,
                 const char* version, const char* size, const char* type, const char* date,
                 const char* description);
// The same for values that are slices of a line: drive, directory, name, version, size, type,
// date and description, in that order.
int FormatRecordValues(char* record, const std::string_view (&values)[8]);

// True for a line feed, a carriage return or the end of the text: where a line stops.
constexpr bool IsLineEnd(char c) {
  return c == '\n' || c == '\r' || c == '\0';
}

// Whether a line has fewer than five characters (the filters skip those), without measuring the
// whole line.
inline bool ShorterThanFive(const char* line) {
  for (int i = 0; i < 5; ++i)
    if (line[i] == '\0') return true;
  return false;
}
