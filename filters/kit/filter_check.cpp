// vantro-filter-check: loads a filter plug-in as the host does and runs it against the listings
// it is given and against hostile listings of its own, each run in a child process with a time
// limit on every call, the host's buffers fenced by guard pages and guard bytes. It reports every
// fault it sees (a record longer than the layout, a write past a buffer, progress that goes
// backwards or past the size, a call that does not return, an exception, a crash) and exits 1 when
// there was any, 0 when there was none, 2 on a usage error.
#include "filters/common/filter_contract.h"
#include "import/filter_host.h"
#include "platform/library.h"
#include "platform/scripted.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "Usage: vantro-filter-check [--timeout SECONDS] [--no-large] FILTER.so [LISTING...]\n"
    "Loads FILTER.so as Vantro does and runs it on each LISTING and on hostile listings of its own\n"
    "(empty, binary bytes, NUL bytes, lines of 10,000 bytes, no final line end, CR line ends, a\n"
    "3 GiB sparse file), each in a child process. Reports every fault: a record that is not the\n"
    "layout's 118 characters, a write past one of the host's buffers, progress that goes backwards\n"
    "or past the size, a call that does not return within the time limit (10 s unless told), an\n"
    "exception or a crash. Exit status: 0 no fault, 1 faults, 2 usage.\n"
    "  --timeout SECONDS  the longest one call may take\n"
    "  --no-large         leave out the 3 GiB sparse file\n";

// What each call of the filter is named in reports.
enum Call : int { kNoCall, kLoad, kGetFilterInfo, kOpen, kRead, kStatus, kClose };
const char* const kCallNames[] = {"",       "loading (LIBMAIN)", "GETFILTERINFO", "OPENINDEXFILE",
                                  "READNEXTRECORD", "GETIMPORTSTATUS", "CLOSEINDEXFILE"};

// Shared between the parent and the child running the filter: which call runs, since when.
struct Watch {
  std::atomic<int> call;  // the call running, or the last one run
  std::atomic<bool> running;
  std::atomic<long> number;     // READNEXTRECORD calls so far
  std::atomic<long long> since;  // CLOCK_MONOTONIC, in milliseconds
};
Watch* watch = nullptr;
int reportFd = -1;  // the child's end of the fault pipe

long long NowMs() {
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// A fault or a note from the child: one line on the pipe, written with write() alone, so that a
// signal handler may use it too.
void Send(const char* kind, const std::string& text) {
  std::string line = std::string(kind) + text + "\n";
  const char* at = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = write(reportFd, at, left);
    if (n <= 0) return;
    at += n;
    left -= std::size_t(n);
  }
}
void Fault(const std::string& text) {
  Send("F", text);
}
void Note(const std::string& text) {
  Send("N", text);
}

std::string CallName() {
  const int call = watch->call.load();
  std::string name = kCallNames[call];
  if (call == kRead || call == kStatus) name += " (call " + std::to_string(watch->number.load()) + ")";
  return name;
}

// A buffer of the host's exact size whose last byte touches an inaccessible page, so that a write
// past it stops the child at once, with guard bytes before it that are checked after every call.
struct GuardedBuffer {
  std::size_t size = 0;
  const char* name = "";
  unsigned char* page = nullptr;  // the accessible page
  unsigned char* data = nullptr;  // where the buffer starts
  static constexpr unsigned char kGuard = 0xA5;
  static constexpr std::size_t kGuardBytes = 64;
};
// A run fences at most a few buffers; they live as long as the child does.
GuardedBuffer guardedBuffers[8];
std::size_t guardedCount = 0;

