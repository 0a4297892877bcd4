// `search`: the desktop search's hits, in its order, on standard output; over several catalogs,
// one after the other, each hit naming its catalog.
#include "catalog/catalog.h"
#include "cli/catalog_search.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/hit_writer.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace {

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
    DefineSearchOptions(app, options_);
    app.add_option("--format", format_,
                   "Output form: text, tsv, csv, jsonl (JSON Lines) or json (one JSON array)")
        ->check(CLI::IsMember({"text", "tsv", "csv", "jsonl", "json"}));
    app.add_flag("--raw", raw_,
                 "Keep trailing spaces; add each hit's record number, status byte and record in hex");
  }
  int Execute() override {
    if (!HasFieldCriterion(options_)) {
      ReportLine(kNoFieldCriterion);
      return kExitUsage;
    }
    HitFormat format = HitFormat::kText;
    ParseHitFormat(format_, &format);
    HitWriter writer(format, raw_, stdout);
    int width = 0;
    for (const std::string& catalog : catalogs_) width = std::max(width, CharCount(catalog));

    // The limit counts the hits of all the catalogs together; a catalog that cannot be opened is
    // reported and the others are searched all the same.
    int status = kExitSuccess;
    long hits = 0;
    bool limitReached = false;
    for (const std::string& catalog : catalogs_) {
      if (catalogs_.size() > 1) writer.SetCatalog(catalog, width);
      const long left = options_.limit == 0 ? 0 : options_.limit - hits;
      const SearchOutcome outcome = RunCatalogSearch(catalog, options_, left, writer);
      hits += outcome.hits;
      if (outcome.status != kExitSuccess) status = outcome.status;
      if (outcome.limitReached) {
        limitReached = true;
        break;
      }
      if (Interrupted()) break;
    }
    writer.Finish();
    CheckStandardOutput();
    if (limitReached) ReportHitLimit(options_.limit);
    return status;
  }

 private:
  std::vector<std::string> catalogs_;
  SearchOptions options_;
  std::string format_ = "text";
  bool raw_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeSearchCommand() {
  return std::make_unique<SearchCommand>();
}
