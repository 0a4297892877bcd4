/*
 * Gives report tests their hits by way of a real catalog: fields become fixed-width records, which
 * are written to a file, read back into the scan block and copied into the results slots. The work
 * blocks, the selection list and the marked count are globals that outlast a single test. LoadHits
 * therefore has to run before MarkHits, since it resets the count.
 */
#include "tests/report/report_fixture.h"

#include "catalog/catalog.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "report/report.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

// In the order of the values array below; the widths add up to 117.
constexpr int kWidths[kCatalogFieldCount] = {4, 20, 12, 3, 7, 1, 6, 64};

}  // namespace

std::string CatalogRecordString(const HitFields& fields) {
  const char* values[kCatalogFieldCount] = {fields.drive, fields.directory, fields.name, fields.version,
                                            fields.size,  fields.type,      fields.date, fields.description};
  // The leading blank brings the 117 field characters to the record's 118.
  std::string record = " ";
  for (int i = 0; i < kCatalogFieldCount; ++i) {
    std::string value = values[i] != nullptr ? values[i] : "";
    // Cuts as well as pads: a name "A" gains 11 blanks, while a 14-character name loses its last
    // two.
    value.resize(size_t(kWidths[i]), ' ');
    record += value;
  }
  return record;
}

void LoadHits(const std::string& folder, const std::vector<HitFields>& hits) {
  if (g_hResultsBuffer == 0) AllocateWorkBlocks();
  const std::string path = folder + "/hits.dbf";
  const std::string listing = folder + "/hits.idx";
  WriteWholeFile(listing, "listing\n");

  HFILE catalog = CreateCatalog(path.c_str(), kCatalogSchema, listing.c_str());
  ASSERT_GE(catalog, 0);
  for (const HitFields& hit : hits) ASSERT_TRUE(AppendRecord(catalog, CatalogRecordString(hit).c_str()));
  WriteRecordCount(catalog, DWORD(hits.size()));
  CloseCatalog(catalog);

  catalog = OpenCatalog(path.c_str(), FALSE);
  ASSERT_GE(catalog, 0);
  auto* scan = static_cast<char*>(GlobalLock(g_hScanBuffer));
  ASSERT_NE(scan, nullptr);
  const long bytes = long(hits.size()) * kCatalogRecordLength;
  // One read takes every record, so the scan block must have room for all the hits.
  ASSERT_EQ(ReadFile(catalog, scan, bytes), bytes);
  GlobalUnlock(g_hScanBuffer);
  CloseCatalog(catalog);
  // Slot i gets record i, so positions given to MarkHits are indexes into the hits vector.
  for (int i = 0; i < int(hits.size()); ++i) CopyHitRecord(i, i);
  g_markedCount = 0;
}

void MarkHits(const std::vector<int>& positions) {
  g_markedCount = 0;
  for (int position : positions) g_selectionList[g_markedCount++] = WORD(position);
}

std::time_t MarchFirst1994() {
  std::tm local{};
  local.tm_year = 94;
  local.tm_mon = 2;
  local.tm_mday = 1;
  local.tm_hour = 9;
  local.tm_min = 15;
  // Lets mktime work out whether daylight saving applies in the local zone.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::string MakeTestFolder(const char* name) {
  // One folder of this run's own, removed when the test program ends.
  static const TempFolder run("vantro-report");
  std::filesystem::path folder = run.path() / name;
  // A name used before in this run would still hold its old files.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::string ReadWholeFile(const std::string& path) {
  return testsupport::ReadAll(path);
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  testsupport::WriteAll(path, text);
}
