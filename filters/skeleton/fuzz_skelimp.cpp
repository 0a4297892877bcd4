// A libFuzzer target for the filter: every input is a listing, read to its end through the entry
// points as the host calls them. Besides the sanitizers it checks what the host relies on: each
// record ends inside the host's 200-byte buffer, and the progress figure never goes backwards
// nor past the size. Build it with Clang (see CMakeLists.txt) and run
//     build-fuzz/fuzz_skelimp -max_total_time=60 corpus/
// with a folder of sample listings as its corpus.
#include <vantro/filter_contract.h>
#include <vantro/platform/scripted.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string ListingPath() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/fuzz_skelimp." +
         std::to_string(getpid()) + ".lst";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Message boxes answer at once instead of waiting for a user.
  EnableScriptedMode(TRUE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ListingPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;

  int32_t maxlen = -1;
  if (OPENINDEXFILE(path.c_str(), &maxlen) != 1) std::abort();  // a readable listing must open
  if (maxlen != int32_t(size)) std::abort();
  // Exactly the host's size, so that the address sanitizer sees a write past it.
  auto record = std::make_unique<char[]>(FILTER_RECORD_BUFFER);
  int32_t position = 0;
  while (READNEXTRECORD(nullptr, record.get()) == 1) {
    if (std::memchr(record.get(), '\0', FILTER_RECORD_BUFFER) == nullptr) std::abort();
    const int32_t now = GETIMPORTSTATUS();
    if (now < position || now > maxlen) std::abort();
    position = now;
  }
  CLOSEINDEXFILE();
  std::remove(path.c_str());
  return 0;
}
