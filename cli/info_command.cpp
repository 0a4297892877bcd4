// `info`: what the desktop's Database Information dialog shows, and the catalog's schema.
#include "catalog/catalog.h"
#include "cli/catalog_search.h"
#include "cli/command.h"
#include "cli/console.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace {

class InfoCommand : public Command {
 public:
  const char* Name() const override { return "info"; }
  const char* Description() const override {
    return "Show a catalog's file date, index date, record count and fields";
  }
  void Define(CLI::App& app) override {
    app.add_option("CATALOG", catalog_, "The catalog file (.dbf)")->required();
  }
  int Execute() override {
    const HFILE catalog = OpenCatalog(catalog_.c_str(), FALSE);
    if (catalog < 0) {
      ReportCatalogNotOpened(catalog_);
      return kExitFailed;
    }
    // The dates as the dialog writes them: month/day/year, the year counted from 1900.
    LocalDate modified{};
    char fileDate[32] = "";
    if (FileModifiedLocalOf(catalog, &modified)) {
      std::snprintf(fileDate, sizeof fileDate, "%02d/%02d/%02d", modified.month, modified.day,
                    modified.year - 1900);
    }
    const BYTE* header = CatalogOpenedLast().header;
    char indexDate[32];
    std::snprintf(indexDate, sizeof indexDate, "%02d/%02d/%02d", header[2], header[3], header[1]);
    const std::vector<FieldInfo> fields = CatalogFields();
    CloseCatalog(catalog);

    std::printf("Filename:    %s\n", catalog_.c_str());
    std::printf("Date:        %s\n", fileDate);
    std::printf("Index date:  %s\n", indexDate);
    std::printf("# records:   %lu\n", static_cast<unsigned long>(CatalogRecordCount()));
    std::printf("Record size: %u\n", unsigned(CatalogRecordLength()));
    std::printf("Fields:\n");
    for (const FieldInfo& field : fields) {
      std::printf("  %-10s %3d\n", field.name.c_str(), field.length);
    }
    return kExitSuccess;
  }

 private:
  std::string catalog_;
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand() {
  return std::make_unique<InfoCommand>();
}
