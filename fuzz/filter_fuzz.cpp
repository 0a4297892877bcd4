// Fuzz target: an arbitrary listing read through one filter plug-in (FUZZ_FILTER_LIBRARY, loaded
// once through the filter host) to its end, as the import loop reads it. Each record must end
// inside the host's buffer, and the position the filter reports must stay within the listing.
#include "filters/common/filter_contract.h"
#include "fuzz/fuzz_support.h"
#include "import/filter_host.h"
#include "platform/scripted.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool loaded = [] {
    // Message boxes about a listing's faults are answered and recorded, never shown.
    EnableScriptedMode(TRUE);
    return LoadFilter(FUZZ_FILTER_LIBRARY) == 1;
  }();
  FUZZ_CHECK(loaded);
  const std::string path = WriteScratchFile("listing", data, size);
  int32_t length = -1;
  if (OpenIndexFile(path.c_str(), &length) == 0) return 0;
  FUZZ_CHECK(length == int32_t(size));
  // A heap buffer of exactly the contract's size, so a write past it is a finding.
  auto record = std::make_unique<char[]>(FILTER_RECORD_BUFFER);
  // Every record takes a line of the listing at least, so a filter that keeps on delivering
  // after that many has stopped reading.
  for (size_t delivered = 0;; ++delivered) {
    std::memset(record.get(), 0x7F, FILTER_RECORD_BUFFER);
    FilterResult got = ReadNextRecord(nullptr, record.get());
    if (!got) break;
    FUZZ_CHECK(delivered <= size);
    FUZZ_CHECK(std::memchr(record.get(), '\0', FILTER_RECORD_BUFFER) != nullptr);
    int32_t position = GetImportStatus();
    FUZZ_CHECK(position <= int32_t(size));
  }
  CloseIndexFile();
  ClearRecordedMessageBoxes();
  return 0;
}
