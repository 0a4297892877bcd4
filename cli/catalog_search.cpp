// One search run for the batch program, driven through ScanCatalog with an observer of our own so
// that the number of hits is not bound to the desktop's results list.
#include "cli/catalog_search.h"

#include "catalog/catalog.h"
#include "cli/console.h"
#include "platform/codepage.h"
#include "platform/memory.h"
#include "search/search_engine.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// As the desktop, at most kCriterionChars characters of each criterion and 9 of each date.
constexpr size_t kDateChars = sizeof g_dateFrom - 1;

void PutCriterion(Criteria criteria, int slot, const std::string& utf8) {
  // Typed text reaches the catalog's 8-bit text through the code page table, as on the desktop.
  const std::string bytes = Utf8ToCp437(utf8);
  const size_t n = bytes.size() < size_t(kCriterionChars) ? bytes.size() : size_t(kCriterionChars);
  std::memcpy(criteria[slot], bytes.data(), n);
  criteria[slot][n] = '\0';
}

void PutDate(char* dest, const std::string& utf8) {
  const std::string bytes = Utf8ToCp437(utf8);
  const size_t n = bytes.size() < kDateChars ? bytes.size() : kDateChars;
  std::memcpy(dest, bytes.data(), n);
  dest[n] = '\0';
}

class Observer : public SearchObserver {
 public:
  // base: the scan buffer, locked by the caller for the whole search.
  Observer(HitSink& sink, long limit, const BYTE* base) : sink_(sink), base_(base), limit_(limit) {}
  void OnRange(long) override {}
  bool OnHit(int scanSlot) override {
    if (base_ == nullptr) return false;
    const BYTE* record = base_ + size_t(scanSlot) * CatalogRecordLength();
    const bool more = sink_.OnHit(scanSlot, chunkStart_ + scanSlot, record);
    ++hits_;
    if (!more || (limit_ > 0 && hits_ >= limit_)) {
      limitReached_ = true;
      return false;
    }
    return !StopWorkIfInterrupted();
  }
  // The position after a chunk is the number of records read so far: where the next chunk starts.
  void OnChunkDone(long position) override {
    chunkStart_ = position;
    StopWorkIfInterrupted();
  }
  long hits() const { return hits_; }
  bool limitReached() const { return limitReached_; }

 private:
  HitSink& sink_;
  const BYTE* base_;
  long limit_;
  long chunkStart_ = 0;
  long hits_ = 0;
  bool limitReached_ = false;
};

// A number of hits: digits only, 0 or more, small enough to hold.
std::string CheckHitCount(const std::string& text) {
  errno = 0;
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (digits) std::strtol(text.c_str(), nullptr, 10);
  if (!digits || errno == ERANGE) return "expected a number of hits, 0 or more, got " + text;
  return {};
}

}  // namespace

void DefineSearchOptions(CLI::App& app, SearchOptions& options) {
  app.add_option("--dir", options.directory, "Text the Directory field must contain");
  app.add_option("--name", options.name, "Text the Name field must contain");
  app.add_option("--desc", options.description, "Text the Descript field must contain");
  app.add_option("--from", options.from, "Earliest file date, YYMMDD");
  app.add_option("--to", options.to, "Latest file date, YYMMDD");
  app.add_flag("--case", options.matchCase, "Compare the texts with letter case");
  app.add_option("--limit", options.limit, "Stop after N hits (default 500; 0: no limit)")
      ->check(CLI::Validator(CheckHitCount, "N"));
}

SearchOutcome RunCatalogSearch(const std::string& catalogPath, const SearchOptions& options, long limit,
                               HitSink& sink) {
  SearchOutcome outcome{1, 0, false};
  g_searchRunning = 1;
  const HFILE catalog = OpenCatalog(catalogPath.c_str(), FALSE);
  if (catalog < 0) {
    g_searchRunning = 0;
    ReportCatalogNotOpened(catalogPath);
    return outcome;
  }

  Criteria criteria{};
  PutCriterion(criteria, FIELD_DIRECTORY, options.directory);
  PutCriterion(criteria, FIELD_NAME, options.name);
  PutCriterion(criteria, FIELD_DESCRIPT, options.description);
  PutDate(g_dateFrom, options.from);
  PutDate(g_dateTo, options.to);
  if (!IsDateText(g_dateFrom) || !IsDateText(g_dateTo)) {
    CloseCatalog(catalog);
    g_searchRunning = 0;
    ReportProgramText("Dates have to be enter as:\nYYMMDD");
    return outcome;
  }
  g_matchCase = options.matchCase ? 1 : 0;

  sink.OnStart();
  // The work blocks stay where they are for the program's life, so one lock serves every hit.
  const BYTE* scanBuffer = static_cast<const BYTE*>(GlobalLock(g_hScanBuffer));
  Observer observer(sink, limit, scanBuffer);
  ScanCatalog(catalog, criteria, observer);
  if (scanBuffer != nullptr) GlobalUnlock(g_hScanBuffer);
  sink.OnEnd();
  CloseCatalog(catalog);
  g_searchRunning = 0;

  outcome.hits = observer.hits();
  outcome.limitReached = observer.limitReached();
  if (Interrupted()) {
    ReportLine("search cancelled");
    return outcome;
  }
  outcome.status = 0;
  return outcome;
}

std::vector<FieldInfo> CatalogFields() {
  std::vector<FieldInfo> fields;
  int offset = 0;
  CatalogFieldInfo field;
  for (int i = 0; CatalogFieldAt(i, &field); ++i) {
    fields.push_back(FieldInfo{Cp437ToUtf8(field.name), field.length, offset});
    offset += field.length;
  }
  return fields;
}

// The path is the user's own text, already UTF-8, so it does not go through the code page table
// as the program's message texts do; the message's line break becomes a space all the same.
void ReportCatalogNotOpened(const std::string& catalogPath) {
  ReportLine("The database (" + catalogPath + ") could not be opened." + CatalogCause(catalogPath));
}

void ReportHitLimit(long hits) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Only the first %ld records will\nbe shown.  You have to narrow down\nyour search.\n", hits);
  ReportProgramText(text);
}
