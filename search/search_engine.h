// The search engine: scans an open catalog chunk by chunk through the scan buffer and collects
// the records that meet the criteria and the date range. Matching and the date rules are plain
// functions; ScanCatalog reports each hit to the caller's observer.
#pragma once

#include "platform/types.h"

constexpr int kCriteriaSlots = 15;
// One criterion: a buffer of kCriterionSize bytes holds at most kCriterionChars characters and
// its NUL; longer text typed or given is cut to that.
constexpr int kCriterionSize = 80;
constexpr int kCriterionChars = kCriterionSize - 1;
using Criteria = char[kCriteriaSlots][kCriterionSize];

// Program-wide search settings and flags.
extern int g_matchCase;        // 1: criteria compared with letter case
extern short g_searchRunning;  // set for the whole search; Cancel clears it
extern char g_dateFrom[10];    // From and To texts, up to 9 characters
extern char g_dateTo[10];

// The number a date text is compared by: six digits YYMMDD as YYYYMMDD, a year 40-99 in the
// 1900s and 00-39 in the 2000s; any other text its decimal value. Both programs compare dates
// through it alone.
long DateKey(const char* text);
// 1 when the record's date lies in the range (an empty, blank or zero date always does).
int DateInRange(const char* date, const char* from, const char* to);
// 1 when a From or To text is acceptable: empty, or six characters whose first two are a
// two-digit year or otherwise give 40 or more by their codes.
int IsDateText(const char* text);
// The first scan-buffer slot in [first, end) that matches, or -1 (none, or cancelled).
int MatchRecords(int first, int end, Criteria criteria);

// What a scan reports as it goes. OnHit gets the scan-buffer slot of a hit and returns false to
// end the search there.
class SearchObserver {
 public:
  virtual ~SearchObserver() = default;
  virtual void OnRange(long recordCount) = 0;
  virtual bool OnHit(int scanSlot) = 0;
  virtual void OnChunkDone(long position) = 0;
};
// Scans the catalog whose handle stands at its first record; returns the number of hits. A large
// catalog is read and matched on several threads; the observer is called on the calling thread
// only, with the hits in record order, exactly as a scan on one thread would call it.
long ScanCatalog(HFILE catalog, Criteria criteria, SearchObserver& observer);
// How a search went about it: through the index beside the catalog, or a scan, and why.
enum class IndexUse {
  kUsed,        // the index named the candidates
  kScanChosen,  // the index is good, but a scan is quicker for these criteria
  kMissing,     // no index beside the catalog
  kStale,       // an index made for another state of the catalog
  kDamaged,     // an index whose bytes do not hold together
};
// The same search as ScanCatalog, with the same hits in the same order, reported the same way,
// through the index beside the catalog at catalogPath when it matches the catalog and narrows
// these criteria to few records; otherwise the scan. *use (may be null) says which.
long SearchCatalogIndexed(const char* catalogPath, HFILE catalog, Criteria criteria, SearchObserver& observer,
                          IndexUse* use);
// The threads a scan may use: 0 (the default) as many as there are cores, at most four, for
// catalogs of eight chunks or more; n > 0 exactly n for any catalog of two chunks or more.
void SetScanThreads(int threads);
