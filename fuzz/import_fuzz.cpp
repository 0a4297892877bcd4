// Fuzz target: an import through the MERA filter into an arbitrary existing catalog, appended to
// or replaced, as both programs run it. Whatever the catalog holds, a refused import (or a failed
// one that was to replace it) leaves it as it was, byte for byte; a finished one leaves a file that holds exactly the records its count
// says, and an append keeps every record that was both counted and whole before it.
// Input: one byte of settings (bit 0: a new catalog instead of an append; bit 1: Cancel at the
// record prompt; bits 2 and 3: the filter, MERA, CD-ROM, Halvex or FILES.BBS; bit 4: an I/O
// fault), two bytes giving the listing's length (low byte first), the listing, then the catalog
// file's bytes; with bit 4, the last byte is not the catalog's but chooses the call of the file
// layer that fails (its low 7 bits + 1) and how (bit 7: writes fail with ENOSPC from then on,
// else one call of any kind fails with EIO).
// Under a fault the same holds: a failed replacing import keeps the old catalog byte for byte, and
// a catalog written holds exactly the records its count says.
#include "catalog/catalog.h"
#include "fuzz/fuzz_support.h"
#include "import/filter_host.h"
#include "import/import_loop.h"
#include "platform/io_faults.h"
#include "platform/scripted.h"
#include "platform/window.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LRESULT BarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) return 1;
  return DefWindowProc(window, message, wParam, lParam);
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<none>";
  char chunk[16384];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(got));
  close(fd);
  return bytes;
}

unsigned Little(const std::string& bytes, size_t at, int width) {
  unsigned value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
  return value;
}

const char* const kFilters[] = {FUZZ_FILTER_LIBRARY, FUZZ_DISC_LIBRARY, FUZZ_HALVEX_LIBRARY, FUZZ_BBS_LIBRARY};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HWND counter = nullptr;
  static HWND bar = nullptr;
  if (bar == nullptr) {
    // Each run loads and frees the filter as the programs do; this extra load keeps the library
    // mapped in between, so the fuzzer's coverage counters inside it stay readable.
    for (const char* library : kFilters) FUZZ_CHECK(dlopen(library, RTLD_NOW | RTLD_NODELETE) != nullptr);
    EnableScriptedMode(TRUE);
    AllocateWorkBlocks();
    std::atexit(FreeWorkBlocks);
    WNDCLASS barClass{};
    barClass.lpfnWndProc = BarProc;
    barClass.lpszClassName = "FuzzBar";
    RegisterClass(&barClass);
    counter = CreateWindow("static", "", 0, 0, 0, 0, 0, nullptr, 101, nullptr, 0);
    bar = CreateWindow("FuzzBar", "", 0, 0, 0, 0, 0, nullptr, 500, nullptr, 0);
    FUZZ_CHECK(counter != nullptr && bar != nullptr);
  }
  if (size < 3) return 0;
  const bool fresh = data[0] & 1;
  const char* const filter = kFilters[(data[0] >> 2) & 3];
  const bool faulty = (data[0] & 16) != 0 && size > 3;
  const uint8_t faultByte = faulty ? data[size - 1] : 0;
  if (faulty) --size;
  const size_t listingLength = std::min(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
  // A FILES.BBS listing is found by its name.
  const std::string listing = WriteScratchFile(((data[0] >> 2) & 3) == 3 ? "FILES.BBS" : "LISTING", data + 3, listingLength);
  const std::string catalog = WriteScratchFile("fuzz.dbf", data + 3 + listingLength, size - 3 - listingLength);
  const std::string before = FileBytes(catalog);

  ClearScriptedQueues();
  ClearRecordedMessageBoxes();
  SetMessageBoxResponder([&](const MessageBoxRecord&) { return data[0] & 2 ? IDCANCEL : IDOK; });
  std::snprintf(g_indexPath, kPathSize, "%s", listing.c_str());
  std::snprintf(g_importCatalogPath, kPathSize, "%s", catalog.c_str());
  FUZZ_CHECK(LoadFilter(filter) == 1);
  g_importMode = fresh ? 0 : 1;
  g_importRunning = 1;
  if (faulty) {
    char fault[48];
    // A full disk refuses writes (and syncs) from then on; one call of any kind fails with EIO.
    std::snprintf(fault, sizeof fault, faultByte & 128 ? "write,sync:%d:ENOSPC:each" : "all:%d:EIO",
                  (faultByte & 127) + 1);
    FUZZ_CHECK(ArmIoFault(fault));
  }
  const ImportResult result = fresh ? ImportToNewCatalog(counter, bar) : AppendToCatalog(counter, bar);
  const bool fired = IoFaultFired();
  DisarmIoFault();
  g_importRunning = 0;
  g_importMode = 0;
  FreeFilter();
  SetMessageBoxResponder(nullptr);

  const std::string after = FileBytes(catalog);
  if (result.outcome == ImportOutcome::kCatalogFailed || result.outcome == ImportOutcome::kIndexFailed ||
      result.outcome == ImportOutcome::kFilesClash || result.oldCatalogKept) {
    FUZZ_CHECK(after == before);
  } else if (fired && after == "<none>") {
    // A catalog made anew whose header could not be written is removed (here: none was there).
  } else {
    FUZZ_CHECK(result.countWritten || fired);
    FUZZ_CHECK(after.size() >= 12);
    const unsigned count = Little(after, 4, 4);
    const unsigned headerLength = Little(after, 8, 2);
    const unsigned recordLength = Little(after, 10, 2);
    // Records begin at the header length, which may pad the header past the terminator.
    const size_t dataStart = headerLength;
    FUZZ_CHECK(headerLength > 32 && recordLength > 0);
    FUZZ_CHECK(after.size() == dataStart + size_t(count) * recordLength);
    if (!fresh) {
      FUZZ_CHECK(before.size() >= dataStart);
      // The header's layout and every counted, whole record of before are kept.
      FUZZ_CHECK(Little(before, 8, 2) == headerLength && Little(before, 10, 2) == recordLength);
      const size_t whole = (before.size() - dataStart) / recordLength;
      const size_t kept = std::min<size_t>(Little(before, 4, 4), whole);
      FUZZ_CHECK(count == kept + result.appended);
      FUZZ_CHECK(after.compare(32, dataStart - 32, before, 32, dataStart - 32) == 0);
      FUZZ_CHECK(after.compare(dataStart, kept * recordLength, before, dataStart, kept * recordLength) == 0);
    } else {
      FUZZ_CHECK(count == result.appended);
    }
  }
  EmptyScratchFolder();
  return 0;
}
