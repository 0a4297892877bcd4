// `search`: the desktop search's hits, in its order, on standard output.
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
    return "Search a catalog as the desktop program does and print the hits";
  }
  void Define(CLI::App& app) override {
    app.add_option("CATALOG", catalog_, "The catalog file (.dbf)")->required();
    DefineSearchOptions(app, options_);
    app.add_option("--format", format_, "Output form: text, tsv, csv or json (JSON Lines)")
        ->check(CLI::IsMember({"text", "tsv", "csv", "json"}));
    app.add_flag("--raw", raw_,
                 "Keep trailing spaces; add each hit's record number, status byte and record in hex");
  }
  int Execute() override {
    HitFormat format = HitFormat::kText;
    ParseHitFormat(format_, &format);
    HitWriter writer(format, raw_, stdout);
    const SearchOutcome outcome = RunCatalogSearch(catalog_, options_, options_.limit, writer);
    CheckStandardOutput();
    if (outcome.limitReached) ReportHitLimit(options_.limit);
    return outcome.status;
  }

 private:
  std::string catalog_;
  SearchOptions options_;
  std::string format_ = "text";
  bool raw_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeSearchCommand() {
  return std::make_unique<SearchCommand>();
}
