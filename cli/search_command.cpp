// `search`: the desktop search's hits, in its order, on standard output; over several catalogs,
// one after the other, each hit naming its catalog. The exit status is grep's: 0 when something
// was found, 1 when nothing was, 2 on any error.
#include "catalog/catalog.h"
#include "cli/catalog_search.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/hit_writer.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kExitNoHits = 1;
constexpr int kExitError = 2;

// Where a person reads the hits (standard output a terminal) the desktop's 500 is the default,
// so that a common word does not flood the screen; a pipe or a file gets every hit.
constexpr long kTerminalLimit = kMaxHits;

class SearchCommand : public Command {
 public:
  const char* Name() const override { return "search"; }
  const char* Description() const override {
    return "Search catalogs as the desktop program does and print the hits";
  }
  void Define(CLI::App& app) override {
    app.add_option("CATALOG", catalogs_,
                   "The catalog files (.dbf); with several, a catalog column names each hit's")
        ->required();
    DefineSearchOptions(app, options_,
                        "Show at most N hits (0: no limit; default: 500 on a terminal, else no limit)");
    DefineOutputOptions(app, output_, {"text", "tsv", "csv", "jsonl", "json"});
    app.add_flag("--count", count_, "Print only the number of hits");
    app.footer(
        "A record is a hit when each text given occurs anywhere in its field (a substring, any letter\n"
        "case unless --case; no wildcards) and its date lies in the range. Exit status: 0 when there\n"
        "was a hit, 1 when there was none, 2 on an error.");
  }
  int Execute() override;

 private:
  std::vector<std::string> catalogs_;
  SearchOptions options_;
  OutputOptions output_;
  bool count_ = false;
};

// A hit sink that only counts.
class CountingSink : public HitSink {
 public:
  bool OnHit(int, long, const BYTE*) override { return true; }
};

int SearchCommand::Execute() {
  const std::string usage = CheckSearchOptions(options_);
  if (!usage.empty()) {
    ReportLine(usage);
    return kExitUsage;
  }
  const long limit = options_.limit >= 0          ? options_.limit
                     : count_                     ? 0
                     : isatty(STDOUT_FILENO) != 0 ? kTerminalLimit
                                                  : 0;
  HitWriter writer(StandardOutputSettings(output_), stdout);
  // The columns are the union of the catalogs' fields, so every catalog is asked for its own
  // first; one that cannot be opened is reported when it is searched. One that opened then but
  // not now, or the other way round, is not searched: its rows would not match the columns.
  std::vector<bool> fieldsKnown;
  // The message for each one that cannot be opened, with its cause as it is now: a later open
  // sets the cause anew.
  std::vector<std::string> notOpened;
  for (const std::string& catalog : catalogs_) {
    const HFILE file = OpenCatalog(catalog.c_str(), FALSE);
    fieldsKnown.push_back(file >= 0);
    notOpened.push_back(file >= 0 ? std::string() : "cannot open the catalog" + CatalogCause(catalog));
    if (file < 0) continue;
    writer.AddCatalog(catalog, CatalogFields());
    CloseCatalog(file);
  }
  const std::string columns = writer.ChooseColumns(output_.fields, catalogs_.size() > 1);
  if (!columns.empty()) {
    ReportLine(columns);
    return kExitUsage;
  }
  writer.HighlightMatches("Directory", CriterionBytes(options_.directory), options_.matchCase);
  writer.HighlightMatches("Name", CriterionBytes(options_.name), options_.matchCase);
  writer.HighlightMatches("Descript", CriterionBytes(options_.description), options_.matchCase);

  // The limit counts the hits of all the catalogs together; a catalog that cannot be opened is
  // reported and the others are searched all the same.
  CountingSink counter;
  HitSink& sink = count_ ? static_cast<HitSink&>(counter) : writer;
  bool failed = false;
  long shown = 0, found = 0;
  for (size_t i = 0; i < catalogs_.size(); ++i) {
    const std::string& catalog = catalogs_[i];
    if (!fieldsKnown[i]) {
      ReportLine(notOpened[i]);
      failed = true;
      continue;
    }
    writer.SetCatalog(catalog);
    const long left = limit == 0 ? 0 : (shown < limit ? limit - shown : -1);
    if (left < 0) {
      // The limit is reached: the remaining catalogs are only counted.
      CountingSink skipped;
      const SearchOutcome outcome = RunCatalogSearch(catalog, options_, 0, skipped);
      found += outcome.found;
      failed |= outcome.status != kExitSuccess;
    } else {
      const SearchOutcome outcome = RunCatalogSearch(catalog, options_, left, sink);
      shown += outcome.hits;
      found += outcome.found;
      failed |= outcome.status != kExitSuccess;
    }
    if (Interrupted()) break;
  }
  if (count_) {
    std::printf("%ld\n", shown);
  } else {
    writer.Finish();
  }
  if (!CheckStandardOutput()) {
    ReportStandardOutputError();
    return kExitError;
  }
  if (shown < found) ReportHitLimit(shown, found, count_ ? "counted" : "shown; --limit 0 shows them all");
  if (failed) return kExitError;
  return shown > 0 ? kExitSuccess : kExitNoHits;
}

}  // namespace

std::unique_ptr<Command> MakeSearchCommand() {
  return std::make_unique<SearchCommand>();
}
