// Hits for the report fuzz targets.
#include "fuzz/report_hits.h"

#include "catalog/catalog.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "report/report.h"

#include <cstdlib>
#include <string>

namespace {

// Builds one small catalog on disk through the program's own catalog calls, reads its records back
// into the scan buffer and copies each to the result of the same number. Marking is separate and
// can be repeated for every input, since it rewrites only the selection list and its count, but it
// means something only once the hits are loaded.
constexpr const int (&kWidths)[kCatalogFieldCount] = kCatalogFieldLengths;

const char* const kHits[kFuzzHitCount][kCatalogFieldCount] = {
    {"C:", "GAMES", "A.ZIP", "1.0", "1234", "W", "940301", "A game"},
    {"", "", "", "", "", "", "", ""},
    {"DDDD", "DIRECTORYDIRECTORY20", "NAMENAMENAME", "999", "9999999", "X", "991231",
     "A description that fills all sixty-four characters of its field"},
    {"\x81\xFF", "\xB0\xB1\xB2\xDB", "\xE4\xF6.\xFC", "\x01", "-12", "\x7F", "ABCDEF", "%d99 %filename \\n"},
    {"A:", "a/b\\c", ".", "1", "0", " ", "000000", "%"},
    {" ", " X ", "  Y  ", " ", "  12  ", " ", "  9 ", "   trailing blanks   "},
};

// Starts with the blank flag byte of a record that is not deleted, then pads or cuts each value to
// its column width, so an empty value becomes all blanks.
std::string RecordString(const char* const fields[kCatalogFieldCount]) {
  std::string record = " ";
  for (int i = 0; i < kCatalogFieldCount; ++i) {
    std::string value = fields[i];
    value.resize(size_t(kWidths[i]), ' ');
    record += value;
  }
  return record;
}

}  // namespace

void LoadFuzzHits() {
  static bool loaded = false;
  // Fuzz targets may call this for every input; only the first call does the work.
  if (loaded) return;
  loaded = true;
  AllocateWorkBlocks();
  std::atexit(FreeWorkBlocks);
  const std::string listing = WriteScratchFile("hits.idx", reinterpret_cast<const uint8_t*>("x\n"), 2);
  const std::string path = ScratchFolder() + "/hits.dbf";
  HFILE catalog = CreateCatalog(path.c_str(), kCatalogSchema, listing.c_str());
  FUZZ_CHECK(catalog >= 0);
  for (const auto& hit : kHits) FUZZ_CHECK(AppendRecord(catalog, RecordString(hit).c_str()));
  FUZZ_CHECK(WriteRecordCount(catalog, kFuzzHitCount));
  FUZZ_CHECK(CloseCatalog(catalog));
  // No seek precedes the read below, so it relies on the reopened catalog standing at its first
  // record.
  catalog = OpenCatalog(path.c_str(), FALSE);
  FUZZ_CHECK(catalog >= 0);
  auto* scan = static_cast<char*>(GlobalLock(g_hScanBuffer));
  const long bytes = long(kFuzzHitCount) * kCatalogRecordLength;
  FUZZ_CHECK(ReadFile(catalog, scan, bytes) == bytes);
  GlobalUnlock(g_hScanBuffer);
  CloseCatalog(catalog);
  for (int i = 0; i < kFuzzHitCount; ++i) CopyHitRecord(i, i);
}

void MarkFuzzHits(unsigned mask) {
  g_markedCount = 0;
  // Mask 0x45 gives the list 0, 2 and a count of 2: bit 6 has no hit and is ignored.
  for (int i = 0; i < kFuzzHitCount; ++i)
    if (mask & (1u << i)) g_selectionList[g_markedCount++] = WORD(i);
}
