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
  long limit = 500;  // 0: no limit
};
void DefineSearchOptions(CLI::App& app, SearchOptions& options);
// A search needs text for at least one of the three fields: without, the desktop finds nothing,
// so the batch program takes it for a usage error and says why.
inline bool HasFieldCriterion(const SearchOptions& options) {
  return !options.directory.empty() || !options.name.empty() || !options.description.empty();
}
constexpr const char* kNoFieldCriterion =
    "give at least one of --dir, --name and --desc: a search without one finds nothing";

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
  long hits;
  bool limitReached;  // stopped by the limit or by the sink
};
// limit: hits at which the search stops (0: none).
SearchOutcome RunCatalogSearch(const std::string& catalogPath, const SearchOptions& options, long limit,
                               HitSink& sink);

// The fields of the catalog opened last, from its descriptor table.
struct FieldInfo {
  std::string name;  // the descriptor's name bytes, spaces removed
  int length;
  int offset;  // in the record, after the status byte
};
std::vector<FieldInfo> CatalogFields();

// The desktop search's messages, on standard error: a catalog that cannot be opened, and a search
// stopped at its limit of hits.
void ReportCatalogNotOpened(const std::string& catalogPath);
void ReportHitLimit(long hits);
