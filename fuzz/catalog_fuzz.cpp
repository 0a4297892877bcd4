// Fuzz target: an arbitrary file opened as a catalog and searched the way both programs search,
// every field of every hit read out of the scan buffer and the results buffer.
// Input: one byte of settings (bit 0 match case, bit 1 a date range, bit 2 the range's lower
// bound only, bits 3 to 7 a read of the file layer that fails with EIO: the Nth, 0 for none), the
// criteria up to the first line feed (directory, name and description parted by tabs), then the
// catalog file's bytes. Under the fault the search either reports a read error or finds exactly
// the hits it finds without one: a failed read is never a shorter success.
#include "catalog/catalog.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "platform/io_faults.h"
#include "search/search_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

class ReadEveryField : public SearchObserver {
 public:
  void OnRange(long recordCount) override { FUZZ_CHECK(recordCount >= 0); }
  bool OnHit(int scanSlot) override {
    char field[256];
    for (int f = 0; f < kCatalogFieldCount; ++f) {
      GetField(g_hScanBuffer, WORD(scanSlot), f, field);
      FUZZ_CHECK(std::strlen(field) < sizeof field);
    }
    if (hits_ < ResultsCapacity()) {
      CopyHitRecord(scanSlot, hits_);
      for (int f = 0; f < kCatalogFieldCount; ++f) GetField(g_hResultsBuffer, WORD(hits_), f, field);
    }
    return ++hits_ < kMaxHits;
  }
  void OnChunkDone(long) override {}

 private:
  int hits_ = 0;
};

void SetCriterion(Criteria criteria, int slot, std::string_view text) {
  size_t n = text.size() < size_t(kCriterionSize - 1) ? text.size() : size_t(kCriterionSize - 1);
  if (n > 0) std::memcpy(criteria[slot], text.data(), n);
  criteria[slot][n] = '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_hScanBuffer == 0) {
    AllocateWorkBlocks();
    std::atexit(FreeWorkBlocks);
  }
  if (size == 0) return 0;
  const uint8_t settings = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t feed = rest.find('\n');
  std::string_view criteriaText = feed == std::string_view::npos ? std::string_view() : rest.substr(0, feed);
  std::string_view file = feed == std::string_view::npos ? rest : rest.substr(feed + 1);

  Criteria criteria{};
  const int slots[] = {FIELD_DIRECTORY, FIELD_NAME, FIELD_DESCRIPT};
  for (int slot : slots) {
    size_t tab = criteriaText.find('\t');
    SetCriterion(criteria, slot, criteriaText.substr(0, tab));
    criteriaText = tab == std::string_view::npos ? std::string_view() : criteriaText.substr(tab + 1);
  }
  // A search needs one criterion at least, as the search dialog asks.
  if (criteria[FIELD_DIRECTORY][0] == '\0' && criteria[FIELD_NAME][0] == '\0' &&
      criteria[FIELD_DESCRIPT][0] == '\0')
    SetCriterion(criteria, FIELD_NAME, ".");
  g_matchCase = settings & 1;
  std::strcpy(g_dateFrom, settings & 2 ? "900101" : "");
  std::strcpy(g_dateTo, settings & 2 && !(settings & 4) ? "941231" : "");

  const std::string path =
      WriteScratchFile("fuzz.dbf", reinterpret_cast<const uint8_t*>(file.data()), file.size());
  long cleanHits = -1;
  for (const int nth : {0, settings >> 3}) {
    if (nth != 0) {
      char fault[32];
      std::snprintf(fault, sizeof fault, "read:%d:EIO", nth);
      FUZZ_CHECK(ArmIoFault(fault));
    }
    HFILE catalog = OpenCatalog(path.c_str(), FALSE);
    if (catalog >= 0) {
      g_searchRunning = 1;
      ReadEveryField observer;
      long hits = ScanCatalog(catalog, criteria, observer);
      FUZZ_CHECK(hits >= 0 && hits <= long(CatalogRecordCount()));
      if (nth == 0) cleanHits = hits;
      if (nth != 0 && CatalogReadError() == 0) FUZZ_CHECK(hits == cleanHits);
      g_searchRunning = 0;
      CloseCatalog(catalog);
    }
    DisarmIoFault();
    if (nth == 0 && (settings >> 3) == 0) break;
  }
  return 0;
}
