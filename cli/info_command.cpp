// `info`: what the desktop's Database Information dialog shows, and the catalog's schema; as
// text in the dialog's own date form, or as one JSON object with ISO dates for scripts.
#include "catalog/catalog.h"
#include "cli/catalog_search.h"
#include "cli/command.h"
#include "cli/console.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

class InfoCommand : public Command {
 public:
  const char* Name() const override { return "info"; }
  const char* Description() const override {
    return "Show a catalog's file date, index date, record count and fields";
  }
  void Define(CLI::App& app) override {
    app.add_option("CATALOG", catalog_, "The catalog file (.dbf)")->required();
    app.add_option("--format", format_, "Output form: text or json (one object, ISO dates)")
        ->check(CLI::IsMember({"text", "json"}));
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
      FormatCatalogDate(modified.year, modified.month, modified.day, fileDate, sizeof fileDate);
    }
    const CatalogDate index = CatalogIndexDate();
    char indexDate[32];
    FormatCatalogDate(index.year, index.month, index.day, indexDate, sizeof indexDate);
    const std::vector<FieldInfo> fields = CatalogFields();
    CloseCatalog(catalog);
    if (format_ == "json") return PrintJson(modified, index, fields);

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
  // The dates as YYYY-MM-DD: the file's from the clock, the index date from the header; null when
  // there is none (a header day that does not exist, such as 94/2/30 or 0/2/29).
  int PrintJson(const LocalDate& modified, const CatalogDate& index, const std::vector<FieldInfo>& fields) {
    nlohmann::ordered_json info;
    info["filename"] = catalog_;
    info["date"] = IsoDate(modified.year, modified.month, modified.day);
    info["index_date"] = IsoDate(index.year, index.month, index.day);
    info["records"] = static_cast<unsigned long>(CatalogRecordCount());
    info["record_size"] = unsigned(CatalogRecordLength());
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FieldInfo& field : fields) list.push_back({{"name", field.name}, {"length", field.length}});
    info["fields"] = list;
    // A path that is not valid UTF-8 (a name in another encoding) is written with U+FFFD for each
    // byte that is no character, as the search's JSON does: the output stays valid JSON.
    const std::string text = info.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitSuccess;
  }
  static nlohmann::ordered_json IsoDate(int year, int month, int day) {
    if (!IsCalendarDate(year, month, day)) return nullptr;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
  }

  std::string catalog_;
  std::string format_ = "text";
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand() {
  return std::make_unique<InfoCommand>();
}
