/*
 * Builds catalog bytes by hand and prepares a clean state for each test. MakeRecord and
 * DbaseHeader compose records and headers without the catalog code, so tests can compare that code
 * with independent bytes. WriteCatalog instead goes through the code itself: create, append,
 * rewrite the count, close. SetUp allocates the work blocks and resets the search globals, which
 * outlive a single test; TearDown frees the blocks before it drops the scratch folder.
 */
#include "tests/catalog/catalog_fixture.h"

#include "search/search_engine.h"
#include "tests/support/files.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::string Padded(const std::string& value, size_t width) {
  std::string text = value.substr(0, width);
  text.resize(width, ' ');
  return text;
}

}  // namespace

std::string MakeRecord(const RecordFields& f) {
  // The status byte comes first, so Drive starts at offset 1 and Directory at 5. The widths add up
  // to 1 + 4 + 20 + 12 + 3 + 7 + 1 + 6 + 64 = 118.
  std::string record(1, f.status);
  record += Padded("", 4) + Padded(f.directory, 20) + Padded(f.name, 12) + Padded("", 3) + Padded("1234", 7) +
            Padded("A", 1) + Padded(f.date, 6) + Padded(f.description, 64);
  return record;
}

std::string ReadBytes(const std::filesystem::path& path) {
  return testsupport::ReadAll(path);
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  testsupport::WriteAll(path, bytes);
}

std::string DbaseHeader(const std::vector<int>& fieldLengths, unsigned recordCount, unsigned char version) {
  std::string header(32, '\0');
  // One 32-byte block for the header, one for each field, and the terminator: eight fields give 32
  // * 9 + 1 = 289.
  const unsigned headerLength = 32 * unsigned(fieldLengths.size() + 1) + 1;
  unsigned recordLength = 1;
  for (int length : fieldLengths) recordLength += unsigned(length);
  header[0] = char(version);
  header[1] = 94;
  header[2] = 3;
  header[3] = 15;
  // Least significant byte first: 1000 is 0x3E8 and is stored as E8 03 00 00.
  for (int i = 0; i < 4; ++i) header[4 + i] = char(recordCount >> (8 * i));
  header[8] = char(headerLength);
  header[9] = char(headerLength >> 8);
  header[10] = char(recordLength);
  header[11] = char(recordLength >> 8);
  for (size_t i = 0; i < fieldLengths.size(); ++i) {
    std::string descriptor(32, '\0');
    const std::string name = "F" + std::to_string(i);
    descriptor.replace(0, name.size(), name);
    descriptor[11] = 'C';
    descriptor[16] = char(fieldLengths[i]);
    header += descriptor;
  }
  header += '\x0D';
  return header;
}

void CatalogTest::SetUp() {
  scratch_ = std::make_unique<TempFolder>("vantro-catalog");
  folder_ = scratch_->path();
  AllocateWorkBlocks();
  g_matchCase = 0;
  g_searchRunning = 1;
  g_dateFrom[0] = g_dateTo[0] = '\0';
}

void CatalogTest::TearDown() {
  FreeWorkBlocks();
  scratch_.reset();
}

std::string CatalogTest::WriteCatalog(const std::string& name, const std::vector<std::string>& records) {
  const std::string path = PathOf(name);
  const HFILE file = CreateCatalog(path.c_str(), kCatalogSchema, nullptr);
  EXPECT_GE(file, 0);
  for (const std::string& record : records) EXPECT_TRUE(AppendRecord(file, record.c_str()));
  EXPECT_TRUE(WriteRecordCount(file, DWORD(records.size())));
  EXPECT_TRUE(CloseCatalog(file));
  return path;
}

HFILE CatalogTest::OpenForSearch(const std::string& path) {
  const HFILE file = OpenCatalog(path.c_str(), FALSE);
  EXPECT_GE(file, 0) << path;
  return file;
}
