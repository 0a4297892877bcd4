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
#include <strings.h>
#include <utility>

namespace {

// As the desktop, at most kCriterionChars characters of each criterion and 9 of each date.
constexpr size_t kDateChars = sizeof g_dateFrom - 1;

void PutCriterion(Criteria criteria, int slot, const std::string& utf8) {
  const std::string bytes = CriterionBytes(utf8);
  std::memcpy(criteria[slot], bytes.data(), bytes.size());
  criteria[slot][bytes.size()] = '\0';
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
    ++found_;
    // Past the limit the hits are only counted, so that the message can say how many there are.
    if (limit_ > 0 && hits_ >= limit_) {
      limitReached_ = true;
      return !StopWorkIfInterrupted();
    }
    const BYTE* record = base_ + size_t(scanSlot) * CatalogRecordLength();
    const bool more = sink_.OnHit(scanSlot, chunkStart_ + scanSlot, record);
    ++hits_;
    if (!more) {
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
  long found() const { return found_; }
  bool limitReached() const { return limitReached_; }

 private:
  HitSink& sink_;
  const BYTE* base_;
  long limit_;
  long chunkStart_ = 0;
  long hits_ = 0;
  long found_ = 0;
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

// One line when the index could not serve: a stale or damaged one always, a missing one only
// for a catalog large enough that an index speeds its searches up.
void ReportIndexUse(const std::string& catalogPath, IndexUse use, long records) {
  constexpr long kWorthAnIndex = 100000;
  const char* why = use == IndexUse::kStale     ? "the index beside the catalog is out of date"
                    : use == IndexUse::kDamaged ? "the index beside the catalog is damaged"
                    : use == IndexUse::kMissing && records >= kWorthAnIndex ? "the catalog has no index"
                                                                             : nullptr;
  if (why == nullptr) return;
  ReportLine(std::string(why) + "; searched without it (vantro-cli index " + catalogPath + " makes it)");
}

}  // namespace

void DefineSearchOptions(CLI::App& app, SearchOptions& options, const char* limitHelp) {
  app.add_option("--dir", options.directory,
                 "Text the Directory field must contain, anywhere in it (no wildcards)");
  app.add_option("--name", options.name, "Text the Name field must contain, anywhere in it (* and ? are "
                                         "plain characters)");
  app.add_option("--desc", options.description, "Text the Descript field must contain, anywhere in it");
  app.add_option("--from", options.from, "Earliest file date, YYMMDD or YYYY-MM-DD");
  app.add_option("--to", options.to, "Latest file date, YYMMDD or YYYY-MM-DD");
  app.add_flag("--case", options.matchCase, "Compare the texts with letter case");
  app.add_option("--limit", options.limit, limitHelp)->check(CLI::Validator(CheckHitCount, "N"));
}

bool IsCalendarDate(int year, int month, int day) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month >= 1 && month <= 12 && day >= 1 && day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

std::string CriterionBytes(const std::string& utf8) {
  // Typed text reaches the catalog's 8-bit text through the code page table, as on the desktop.
  const std::string bytes = Utf8ToCp437(utf8);
  return bytes.substr(0, size_t(kCriterionChars));
}

std::string SearchDateText(const std::string& text) {
  int year = 0, month = 0, day = 0;
  char end = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      text.find_first_not_of("0123456789-") != std::string::npos ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3)
    return text;
  // Six characters name the years 1940 to 2039 (a year below 40 is one after 1999).
  if (!IsCalendarDate(year, month, day) || year < 1940 || year > 2039) return text;
  char yymmdd[32];
  std::snprintf(yymmdd, sizeof yymmdd, "%02d%02d%02d", year % 100, month, day);
  return yymmdd;
}

std::string CheckSearchOptions(const SearchOptions& options) {
  if (options.directory.empty() && options.name.empty() && options.description.empty())
    return "give at least one of --dir, --name and --desc: a search without one finds nothing";
  const std::pair<const char*, const std::string*> dates[] = {{"--from", &options.from}, {"--to", &options.to}};
  for (const auto& [option, text] : dates) {
    char date[sizeof g_dateFrom];
    PutDate(date, SearchDateText(*text));
    if (!IsDateText(date) || SearchDateText(*text).size() > kDateChars)
      return std::string(option) + ": expected a date as YYMMDD or YYYY-MM-DD, got " + *text;
  }
  if (options.name.find_first_of("*?") != std::string::npos)
    ReportLine("--name: * and ? are matched as themselves; the text is found anywhere in the name");
  return {};
}

SearchOutcome RunCatalogSearch(const std::string& catalogPath, const SearchOptions& options, long limit,
                               HitSink& sink) {
  SearchOutcome outcome{1, 0, 0, false};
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
  PutDate(g_dateFrom, SearchDateText(options.from));
  PutDate(g_dateTo, SearchDateText(options.to));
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
  IndexUse use = IndexUse::kMissing;
  SearchCatalogIndexed(catalogPath.c_str(), catalog, criteria, observer, &use);
  if (scanBuffer != nullptr) GlobalUnlock(g_hScanBuffer);
  sink.OnEnd();
  // A catalog that could not be read to its end gave only part of its hits: that is a failure.
  const int readError = CatalogReadError();
  CloseCatalog(catalog);
  g_searchRunning = 0;
  if (readError != 0) {
    ReportLine(ProgramTextLine("Cannot read database file.") + FileCause(catalogPath, readError));
    return outcome;
  }

  ReportIndexUse(catalogPath, use, long(CatalogRecordCount()));
  outcome.hits = observer.hits();
  outcome.found = observer.found();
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
    // A catalog written by another dBase program may spell the schema's names in capitals.
    std::string name = Cp437ToUtf8(field.name);
    for (const auto& descriptor : kCatalogSchema) {
      if (descriptor[kDescriptorLength] == 0) break;
      const char* schemaName = reinterpret_cast<const char*>(descriptor);
      if (strncasecmp(schemaName, field.name, kDescriptorNameSize) == 0)
        name.assign(schemaName, strnlen(schemaName, kDescriptorNameSize));
    }
    // Every column of a row has a name of its own (a JSON object holds each key once): a name a
    // field before it has, or one of the columns besides the fields, gets "_2", "_3", ...
    auto taken = [&fields](const std::string& candidate) {
      for (const char* extra : {"catalog", "index", "status", "record"})
        if (strcasecmp(candidate.c_str(), extra) == 0) return true;
      for (const FieldInfo& earlier : fields)
        if (strcasecmp(candidate.c_str(), earlier.name.c_str()) == 0) return true;
      return false;
    };
    std::string unique = name;
    for (int n = 2; taken(unique); ++n) unique = name + "_" + std::to_string(n);
    fields.push_back(FieldInfo{unique, field.length, offset});
    offset += field.length;
  }
  return fields;
}

// The path is the user's own text, already UTF-8, so it does not go through the code page table
// as the program's message texts do.
void ReportCatalogNotOpened(const std::string& catalogPath) {
  ReportLine("cannot open the catalog" + CatalogCause(catalogPath));
}

void ReportHitLimit(long shown, long found, const char* what) {
  ReportLine("only the first " + std::to_string(shown) + " of " + std::to_string(found) + " hits " + what);
}
