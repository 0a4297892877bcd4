// Fuzz target: a damaged index beside a catalog. The catalog is fixed (records of a few letters,
// made once); the input is damage done to its good index: the first byte picks how (0: the input
// is the whole index file; otherwise pairs of a position and a byte XOR-ed into the good index,
// or with bit 7 the good index cut at the input's length), the second the criterion. Whatever the
// damage, the search must give exactly the scan's hits in the scan's order.
#include "catalog/catalog.h"
#include "fuzz/fuzz_support.h"
#include "index/trigram_index.h"
#include "platform/files.h"
#include "search/search_engine.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

class Collect : public SearchObserver {
 public:
  void OnRange(long) override {}
  bool OnHit(int slot) override {
    hits.push_back(chunkStart + slot);
    return true;
  }
  void OnChunkDone(long position) override { chunkStart = position; }
  long chunkStart = 0;
  std::vector<long> hits;
};

std::string g_catalog;
std::string g_goodIndex;

void MakeCatalog() {
  // 1200 records of the schema, their fields drawn from a few letters so that criteria hit.
  std::string bytes(kCatalogHeaderLength, '\0');
  BYTE header[32] = {0x03, 94, 3, 15};
  const long count = 1200;
  for (int i = 0; i < 4; ++i) header[4 + i] = BYTE(count >> (8 * i));
  header[8] = BYTE(kCatalogHeaderLength);
  header[9] = BYTE(kCatalogHeaderLength >> 8);
  header[10] = BYTE(kCatalogRecordLength);
  std::memcpy(&bytes[0], header, 32);
  std::memcpy(&bytes[32], kCatalogSchema, 32 * kCatalogFieldCount);
  bytes[kCatalogHeaderLength - 1] = 0x0D;
  unsigned state = 12345;
  const char letters[] = "abcABC xyzXYZ.";
  for (long r = 0; r < count; ++r) {
    std::string record(kCatalogRecordLength, ' ');
    for (int i = 1; i < kCatalogRecordLength; ++i) {
      state = state * 1103515245u + 12345u;
      record[size_t(i)] = letters[(state >> 16) % (sizeof letters - 1)];
    }
    std::memcpy(&record[48], r % 3 ? "930615" : "950101", 6);
    bytes += record;
  }
  g_catalog = WriteScratchFile("index.dbf", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (WriteCatalogIndex(g_catalog, false) != IndexWrite::kWritten) std::abort();
  std::ifstream in(IndexPathFor(g_catalog), std::ios::binary);
  g_goodIndex.assign(std::istreambuf_iterator<char>(in), {});
}

std::vector<long> Search(const Criteria source, bool indexed) {
  Criteria criteria;
  std::memcpy(criteria, source, sizeof criteria);
  const HFILE catalog = OpenCatalog(g_catalog.c_str(), FALSE);
  FUZZ_CHECK(catalog >= 0);
  g_searchRunning = 1;
  Collect collect;
  if (indexed)
    SearchCatalogIndexed(g_catalog.c_str(), catalog, criteria, collect, nullptr);
  else
    ScanCatalog(catalog, criteria, collect);
  g_searchRunning = 0;
  CloseCatalog(catalog);
  return collect.hits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_hScanBuffer == 0) {
    AllocateWorkBlocks();
    std::atexit(FreeWorkBlocks);
    MakeCatalog();
  }
  if (size < 2) return 0;
  std::string index;
  if (data[0] == 0) {
    index.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  } else if (data[0] & 0x80) {
    index = g_goodIndex.substr(0, (size * 97) % (g_goodIndex.size() + 1));
  } else {
    index = g_goodIndex;
    for (size_t i = 2; i + 2 < size; i += 3) {
      const size_t at = ((size_t(data[i]) << 8 | data[i + 1]) * 131) % index.size();
      index[at] = char(index[at] ^ (data[i + 2] | 1));
    }
  }
  const std::string indexPath = IndexPathFor(g_catalog);
  {
    std::ofstream out(indexPath, std::ios::binary | std::ios::trunc);
    out.write(index.data(), std::streamsize(index.size()));
  }
  // Criteria of three to five letters, case as the byte says.
  static const char* const kWords[] = {"abc", "xyz.", "aBc X", "zz", "c.a", "ABCA", "yzx", ". a"};
  Criteria criteria{};
  std::strcpy(criteria[data[1] & 1 ? FIELD_NAME : FIELD_DESCRIPT], kWords[(data[1] >> 1) % 8]);
  g_matchCase = (data[1] >> 4) & 1;
  g_dateFrom[0] = g_dateTo[0] = '\0';
  if (data[1] & 0x20) std::strcpy(g_dateFrom, "940101");
  FUZZ_CHECK(Search(criteria, true) == Search(criteria, false));
  return 0;
}
