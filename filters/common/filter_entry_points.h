// What a filter library tells the entry points it shares with the other filters
// (filter_entry_points.cpp, built into every library): its texts, whether its listing opens with
// a title line, how it reads on to its next record, whether it shows a negative read position,
// and whether it wants to know the listing's path. Everything else the six entry points and
// library start-up do alike.
#pragma once

#include "filters/common/filter_contract.h"
#include "platform/files.h"

struct FilterDescription {
  const char* name;            // the display name, copied into lpstrName
  const char* pattern;         // the file-dialog filter string, copied into lpstrExtention
  bool titleLine;              // the first line is the listing's title: read and dropped on opening
  bool showsNegativePosition;  // a negative read position is shown in a message box first
  // Reads on in the open listing until it has a record, stores it in `pr` (FILTER_RECORD_BUFFER
  // characters) and returns 1; 0 at the end of the listing, or after a fault the filter has
  // already reported in a message box owned by `owner`.
  FilterResult (*readNextRecord)(TextStream* listing, FilterWindow owner, char* pr);
  // Told the path the host named once the listing is open (and its title line read); null for a
  // filter that takes nothing from where its listing lies.
  void (*opened)(const char* fn) = nullptr;
};

// Each filter library defines its own, once.
extern const FilterDescription kFilter;
