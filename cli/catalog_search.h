// The search options that `search` and `report` share, and one search run over a catalog with
// the desktop's rules: the catalog opened first, then the date texts checked, then the scan with
// the same criteria slots, case setting and date range. Hits are handed over as scan-buffer slots
// while the chunk that holds them is in the buffer.
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

struct SearchOptions {
  std::string directory;
  std::string name;
  std::string description;
  std::string from;
  std::string to;
  bool matchCase = false;
  long limit = -1;  // --limit; 0: no limit, -1: not given
};
// limitHelp: what --limit says of its default.
void DefineSearchOptions(CLI::App& app, SearchOptions& options, const char* limitHelp);
// The checks of the options before anything is opened: at least one field criterion (without,
// the desktop finds nothing, so the batch program takes it for a usage error and says why) and
// dates it understands. Returns the message for a usage error, or an empty text. Says on
// standard error that * and ? in --name are plain characters.
std::string CheckSearchOptions(const SearchOptions& options);
// True for a day that exists in the Gregorian calendar.
bool IsCalendarDate(int year, int month, int day);
// A criterion as the search compares it: code page 437 bytes, at most kCriterionChars of them.
std::string CriterionBytes(const std::string& utf8);
// A date as the search takes it: YYMMDD as given, and an ISO date (1994-03-15) of the years the
// six characters can name turned into them; anything else stays as it is, to be refused.
std::string SearchDateText(const std::string& text);

class HitSink {
 public:
  virtual ~HitSink() = default;
  // Once the catalog is open and the dates are accepted, before the first hit.
  virtual void OnStart() {}
  // scanSlot: where the record lies in the scan buffer; recordIndex: its number in the file,
  // 0 for the first record; record: its bytes in the scan buffer, which stays locked for the
  // hits of one chunk. Returns false to end the search there.
  virtual bool OnHit(int scanSlot, long recordIndex, const BYTE* record) = 0;
  // After the last hit, whichever way the search ended.
  virtual void OnEnd() {}
};

struct SearchOutcome {
  int status;  // exit status: 0, or 1 after a reported failure or Ctrl-C
  long hits;   // handed to the sink
  long found;  // the hits there are: past the limit they are counted, not handed over
  bool limitReached;  // the limit or the sink kept hits back
};
// limit: hits handed to the sink (0: all); the scan goes on past it only to count them.
SearchOutcome RunCatalogSearch(const std::string& catalogPath, const SearchOptions& options, long limit,
                               HitSink& sink);

// The fields of the catalog opened last, from its descriptor table.
struct FieldInfo {
  // The canonical name (Drive, Directory, ...) whatever letter case the descriptor uses; any
  // other field keeps the descriptor's name, spaces removed. A name that an earlier field of the
  // catalog has, or that is catalog, index, status or record, gets "_2" (or "_3", ...).
  std::string name;
  int length;
  int offset;  // in the record, after the status byte
};
std::vector<FieldInfo> CatalogFields();

// The messages, on standard error: a catalog that cannot be opened, and hits that a limit kept
// back ("only the first N of M hits " + what).
void ReportCatalogNotOpened(const std::string& catalogPath);
void ReportHitLimit(long shown, long found, const char* what);
