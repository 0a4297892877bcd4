// The file layer's system calls and, in a build with the tests, the fault seam over them: which
// calls are counted, which one fails and how. The seam's state is one program-wide record; the
// counting is atomic so a call from another thread neither tears it nor misses the Nth call.
#include "platform/core/io_calls.h"
#include "platform/io_faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind : unsigned {
  kOpen = 1u << 0,
  kRead = 1u << 1,
  kWrite = 1u << 2,
  kSync = 1u << 3,
  kTruncate = 1u << 4,
  kRename = 1u << 5,
  kClose = 1u << 6,
  kAll = (1u << 7) - 1,
};

#ifdef VANTRO_IO_FAULTS

constexpr int kShort = -1;  // the "error" of a short transfer

struct Seam {
  std::atomic<unsigned> kinds{0};
  std::atomic<long> calls{0};
  std::atomic<bool> fired{false};
  long nth = 0;
  int error = 0;
  bool each = false;
};

Seam g_seam;

const char* KindName(unsigned kind) {
  switch (kind) {
    case kOpen: return "open";
    case kRead: return "read";
    case kWrite: return "write";
    case kSync: return "sync";
    case kTruncate: return "truncate";
    case kRename: return "rename";
    default: return "close";
  }
}

// Written with the plain calls, so that noting a fault is no call of the seam's own.
void NoteFired(unsigned kind, long call) {
  const char* log = std::getenv("VANTRO_IO_FAULT_LOG");
  if (log == nullptr || log[0] == '\0') return;
  const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[64];
  const int length = std::snprintf(line, sizeof line, "fired %s %ld\n", KindName(kind), call);
  [[maybe_unused]] ssize_t put = write(fd, line, size_t(length));
  close(fd);
}

// 0: the call goes ahead; else the error it fails with (kShort: a short transfer).
int Fault(unsigned kind) {
  if ((g_seam.kinds.load(std::memory_order_relaxed) & kind) == 0) return 0;
  const long call = ++g_seam.calls;
  if (call < g_seam.nth || (call > g_seam.nth && !g_seam.each)) return 0;
  if (!g_seam.fired.exchange(true)) NoteFired(kind, call);
  return g_seam.error;
}

// The error a call that is not a transfer fails with when a short transfer was asked for.
int NotShort(int error) {
  return error == kShort ? EINTR : error;
}

// Half of what was asked, at least one byte short (a call for one byte moves none and fails).
size_t ShortCount(size_t count) {
  return count / 2;
}

int ErrorNamed(const char* name, size_t length) {
  static const struct {
    const char* name;
    int error;
  } kErrors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EINTR", EINTR}, {"EACCES", EACCES},
                 {"EROFS", EROFS},   {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG}, {"EPERM", EPERM},
                 {"short", kShort}};
  for (const auto& e : kErrors) {
    if (std::strlen(e.name) == length && std::strncmp(e.name, name, length) == 0) return e.error;
  }
  return 0;
}

unsigned KindsNamed(const char* text, size_t length) {
  static const struct {
    const char* name;
    unsigned kind;
  } kKinds[] = {{"all", kAll},         {"open", kOpen},     {"read", kRead},   {"write", kWrite},
                {"sync", kSync},       {"truncate", kTruncate}, {"rename", kRename}, {"close", kClose}};
  unsigned kinds = 0;
  while (length > 0) {
    const char* comma = static_cast<const char*>(std::memchr(text, ',', length));
    const size_t word = comma != nullptr ? size_t(comma - text) : length;
    unsigned found = 0;
    for (const auto& k : kKinds) {
      if (std::strlen(k.name) == word && std::strncmp(k.name, text, word) == 0) found = k.kind;
    }
    if (found == 0) return 0;
    kinds |= found;
    if (comma == nullptr) break;
    length -= word + 1;
    text = comma + 1;
  }
  return kinds;
}

// Arms the fault a program's environment names, once the library is loaded.
__attribute__((constructor)) void ArmFromEnvironment() {
  const char* fault = std::getenv("VANTRO_IO_FAULT");
  if (fault != nullptr && fault[0] != '\0') ArmIoFault(fault);
}

#else

