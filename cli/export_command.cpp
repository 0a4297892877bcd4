// `export`: every record of a catalog, in its order, on standard output as csv, tsv, JSON Lines
// or one JSON array, for moving a catalog into another tool. Records marked deleted are written
// too (their status column says so): the file's records are all there is to move.
#include "catalog/catalog.h"
#include "cli/catalog_search.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/hit_writer.h"
#include "platform/files.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <memory>

namespace {

// Records are read some 64 KiB at a time.
constexpr long kReadBytes = 64 * 1024;

class ExportCommand : public Command {
 public:
  const char* Name() const override { return "export"; }
  const char* Description() const override { return "Write every record of a catalog (csv, tsv, json)"; }
  void Define(CLI::App& app) override {
    app.add_option("CATALOG", catalog_, "The catalog file (.dbf)")->required();
    DefineOutputOptions(app, output_, {"csv", "tsv", "jsonl", "json"});
  }
  int Execute() override;

 private:
  std::string catalog_;
  OutputOptions output_;
};

int ExportCommand::Execute() {
  OutputSettings settings = StandardOutputSettings(output_);
  settings.highlight = false;
  HitWriter writer(settings, stdout);
  const HFILE catalog = OpenCatalog(catalog_.c_str(), FALSE);
  if (catalog < 0) {
    ReportCatalogNotOpened(catalog_);
    return kExitFailed;
  }
  writer.AddCatalog(catalog_, CatalogFields());
  writer.SetCatalog(catalog_);
  const std::string columns = writer.ChooseColumns(output_.fields, false);
  if (!columns.empty()) {
    CloseCatalog(catalog);
    ReportLine(columns);
    return kExitUsage;
  }
  const long length = CatalogRecordLength();
  const long count = long(CatalogRecordCount());
  const long perRead = length > 0 && length < kReadBytes ? kReadBytes / length : 1;
  auto buffer = std::make_unique<BYTE[]>(size_t(perRead) * size_t(length > 0 ? length : 1));
  writer.OnStart();
  long done = 0;
  int readError = 0;
  bool shortFile = false;
  while (done < count && length > 0 && !StopWorkIfInterrupted()) {
    const long want = (count - done < perRead ? count - done : perRead) * length;
    long got = 0;
    while (got < want) {
      errno = 0;
      const long n = ReadFile(catalog, buffer.get() + got, want - got);
      if (n < 0) readError = errno != 0 ? errno : EIO;
      if (n <= 0) break;
      got += n;
    }
    for (long at = 0; at + length <= got; at += length) writer.OnHit(0, done++, buffer.get() + at);
    if (got < want) {
      shortFile = readError == 0;
      break;
    }
  }
  writer.OnEnd();
  writer.Finish();
  CloseCatalog(catalog);
  if (!CheckStandardOutput()) return kExitFailed;  // main says why
  if (Interrupted()) {
    ReportLine("export cancelled after " + std::to_string(done) + " records");
    return kExitFailed;
  }
  if (readError != 0) {
    ReportLine("cannot read the catalog" + FileCause(catalog_, readError));
    return kExitFailed;
  }
  if (shortFile) {
    ReportLine("cannot read the catalog: " + catalog_ + ": it ends after " + std::to_string(done) + " of its " +
               std::to_string(count) + " records");
    return kExitFailed;
  }
  return kExitSuccess;
}

}  // namespace

std::unique_ptr<Command> MakeExportCommand() {
  return std::make_unique<ExportCommand>();
}