GuardedBuffer* MakeGuarded(std::size_t size, const char* name) {
  const std::size_t pageSize = std::size_t(sysconf(_SC_PAGESIZE));
  if (guardedCount == std::size(guardedBuffers)) return nullptr;
  auto* base = static_cast<unsigned char*>(
      mmap(nullptr, 3 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (base == MAP_FAILED) return nullptr;
  mprotect(base, pageSize, PROT_NONE);
  mprotect(base + 2 * pageSize, pageSize, PROT_NONE);
  GuardedBuffer* buffer = &guardedBuffers[guardedCount];
  buffer->size = size;
  buffer->name = name;
  buffer->page = base + pageSize;
  buffer->data = base + 2 * pageSize - size;
  std::memset(buffer->page, GuardedBuffer::kGuard, pageSize);
  ++guardedCount;
  return buffer;
}

// Whether the guard bytes before a buffer still hold; reports the first write before it.
bool GuardHolds(GuardedBuffer& buffer) {
  const unsigned char* from = buffer.data - GuardedBuffer::kGuardBytes;
  for (const unsigned char* at = from; at < buffer.data; ++at) {
    if (*at != GuardedBuffer::kGuard) {
      Fault(CallName() + " wrote " + std::to_string(buffer.data - at) + " bytes before the start of the " +
            std::to_string(buffer.size) + "-byte " + buffer.name);
      std::memset(const_cast<unsigned char*>(from), GuardedBuffer::kGuard, GuardedBuffer::kGuardBytes);
      return false;
    }
  }
  return true;
}

// A write into a guard page: named, then the child ends.
void OnSegv(int signal, siginfo_t* info, void*) {
  const std::size_t pageSize = std::size_t(sysconf(_SC_PAGESIZE));
  const auto* address = static_cast<const unsigned char*>(info->si_addr);
  for (std::size_t i = 0; i < guardedCount; ++i) {
    const GuardedBuffer* buffer = &guardedBuffers[i];
    const unsigned char* end = buffer->data + buffer->size;
    if (address >= end && address < end + pageSize) {
      Fault(CallName() + " wrote past the end of the " + std::to_string(buffer->size) + "-byte " + buffer->name);
      _exit(3);
    }
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void OnTerminate() {
  Fault(CallName() + " ended the program through std::terminate (an exception that could not leave it)");
  _exit(3);
}

// Runs one call of the filter under the watch; an exception that leaves it is a fault, and ends
// the run as the host would have been ended.
template <typename Work>
auto Timed(Call call, Work work) {
  watch->since.store(NowMs());
  watch->call.store(call);
  watch->running.store(true);
  try {
    auto result = work();
    watch->running.store(false);
    return result;
  } catch (const std::exception& e) {
    Fault(CallName() + " threw an exception: " + e.what());
  } catch (...) {
    Fault(CallName() + " threw an exception");
  }
  _exit(3);
}

void StartChild(int fd) {
  reportFd = fd;
  // The report on standard output is the checker's alone: what the filter prints goes to standard
  // error, and it reads nothing (a filter that waits on standard input would wait for ever).
  dup2(STDERR_FILENO, STDOUT_FILENO);
  const int nothing = open("/dev/null", O_RDONLY);
  if (nothing >= 0) {
    dup2(nothing, STDIN_FILENO);
    close(nothing);
  }
  struct sigaction action {};
  action.sa_sigaction = OnSegv;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  static std::vector<char> altStack(1 << 16);
  stack_t stack {};
  stack.ss_sp = altStack.data();
  stack.ss_size = altStack.size();
  sigaltstack(&stack, nullptr);
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
  std::set_terminate(OnTerminate);
  // Message boxes answer at once and are kept, as vantro-cli has them.
  EnableScriptedMode(TRUE);
}

// Loads the filter in the child. False (with the host's reason) when it is no filter.
bool Load(const std::string& library) {
  const int loaded = Timed(kLoad, [&] { return LoadFilter(library.c_str()); });
  if (loaded == 0) Fault(std::string("the host cannot load it: ") + FilterLoadFault());
  return loaded != 0;
}

// The messages the filter showed, as notes: they are how a filter reports a listing it cannot read.
void SendMessageBoxes() {
  int shown = 0;
  for (const MessageBoxRecord& box : RecordedMessageBoxes()) {
    if (++shown > 3) break;
    std::string text = box.text;
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    Note("the filter said: \"" + text + "\"");
  }
}

// The child of the first run: the load and GETFILTERINFO.
int CheckInfo(const std::string& library) {
  if (!Load(library)) return 1;
  GuardedBuffer* name = MakeGuarded(FILTER_NAME_BUFFER, "name buffer of GETFILTERINFO");
  GuardedBuffer* pattern = MakeGuarded(FILTER_PATTERN_BUFFER, "pattern buffer of GETFILTERINFO");
  GuardedBuffer* version = MakeGuarded(sizeof(int32_t), "version of GETFILTERINFO");
  if (name == nullptr || pattern == nullptr || version == nullptr) return 1;
  std::memset(name->data, 'x', name->size);
  std::memset(pattern->data, 'x', pattern->size);
  int32_t* versionValue = reinterpret_cast<int32_t*>(version->data);
  *versionValue = 0;
  Timed(kGetFilterInfo, [&] {
    return GetFilterInfo(reinterpret_cast<char*>(name->data), versionValue, reinterpret_cast<char*>(pattern->data));
  });
  GuardHolds(*name);
  GuardHolds(*pattern);
  GuardHolds(*version);
  if (std::memchr(name->data, '\0', name->size) == nullptr)
    Fault("GETFILTERINFO left the display name without its NUL inside the 80-byte buffer");
  const void* patternEnd = std::memchr(pattern->data, '\0', pattern->size);
  if (patternEnd == nullptr) {
    Fault("GETFILTERINFO left the file-dialog filter string without its NUL inside the 100-byte buffer");
  } else {
    const std::string_view text(reinterpret_cast<const char*>(pattern->data),
                                std::size_t(static_cast<const unsigned char*>(patternEnd) - pattern->data));
    if (text.find('|') == std::string_view::npos || text.back() != '|')
      Fault("the file-dialog filter string \"" + std::string(text) + "\" is not TEXT|PATTERN|");
  }
  if (*versionValue != FILTER_VERSION_1_0) {
    char text[96];
    std::snprintf(text, sizeof text, "GETFILTERINFO gives the version %d.%d (%ld); the host takes 1.0 (65536) only",
                  int(uint32_t(*versionValue) >> 16), int(*versionValue & 0xFFFF), long(*versionValue));
    Fault(text);
  }
  FreeFilter();
  return 0;
}

// How far a run reads: a whole listing, or only its first records (the sparse file, whose hole
// holds nothing worth reading).
struct RunLimits {
  long maxCalls = -1;       // READNEXTRECORD calls at most; -1: to the end
  // One of the checker's own hostile listings. A record longer than the layout is a fault in a
  // real listing, where it is an entry the host refuses; in a hostile listing it is only noted:
  // over-long values in garbage are what the contract lets a filter pass whole for the host to
  // refuse (our own filters do so by design). So is a hostile listing that OPENINDEXFILE refuses:
  // a filter of a container format may open only what is one.
  bool hostile = false;
  bool expectsNone = false;  // no record may come: the tail-after-a-NUL listing
  bool missing = false;      // the listing does not exist: OPENINDEXFILE must say 0
  // The 3 GiB file: a filter may read it whole in one call (a survey before the first record),
  // which takes seconds, so each call gets ten times the limit.
  bool large = false;
};

// The child of one listing: an import as the host runs it, checked at every step.
int CheckListing(const std::string& library, const std::string& listing, const RunLimits& limits) {
  if (!Load(library)) return 1;
  GuardedBuffer* record = MakeGuarded(FILTER_RECORD_BUFFER, "record buffer of READNEXTRECORD");
  GuardedBuffer* maxlen = MakeGuarded(sizeof(int32_t), "size of OPENINDEXFILE");
  if (record == nullptr || maxlen == nullptr) return 1;
  int32_t* size = reinterpret_cast<int32_t*>(maxlen->data);
  *size = -12345;
  const FilterResult opened = Timed(kOpen, [&] { return OpenIndexFile(listing.c_str(), size); });
  GuardHolds(*maxlen);
  if (limits.missing) {
    if (opened != 0) {
      Fault("OPENINDEXFILE returned " + std::to_string(opened) + " for a listing that does not exist");
      Timed(kClose, [] { return CloseIndexFile(); });
    }
    return 0;
  }
  if (opened != 1) {
    if (limits.hostile && opened == 0)
      Note("OPENINDEXFILE refused it");
    else
      Fault("OPENINDEXFILE returned " + std::to_string(opened) + " for a readable listing");
    SendMessageBoxes();
    return 0;
  }
  struct stat info {};
  stat(listing.c_str(), &info);
  const long long bytes = info.st_size;
  const int32_t expected = bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
  // Past 2 GiB the 32-bit figures cannot be bytes: the kit's helpers stop at 2147483647, and a
  // filter may instead count both figures in units of 2, 4, 8... bytes (imgimp.so does).
  bool scaled = false;
  for (int shift = 1; bytes > INT32_MAX && shift < 32; ++shift)
    if (*size == int32_t(bytes >> shift) && (bytes >> shift) <= INT32_MAX) scaled = true;
  if (*size != expected && !scaled) {
    char text[160];
    std::snprintf(text, sizeof text, "OPENINDEXFILE stored the size %ld for a listing of %lld bytes (%ld expected%s)",
                  long(*size), bytes, long(expected), bytes > INT32_MAX ? ": the figure is 32-bit" : "");
    Fault(text);
  }

  int32_t position = Timed(kStatus, [] { return GetImportStatus(); });
  if (position < 0 || position > *size) {
    Fault("GETIMPORTSTATUS gives " + std::to_string(position) + " before the first record, outside 0 to " +
          std::to_string(*size));
  }
  long records = 0, wrongLength = 0, unended = 0;
  bool backwards = false, pastSize = false;
  FilterResult result = 1;
  for (;;) {
    if (limits.maxCalls >= 0 && watch->number.load() >= limits.maxCalls) break;
    watch->number.fetch_add(1);
    std::memset(record->data, 'x', record->size);
    result = Timed(kRead, [&] { return ReadNextRecord(nullptr, reinterpret_cast<char*>(record->data)); });
    GuardHolds(*record);
    if (result != 1) break;
    ++records;
    const void* end = std::memchr(record->data, '\0', record->size);
    if (end == nullptr) {
      if (++unended == 1) Fault(CallName() + ": the record is not ended by a NUL inside the 200-byte buffer");
    } else {
      const long length = long(static_cast<const unsigned char*>(end) - record->data);
      if (length != FILTER_RECORD_LENGTH && ++wrongLength <= 3 && !limits.hostile) {
        Fault(CallName() + ": the record is " + std::to_string(length) + " characters long, not the layout's " +
              std::to_string(FILTER_RECORD_LENGTH) + " (the host refuses it): \"" +
              std::string(reinterpret_cast<const char*>(record->data), std::size_t(length)) + "\"");
      }
    }
    if (limits.expectsNone && records == 1) {
      Fault(CallName() + " made a record of a line that begins with a NUL byte: the tail of a line past the "
                         "line buffer came back as a line (a line measured by its first NUL?)");
    }
    const int32_t now = Timed(kStatus, [] { return GetImportStatus(); });
    if (now < position && !backwards) {
      backwards = true;
      Fault(CallName() + " went backwards: " + std::to_string(now) + " after " + std::to_string(position));
    }
    if ((now > *size || now < 0) && !pastSize) {
      pastSize = true;
      Fault(CallName() + " gives " + std::to_string(now) + ", outside 0 to the size " + std::to_string(*size));
    }
    position = now;
    // More records than bytes: the filter delivers the same thing over and over.
    if (records > bytes + 1000) {
      Fault("READNEXTRECORD delivered " + std::to_string(records) + " records from a listing of " +
            std::to_string(bytes) + " bytes, and does not stop");
      break;
    }
  }
  if (limits.hostile && wrongLength > 0) {
    Note("records that are not 118 characters long, which the host refuses: " + std::to_string(wrongLength));
  } else if (wrongLength > 3) {
    Fault(std::to_string(wrongLength) + " records in all are not 118 characters long");
  }
  if (result == FILTER_READ_ERROR) {
    Fault(CallName() + " reported a read error (" + std::strerror(errno) + ") on a readable listing");
  } else if (result != 1 && result != 0) {
    Fault(CallName() + " returned " + std::to_string(result) + " (1, 0 or FILTER_READ_ERROR expected)");
  } else if (result == 0 && limits.maxCalls < 0) {
    const int32_t last = Timed(kStatus, [] { return GetImportStatus(); });
    if (last < *size && RecordedMessageBoxes().empty()) {
      Fault("READNEXTRECORD ended at byte " + std::to_string(last) + " of " + std::to_string(*size) +
            " without a message: the host takes that for an import cut short");
    }
  }
  const FilterResult closed = Timed(kClose, [] { return CloseIndexFile(); });
  if (closed != 1) Fault("CLOSEINDEXFILE returned " + std::to_string(closed) + " for a listing it read");
  SendMessageBoxes();
  Note(std::to_string(records) + " records");
  FreeFilter();
  return 0;
}

struct Report {
  std::vector<std::string> faults;
  std::vector<std::string> notes;
};

// Runs `body` in a child and watches it: a call that outlives the limit is killed, a child that
// dies of a signal crashed. Returns what the child reported.
template <typename Body>
Report RunInChild(long long limitMs, Body body) {
  Report report;
  int fds[2];
  if (pipe(fds) != 0) {
    report.faults.push_back(std::string("cannot make a pipe: ") + std::strerror(errno));
    return report;
  }
  watch->call.store(kNoCall);
  watch->running.store(false);
  watch->number.store(0);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    report.faults.push_back(std::string("cannot start a child: ") + std::strerror(errno));
    close(fds[0]);
    close(fds[1]);
    return report;
  }
  if (child == 0) {
    close(fds[0]);
    StartChild(fds[1]);
    const int status = body();
    std::fflush(nullptr);
    Send("D", "done");  // the run got to its end: no call ended the process on its own
    _exit(status);
  }
  close(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  std::string received;
  int status = 0;
  bool killed = false;
  std::string hungIn;
  for (;;) {
    pollfd readable {fds[0], POLLIN, 0};
    poll(&readable, 1, 20);
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) received.append(chunk, std::size_t(n));
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (!killed && watch->running.load() && NowMs() - watch->since.load() > limitMs) {
      hungIn = CallName();
      kill(child, SIGKILL);
      killed = true;
    }
  }
  ssize_t n;
  char chunk[4096];
  while ((n = read(fds[0], chunk, sizeof chunk)) > 0) received.append(chunk, std::size_t(n));
  close(fds[0]);
  bool done = false;
  std::size_t start = 0;
  while (start < received.size()) {
    std::size_t end = received.find('\n', start);
    if (end == std::string::npos) end = received.size();
    const std::string line = received.substr(start, end - start);
    if (line.size() > 1 && line[0] == 'D') {
      done = true;
    } else if (line.size() > 1) {
      (line[0] == 'F' ? report.faults : report.notes).push_back(line.substr(1));
    }
    start = end + 1;
  }
  if (killed) {
    report.faults.push_back(hungIn + " did not return within " + std::to_string(limitMs / 1000) + " s");
  } else if (WIFSIGNALED(status)) {
    report.faults.push_back("crashed with " + std::string(strsignal(WTERMSIG(status))) +
                            (watch->running.load() ? " in " + CallName() : std::string()));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    if (report.faults.empty()) report.faults.push_back("the run ended early");
  } else if (!done && WIFEXITED(status)) {
    report.faults.push_back((watch->running.load() ? CallName() : std::string("the filter")) +
                            " ended the process (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
  }
  return report;
}

// The hostile listings, made from the first listing given (or from a few lines of common shapes).
struct Input {
  std::string label;
  std::string path;
  RunLimits limits;
};

std::string Lines(const std::string& base, std::size_t most) {
  std::string out;
  std::size_t start = 0, count = 0;
  while (start < base.size() && count < most) {
    std::size_t end = base.find('\n', start);
    if (end == std::string::npos) end = base.size();
    out.append(base, start, end - start).append("\n");
    start = end + 1;
    ++count;
  }
  return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Every line of `text`, each handed to `each` without its line feed.
template <typename Each>
void ForEachLine(const std::string& text, Each each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    each(line);
    start = end + 1;
  }
}

std::vector<Input> MakeHostile(const std::string& folder, const std::string& first, bool large) {
  std::string base;
  if (!first.empty()) {
    FILE* file = std::fopen(first.c_str(), "rb");
    if (file != nullptr) {
      char chunk[4096];
      std::size_t n;
      while (base.size() < (1u << 20) && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) base.append(chunk, n);
      std::fclose(file);
    }
  }
  if (base.empty()) {
    base =
        "[utils]\nPKTOOL.ZIP|48213|940312|Packs and unpacks archives\n"
        "PKTOOL.ZIP 48213 03-12-94 Packs and unpacks archives\n"
        "/pub/utils/pktool.zip 48213 940312 Packs and unpacks archives\n";
  }
  const std::string some = Lines(base, 200);
  // The sparse file's lines come again and again over its first MiB, so that its first records
  // are read from them, not from the hole.
  std::string head;
  while (head.size() < (1u << 20)) head += some;
  std::vector<Input> inputs;
  auto add = [&](const std::string& label, const std::string& name, const std::string& bytes,
                 RunLimits limits = {}) {
    const std::string path = folder + "/" + name;
    limits.hostile = true;
    if (WriteFile(path, bytes)) inputs.push_back({label, path, limits});
  };
  add("(an empty file)", "empty.lst", "");
  std::string binary(1 << 16, '\0');
  uint32_t state = 2463534242u;
  for (char& c : binary) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = char(state & 0xFF);
  }
  add("(binary bytes)", "binary.lst", binary);
  // NUL bytes inside lines, and lines made only of them.
  std::string nuls;
  ForEachLine(some, [&](const std::string& line) {
    nuls += line.substr(0, line.size() / 2) + '\0' + line.substr(line.size() / 2) + "\n";
  });
  nuls += std::string(300, '\0') + "\n" + std::string(5, '\0') + "\n";
  add("(NUL bytes in lines)", "nul.lst", nuls);
  // Lines that begin with a NUL, whose tail at a common buffer length is a whole line of the
  // listing: a reader that measures a line by its first NUL makes a record of that tail.
  std::string tails;
  ForEachLine(Lines(some, 20), [&](const std::string& line) {
    for (std::size_t at : {79u, 127u, 199u, 255u, 511u, 1023u})
      tails += std::string(1, '\0') + std::string(at - 1, ' ') + line + "\n";
  });
  add("(the tail of a line after a NUL byte)", "nul-tail.lst", tails, RunLimits{.expectsNone = true});
  std::string longLines;
  ForEachLine(some, [&](const std::string& line) {
    longLines += line + std::string(line.size() < 10000 ? 10000 - line.size() : 0, ' ') + "\n";
    longLines += line + std::string(10000, 'A') + "\n";
  });
  longLines += std::string(10000, 'A') + "\n" + std::string(10000, '|') + "\n";
  add("(lines of 10,000 bytes)", "long.lst", longLines);
  std::string unended = some;
  while (!unended.empty() && (unended.back() == '\n' || unended.back() == '\r')) unended.pop_back();
  add("(no final line end)", "unended.lst", unended);
  std::string crOnly;
  ForEachLine(some, [&](const std::string& line) { crOnly += line + "\r"; });
  add("(CR line ends only)", "cr.lst", crOnly);
  if (large) {
    // 3 GiB that take no room: the listing's lines, then a hole. Only the first records are read.
    const std::string path = folder + "/large.lst";
    if (WriteFile(path, head) && truncate(path.c_str(), 3LL << 30) == 0)
      inputs.push_back({"(a 3 GiB sparse file)", path, RunLimits{.maxCalls = 8, .hostile = true, .large = true}});
  }
  inputs.push_back({"(a listing that does not exist)", folder + "/missing.lst", RunLimits{.missing = true}});
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  long long limitMs = 10000;
  bool large = true;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--timeout" && i + 1 < argc) {
      char* end = nullptr;
      const double seconds = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(seconds > 0) || seconds > 86400) {
        std::fprintf(stderr, "vantro-filter-check: --timeout wants seconds, not \"%s\"\n", argv[i]);
        return 2;
      }
      limitMs = (long long)(seconds * 1000);
    } else if (arg == "--no-large") {
      large = false;
    } else if (arg == "--") {
      for (++i; i < argc; ++i) operands.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "vantro-filter-check: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string library = operands[0];
  const std::vector<std::string> listings(operands.begin() + 1, operands.end());
  for (const std::string& listing : listings) {
    struct stat info {};
    if (stat(listing.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      std::fprintf(stderr, "vantro-filter-check: %s: %s\n", listing.c_str(),
                   errno != 0 && !S_ISDIR(info.st_mode) ? std::strerror(errno) : "not a file");
      return 2;
    }
  }
  // A bare name is looked for as the programs look for it: beside this program, then in the
  // installed plug-in folder.
  {
    char self[4096];
    if (GetModuleFileName(GetProgramInstance(), self, int(sizeof self)) > 0)
      AddLibraryFolder((fs::path(self).parent_path() / VANTRO_PLUGIN_FOLDER_FROM_PROGRAM).lexically_normal().c_str());
  }
  watch = static_cast<Watch*>(mmap(nullptr, sizeof(Watch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (watch == MAP_FAILED) {
    std::perror("vantro-filter-check: mmap");
    return 2;
  }
  new (watch) Watch{};

  const std::string shown = fs::path(library).filename().string();
  int faults = 0;
  int runs = 0;
  auto print = [&](const std::string& input, const Report& report) {
    ++runs;
    for (const std::string& fault : report.faults) {
      std::printf("%s: %s: %s\n", shown.c_str(), input.c_str(), fault.c_str());
      ++faults;
    }
    for (const std::string& note : report.notes) std::printf("%s: %s: note: %s\n", shown.c_str(), input.c_str(), note.c_str());
    std::fflush(stdout);
  };

  const Report info = RunInChild(limitMs, [&] { return CheckInfo(library); });
  print("(loading it)", info);
  // A library the host will not load gets no further.
  for (const std::string& fault : info.faults) {
    if (fault.rfind("the host cannot load it", 0) == 0 || fault.rfind("crashed", 0) == 0 ||
        fault.find("did not return") != std::string::npos) {
      std::printf("%s: %d fault%s\n", shown.c_str(), faults, faults == 1 ? "" : "s");
      return 1;
    }
  }

  char folderTemplate[4096];
  const char* tmp = std::getenv("TMPDIR");
  std::snprintf(folderTemplate, sizeof folderTemplate, "%s/vantro-filter-check.XXXXXX",
                tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp");
  if (mkdtemp(folderTemplate) == nullptr) {
    std::fprintf(stderr, "vantro-filter-check: cannot make a scratch folder in %s: %s\n",
                 tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp", std::strerror(errno));
    return 2;
  }
  const std::string folder = folderTemplate;

  for (const std::string& listing : listings)
    print(listing, RunInChild(limitMs, [&] { return CheckListing(library, listing, RunLimits{}); }));
  for (const Input& input : MakeHostile(folder, listings.empty() ? "" : listings[0], large)) {
    const long long limit = input.limits.large ? 10 * limitMs : limitMs;
    print(input.label, RunInChild(limit, [&] { return CheckListing(library, input.path, input.limits); }));
    unlink(input.path.c_str());
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);

  std::printf("%s: %d run%s, %s\n", shown.c_str(), runs, runs == 1 ? "" : "s",
              faults == 0 ? "no faults" : (std::to_string(faults) + (faults == 1 ? " fault" : " faults")).c_str());
  return faults == 0 ? 0 : 1;
}