int Fault(unsigned) {
  return 0;
}
int NotShort(int error) {
  return error;
}
size_t ShortCount(size_t count) {
  return count;
}

#endif

// A call of a kind that moves no bytes: 0 to go ahead, else the error set in errno.
bool Fails(unsigned kind) {
  const int error = NotShort(Fault(kind));
  if (error == 0) return false;
  errno = error;
  return true;
}

// A transfer: false with errno set when it fails; a short one has its count cut.
bool FailsTransfer(unsigned kind, size_t* count) {
  const int error = Fault(kind);
  if (error == 0) return false;
#ifdef VANTRO_IO_FAULTS
  if (error == kShort) {
    *count = ShortCount(*count);
    if (*count > 0) return false;
    errno = EINTR;
    return true;
  }
#else
  (void)count;
#endif
  errno = error;
  return true;
}

}  // namespace

#ifdef VANTRO_IO_FAULTS

BOOL ArmIoFault(const char* fault) {
  DisarmIoFault();
  if (fault == nullptr) return FALSE;
  const char* first = std::strchr(fault, ':');
  if (first == nullptr) return FALSE;
  const unsigned kinds = KindsNamed(fault, size_t(first - fault));
  char* end = nullptr;
  const long nth = std::strtol(first + 1, &end, 10);
  if (kinds == 0 || end == first + 1 || *end != ':' || nth < 1) return FALSE;
  const char* errorName = end + 1;
  const char* last = std::strchr(errorName, ':');
  const size_t errorLength = last != nullptr ? size_t(last - errorName) : std::strlen(errorName);
  const int error = ErrorNamed(errorName, errorLength);
  if (error == 0 || (last != nullptr && std::strcmp(last + 1, "each") != 0)) return FALSE;
  g_seam.nth = nth;
  g_seam.error = error;
  g_seam.each = last != nullptr;
  g_seam.kinds.store(kinds);
  return TRUE;
}

void DisarmIoFault() {
  g_seam.kinds.store(0);
  g_seam.calls.store(0);
  g_seam.fired.store(false);
}

long IoFaultCalls() {
  return g_seam.calls.load();
}

BOOL IoFaultFired() {
  return g_seam.fired.load() ? TRUE : FALSE;
}

#else

BOOL ArmIoFault(const char*) {
  return FALSE;
}
void DisarmIoFault() {}
long IoFaultCalls() {
  return 0;
}
BOOL IoFaultFired() {
  return FALSE;
}

#endif

namespace io {

// A call that a signal interrupted before it did anything is made again; close is not (the
// descriptor is gone whatever it returns).
int Open(const char* path, int flags, mode_t mode) {
  for (;;) {
    const int fd = Fails(kOpen) ? -1 : open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

ssize_t Read(int fd, void* buffer, size_t count) {
  if (FailsTransfer(kRead, &count)) return -1;
  return read(fd, buffer, count);
}

ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) {
  if (FailsTransfer(kRead, &count)) return -1;
  return pread(fd, buffer, count, offset);
}

ssize_t Write(int fd, const void* buffer, size_t count) {
  if (FailsTransfer(kWrite, &count)) return -1;
  return write(fd, buffer, count);
}

ssize_t WriteAt(int fd, const void* buffer, size_t count, off_t offset) {
  if (FailsTransfer(kWrite, &count)) return -1;
  return pwrite(fd, buffer, count, offset);
}

int Sync(int fd) {
  for (;;) {
    const int done = Fails(kSync) ? -1 : fsync(fd);
    if (done == 0 || errno != EINTR) return done;
  }
}

int Truncate(int fd, off_t length) {
  if (Fails(kTruncate)) return -1;
  return ftruncate(fd, length);
}

int Rename(const char* from, const char* to) {
  for (;;) {
    const int done = Fails(kRename) ? -1 : rename(from, to);
    if (done == 0 || errno != EINTR) return done;
  }
}

int Link(const char* from, const char* to) {
  for (;;) {
    const int done = Fails(kRename) ? -1 : link(from, to);
    if (done == 0 || errno != EINTR) return done;
  }
}

int Close(int fd) {
  if (Fails(kClose)) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return close(fd);
}

}  // namespace io
