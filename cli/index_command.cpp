// `index`: makes, or makes anew, the trigram index beside a catalog, which searches then use
// while it matches the catalog. Imports keep it up to date themselves; this is for a catalog made
// or changed by another program, or an index that was deleted or went stale.
#include "catalog/catalog.h"
#include "cli/catalog_search.h"
#include "cli/command.h"
#include "cli/console.h"
#include "index/trigram_index.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

class IndexCommand : public Command {
 public:
  const char* Name() const override { return "index"; }
  const char* Description() const override {
    return "Make the index beside a catalog that speeds up searches for rare words";
  }
  void Define(CLI::App& app) override {
    app.add_option("CATALOG", catalog_, "The catalog file (.dbf)")->required();
  }
  int Execute() override {
    // The catalog is opened as a search opens it, so that a file a search would refuse is
    // refused here with the same message.
    const HFILE catalog = OpenCatalog(catalog_.c_str(), FALSE);
    if (catalog < 0) {
      ReportCatalogNotOpened(catalog_);
      return kExitFailed;
    }
    const unsigned long records = static_cast<unsigned long>(CatalogRecordCount());
    CloseCatalog(catalog);
    const std::string index = IndexPathFor(catalog_);
    errno = 0;
    switch (WriteCatalogIndex(catalog_, false)) {
      case IndexWrite::kWritten:
        std::printf("%s: %lu records indexed\n", index.c_str(), records);
        return kExitSuccess;
      case IndexWrite::kCatalogUnreadable:
        ReportLine("cannot read the catalog: " + catalog_ + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
        return kExitFailed;
      case IndexWrite::kWriteFailed:
        ReportLine("cannot write the index: " + index + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
        return kExitFailed;
    }
    return kExitFailed;
  }

 private:
  std::string catalog_;
};

}  // namespace

std::unique_ptr<Command> MakeIndexCommand() {
  return std::make_unique<IndexCommand>();
}
