// Loaded into the desktop program by the on-screen test (LD_PRELOAD): every read of a whole
// chunk of a catalog waits SLOW_READS_MS milliseconds first, so that a search of a catalog of
// a few megabytes keeps its progress dialog on screen for as long as the test looks at it.
// Small reads (headers, field tables) and every other call go through unchanged.
#include <dlfcn.h>
#include <sys/types.h>
#include <time.h>

#include <cstdlib>

namespace {

using ReadAt = ssize_t (*)(int, void*, size_t, off_t);

constexpr size_t kChunkRead = 16 * 1024;

void WaitBeforeChunk(size_t count) {
  static const long ms = [] {
    const char* value = std::getenv("SLOW_READS_MS");
    return value ? std::strtol(value, nullptr, 10) : 0L;
  }();
  if (count < kChunkRead || ms <= 0) return;
  timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

ReadAt Next(const char* name) {
  return reinterpret_cast<ReadAt>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  static const ReadAt next = Next("pread");
  WaitBeforeChunk(count);
  return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  static const ReadAt next = Next("pread64");
  WaitBeforeChunk(count);
  return next(fd, buffer, count, offset);
}

}  // extern "C"
