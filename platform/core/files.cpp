// Files with access and sharing modes, and buffered text streams. This module owns the table of
// open files, their read-ahead buffers, the sharing locks and the text-mode line ends. It does not
// know what the bytes mean: catalogs, listings and reports pass through unchanged.
//
// Sharing is enforced with open-file-description locks over the whole file: a shared open holds a
// read lock, an exclusive open a write lock. Such locks belong to the open itself rather than to
// the process, so two opens inside one program contend just as two programs do.
#include "platform/files.h"
#include "platform/core/io_calls.h"
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Big enough that a search reading one record per call makes one system call per few hundred
// records.
constexpr long kReadAhead = 64 * 1024;
// A read of at least this much goes straight to the caller's memory: a search's chunk of some
// 60,000 bytes is copied once, from the file into the scan buffer.
constexpr long kDirectRead = 16 * 1024;
constexpr long kTextBuffer = 64 * 1024;

enum class Sharing { kNone, kShared, kExclusive };

// Takes the sharing lock for an open descriptor; false when another open holds a conflicting one.
bool LockWholeFile(int fd, Sharing sharing) {
  if (sharing == Sharing::kNone) return true;
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = sharing == Sharing::kExclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however long it grows
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Empties a file on disk; a pipe or a device has nothing to empty.
bool EmptyIfRegular(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  return !S_ISREG(info.st_mode) || io::Truncate(fd, 0) == 0;
}

// Opens a file and takes its sharing lock (files on disk only). A read lock needs read access and a write
// lock write access, so the descriptor may be opened wider than the caller asked; the caller's access is
// enforced by the callers of this function instead. When the wider open is refused by the file's permissions,
// the narrower one is taken with the strongest lock it allows: an exclusive open of a read-only file holds a
// read lock (nobody without write permission can change it anyway), and a shared write-only open of a file we
// may not read holds none.
int OpenLocked(const char* path, bool wantRead, bool wantWrite, Sharing sharing, int extraFlags) {
  bool lockNeedsWrite = sharing == Sharing::kExclusive;
  bool lockNeedsRead = sharing == Sharing::kShared;
  bool openRead = wantRead || lockNeedsRead;
  bool openWrite = wantWrite || lockNeedsWrite;
  auto accessFlags = [](bool r, bool w) { return r && w ? O_RDWR : (w ? O_WRONLY : O_RDONLY); };
  // A pipe takes no lock, and opened for reading too it would hold its own reader: writes would
  // then fill it with nobody to read them. It is opened as asked.
  struct stat before;
  if (stat(path, &before) == 0 && S_ISFIFO(before.st_mode)) {
    openRead = wantRead;
    openWrite = wantWrite;
  }

  int fd = io::Open(path, accessFlags(openRead, openWrite) | O_CLOEXEC | extraFlags, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM) &&
      (openRead != wantRead || openWrite != wantWrite)) {
    fd = io::Open(path, accessFlags(wantRead, wantWrite) | O_CLOEXEC | extraFlags, 0666);
    if (fd >= 0) {
      if (sharing == Sharing::kExclusive && !wantWrite) {
        sharing = Sharing::kShared;
      } else {
        sharing = Sharing::kNone;
      }
    }
  }
  if (fd < 0) return -1;

  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    // The caller's message gives the cause: a folder is "Is a directory", not what close leaves.
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    io::Close(fd);
    errno = error;
    return -1;
  }
  // Sharing modes are about files on disk; a pipe or a terminal (a report sent to standard
  // output, say) takes no lock.
  if (S_ISREG(info.st_mode) && !LockWholeFile(fd, sharing)) {
    // A lock held elsewhere: EAGAIN, whichever of the two the kernel chose, so that a caller can
    // name it as such.
    const int error = errno == EACCES ? EAGAIN : errno;
    io::Close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

LocalDate ToLocalDate(time_t when) {
  struct tm parts;
  std::memset(&parts, 0, sizeof parts);
  localtime_r(&when, &parts);
  return LocalDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

// ---- raw files -----------------------------------------------------------------------------

struct OpenFileState {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  dev_t device = 0;
  ino_t inode = 0;
  long position = 0;  // the file position as the caller sees it; every transfer is positioned
  // Read-ahead: bytes [bufferStart, bufferStart + bufferLength) of the file.
  std::unique_ptr<char[]> buffer;
  long bufferStart = 0;
  long bufferLength = 0;
};

struct FileTable {
  std::mutex lock;
  std::unordered_map<int, std::unique_ptr<OpenFileState>> files;
};

FileTable& Files() {
  static FileTable table;
  return table;
}

OpenFileState* Find(HFILE file) {
  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.files.find(file);
  return it == table.files.end() ? nullptr : it->second.get();
}

HFILE Register(int fd, bool canRead, bool canWrite) {
  auto state = std::make_unique<OpenFileState>();
  struct stat info;
  if (fstat(fd, &info) == 0) {
    state->device = info.st_dev;
    state->inode = info.st_ino;
  }
  state->fd = fd;
  state->canRead = canRead;
  state->canWrite = canWrite;
  if (canRead) state->buffer = std::make_unique<char[]>(kReadAhead);
  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  table.files[fd] = std::move(state);
  return fd;
}

// A change to bytes [from, to) of a file must not leave old copies of them in any read-ahead
// buffer of this program, whichever handle made the change.
void DropBufferedRange(const OpenFileState& writer, long from, long to) {
  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  for (auto& entry : table.files) {
    OpenFileState& other = *entry.second;
    if (other.device != writer.device || other.inode != writer.inode || other.bufferLength == 0) continue;
    long end = other.bufferStart + other.bufferLength;
    if (from < end && to > other.bufferStart) other.bufferLength = 0;
  }
}

// Reads straight from the file until count bytes have come or the file ends.
long ReadAt(int fd, char* out, long count, long offset) {
  long done = 0;
  while (done < count) {
    ssize_t got = io::ReadAt(fd, out + done, size_t(count - done), offset + done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

HFILE OpenFile(const char* path, UINT mode) {
  if (!path || !path[0]) return HFILE_ERROR;
  UINT access = mode & OF_ACCESSMASK;
  if (access > OF_READWRITE) return HFILE_ERROR;
  bool wantRead = access == OF_READ || access == OF_READWRITE;
  bool wantWrite = access == OF_WRITE || access == OF_READWRITE;
  Sharing sharing = (mode & OF_SHARE_EXCLUSIVE) ? Sharing::kExclusive : Sharing::kShared;
  int fd = OpenLocked(path, wantRead, wantWrite, sharing, 0);
  if (fd < 0) return HFILE_ERROR;
  return Register(fd, wantRead, wantWrite);
}

HFILE CreateFile(const char* path) {
  if (!path || !path[0]) return HFILE_ERROR;
  // Not O_TRUNC: the old contents go only once the exclusive lock is ours, so a file that another
  // open holds is never emptied under it.
  int fd = OpenLocked(path, false, true, Sharing::kExclusive, O_CREAT);
  if (fd < 0) return HFILE_ERROR;
  if (!EmptyIfRegular(fd)) {
    io::Close(fd);
    return HFILE_ERROR;
  }
  return Register(fd, false, true);
}

HFILE CreateNewFile(const char* path) {
  if (!path || !path[0]) return HFILE_ERROR;
  // O_EXCL makes a link in the file's place an existing name, never a way to another file.
  int fd = OpenLocked(path, false, true, Sharing::kExclusive, O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) return HFILE_ERROR;
  return Register(fd, false, true);
}

long ReadFile(HFILE file, void* buffer, long count) {
  OpenFileState* state = Find(file);
  if (!state || !state->canRead || count < 0 || (!buffer && count > 0)) return HFILE_ERROR;
  char* out = static_cast<char*>(buffer);
  long done = 0;
  while (done < count) {
    long offsetInBuffer = state->position - state->bufferStart;
    if (state->bufferLength > 0 && offsetInBuffer >= 0 && offsetInBuffer < state->bufferLength) {
      long take = state->bufferLength - offsetInBuffer;
      if (take > count - done) take = count - done;
      std::memcpy(out + done, state->buffer.get() + offsetInBuffer, size_t(take));
      done += take;
      state->position += take;
      continue;
    }
    long rest = count - done;
    if (rest >= kDirectRead) {
      // A large read goes straight to the caller.
      long got = ReadAt(state->fd, out + done, rest, state->position);
      if (got < 0) return done > 0 ? done : HFILE_ERROR;
      done += got;
      state->position += got;
      break;
    }
    long got = ReadAt(state->fd, state->buffer.get(), kReadAhead, state->position);
    if (got < 0) {
      state->bufferLength = 0;
      return done > 0 ? done : HFILE_ERROR;
    }
    state->bufferStart = state->position;
    state->bufferLength = got;
    if (got == 0) break;  // end of file
  }
  return done;
}

long ReadFileAt(HFILE file, void* buffer, long count, long offset) {
  OpenFileState* state = Find(file);
  if (!state || !state->canRead || count < 0 || offset < 0 || (!buffer && count > 0)) return HFILE_ERROR;
  // Straight from the file: the read-ahead buffer belongs to the handle's own position.
  return ReadAt(state->fd, static_cast<char*>(buffer), count, offset);
}

long WriteFile(HFILE file, const void* buffer, long count) {
  OpenFileState* state = Find(file);
  if (!state || !state->canWrite || count < 0 || (!buffer && count > 0)) return HFILE_ERROR;
  const char* in = static_cast<const char*>(buffer);
  long done = 0;
  while (done < count) {
    ssize_t put = io::WriteAt(state->fd, in + done, size_t(count - done), state->position + done);
    if (put < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (put == 0) break;
    done += put;
  }
  if (done > 0) {
    DropBufferedRange(*state, state->position, state->position + done);
    state->position += done;
  }
  // A partial write (a full disk) reports what was stored; only a write that stored nothing
  // is a failure.
  return done > 0 || count == 0 ? done : HFILE_ERROR;
}

long SeekFile(HFILE file, long offset, int origin) {
  OpenFileState* state = Find(file);
  if (!state) return HFILE_ERROR;
  long base = 0;
  switch (origin) {
    case FILE_BEGIN:
      base = 0;
      break;
    case FILE_CURRENT:
      base = state->position;
      break;
    case FILE_END: {
      struct stat info;
      if (fstat(state->fd, &info) != 0) return HFILE_ERROR;
      base = long(info.st_size);
      break;
    }
    default:
      return HFILE_ERROR;
  }
  long target = base + offset;
  if (target < 0) return HFILE_ERROR;
  // The read-ahead buffer is kept: it is tied to file offsets, not to the old position, and
  // writes through any handle of this program drop what they change.
  state->position = target;
  return target;
}

BOOL TruncateFile(HFILE file, long length) {
  OpenFileState* state = Find(file);
  if (!state || !state->canWrite || length < 0) return FALSE;
  if (io::Truncate(state->fd, off_t(length)) != 0) return FALSE;
  DropBufferedRange(*state, length, LONG_MAX);
  return TRUE;
}

int CloseFile(HFILE file) {
  std::unique_ptr<OpenFileState> state;
  {
    FileTable& table = Files();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.files.find(file);
    if (it == table.files.end()) return -1;
    state = std::move(it->second);
    table.files.erase(it);
  }
  return io::Close(state->fd) == 0 ? 0 : -1;
}

long FileSizeOf(const char* path) {
  struct stat info;
  if (!path || stat(path, &info) != 0 || S_ISDIR(info.st_mode)) return -1;
  return long(info.st_size);
}

BOOL FileModifiedLocal(const char* path, LocalDate* out) {
  struct stat info;
  if (!path || !out || stat(path, &info) != 0) return FALSE;
  *out = ToLocalDate(info.st_mtime);
  return TRUE;
}

BOOL FileModifiedLocalOf(HFILE file, LocalDate* out) {
  OpenFileState* state = Find(file);
  struct stat info;
  if (!state || !out || fstat(state->fd, &info) != 0) return FALSE;
  *out = ToLocalDate(info.st_mtime);
  return TRUE;
}

// ---- text streams --------------------------------------------------------------------------

struct TextStream {
  int fd = -1;
  bool reading = false;
  bool atEnd = false;
  bool failed = false;
  int error = 0;  // of the first read or write that failed
  std::unique_ptr<char[]> buffer;
  // Reading: buffer[next, filled) are bytes not yet delivered; buffer[0] lies at bufferOffset.
  // Writing: buffer[0, filled) waits to be written at bufferOffset.
  long bufferOffset = 0;
  long next = 0;
  long filled = 0;
};

namespace {

bool FlushPending(TextStream* stream) {
  long done = 0;
  while (done < stream->filled) {
    ssize_t put = io::Write(stream->fd, stream->buffer.get() + done, size_t(stream->filled - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (!stream->failed) stream->error = put < 0 && errno != 0 ? errno : EIO;
      stream->failed = true;
      // Keep what was not written at the front, so nothing is silently lost before the error is
      // reported.
      std::memmove(stream->buffer.get(), stream->buffer.get() + done, size_t(stream->filled - done));
      stream->bufferOffset += done;
      stream->filled -= done;
      return false;
    }
    done += put;
  }
  stream->bufferOffset += done;
  stream->filled = 0;
  return true;
}

bool Refill(TextStream* stream) {
  stream->bufferOffset += stream->filled;
  stream->next = 0;
  stream->filled = 0;
  for (;;) {
    ssize_t got = io::Read(stream->fd, stream->buffer.get(), size_t(kTextBuffer));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // A stream that cannot be read further counts as ended too, so a loop reading until the
      // end stops instead of asking again forever; its error tells the two apart.
      if (!stream->failed) stream->error = errno != 0 ? errno : EIO;
      stream->failed = true;
      stream->atEnd = true;
      return false;
    }
    if (got == 0) {
      stream->atEnd = true;
      return false;
    }
    stream->filled = got;
    return true;
  }
}

bool PutByte(TextStream* stream, char c) {
  if (stream->filled == kTextBuffer && !FlushPending(stream)) return false;
  stream->buffer[size_t(stream->filled++)] = c;
  return true;
}

}  // namespace

namespace {

TextStream* StreamOn(int fd, bool reading) {
  auto* stream = new TextStream;
  stream->fd = fd;
  stream->reading = reading;
  stream->buffer = std::make_unique<char[]>(kTextBuffer);
  return stream;
}

}  // namespace

TextStream* OpenTextStream(const char* path, const char* mode) {
  if (!path || !path[0] || !mode) return nullptr;
  // "r", "w" or "a", optionally followed by "t", or "wx"; nothing else is a text mode.
  char kind = mode[0];
  if (kind != 'r' && kind != 'w' && kind != 'a') return nullptr;

  const bool exclusive = kind == 'w' && mode[1] == 'x';
  if (mode[1] != '\0' && !(mode[1] == 't' && mode[2] == '\0') && !(exclusive && mode[2] == '\0')) return nullptr;

  bool reading = kind == 'r';
  int extra = kind == 'w' ? O_CREAT : (kind == 'a' ? O_CREAT | O_APPEND : 0);
  if (exclusive) extra |= O_EXCL | O_NOFOLLOW;
  // Text streams are shared opens: others may read and write meanwhile, but nobody can take the
  // file exclusively (or re-create it) while it is being read or written here.
  // Written text never waits for a reader: a pipe that nobody reads is refused at once (ENXIO)
  // rather than leaving the program stuck in the open. Writes then wait as usual.
  if (!reading) extra |= O_NONBLOCK;
  int fd = OpenLocked(path, reading, !reading, Sharing::kShared, extra);
  if (fd < 0) return nullptr;
  if (!reading) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // "w" empties the file only once the lock is ours, as CreateFile does.
  if (kind == 'w' && !exclusive && !EmptyIfRegular(fd)) {
    io::Close(fd);
    return nullptr;
  }
  TextStream* stream = StreamOn(fd, reading);
  if (kind == 'a') {
    off_t end = lseek(fd, 0, SEEK_END);
    stream->bufferOffset = end < 0 ? 0 : long(end);
  }
  return stream;
}

int ReadTextLineCounted(TextStream* stream, char* buffer, int size) {
  if (!stream || !stream->reading || !buffer || size <= 0) return 0;
  // Bytes are taken one after another until a line feed has been stored or the room is full; a
  // carriage return is taken and dropped. Sixteen bytes that hold neither are moved at once, and
  // a block that holds one is moved whole as far as the first.
  char* out = buffer;
  char* const full = buffer + size - 1;
  bool fed = false;
  while (out < full && !fed) {
    if (stream->next == stream->filled && !Refill(stream)) break;
    const char* const from = stream->buffer.get() + stream->next;
    const char* const end = stream->buffer.get() + stream->filled;
    const char* p = from;
#if defined(__SSE2__)
    const __m128i feeds = _mm_set1_epi8('\n'), returns = _mm_set1_epi8('\r');
    while (end - p >= 16 && full - out >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const unsigned marks = unsigned(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, feeds), _mm_cmpeq_epi8(block, returns))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
      if (marks == 0) {
        p += 16;
        out += 16;
        continue;
      }
      // What lies past the first mark was stored too, but counts for nothing: it is stored again
      // or lies past the line's end.
      const int first = __builtin_ctz(marks);
      p += first;
      out += first;
      break;
    }
#endif
    while (p < end && out < full) {
      const char c = *p++;
      if (c == '\r') continue;
      *out++ = c;
      if (c == '\n') {
        fed = true;
        break;
      }
#if defined(__SSE2__)
      // Past the mark (a lone carriage return) the line goes on: back to the blocks.
      if (end - p >= 16 && full - out >= 16) break;
#endif
    }
    stream->next += p - from;
  }
  *out = '\0';
  return int(out - buffer);
}

char* ReadTextLine(TextStream* stream, char* buffer, int size) {
  return ReadTextLineCounted(stream, buffer, size) > 0 ? buffer : nullptr;
}

BOOL TextStreamAtEnd(TextStream* stream) {
  return stream && stream->atEnd ? TRUE : FALSE;
}

int TextStreamError(TextStream* stream) {
  return stream && stream->failed ? stream->error : 0;
}

long WriteText(TextStream* stream, const char* text, long count) {
  if (!stream || stream->reading || count < 0 || (!text && count > 0)) return -1;
  for (long i = 0; i < count; ++i) {
    if (text[i] == '\n' && !PutByte(stream, '\r')) return -1;
    if (!PutByte(stream, text[i])) return -1;
  }
  return count;
}

long WriteTextChar(TextStream* stream, char c) {
  return WriteText(stream, &c, 1);
}

long TextStreamPosition(TextStream* stream) {
  if (!stream) return -1;
  // Reading: the offset of the next byte to deliver, so the carriage returns already skipped
  // count, being bytes of the file. Writing: where the next byte will land.
  return stream->reading ? stream->bufferOffset + stream->next : stream->bufferOffset + stream->filled;
}

BOOL FlushTextStream(TextStream* stream) {
  if (!stream) return FALSE;
  if (stream->reading) return stream->failed ? FALSE : TRUE;
  return FlushPending(stream) ? TRUE : FALSE;
}

int CloseTextStream(TextStream* stream) {
  if (!stream) return -1;
  bool ok = stream->reading ? !stream->failed : FlushPending(stream);
  if (io::Close(stream->fd) != 0) ok = false;
  delete stream;
  return ok ? 0 : -1;
}

// ---- file identity -------------------------------------------------------------------------

namespace {

// A path in a form two names of one file share: its folder resolved (links, "..", "."), then its
// own name.
std::string CanonicalName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  std::string folder = FolderOfPath(path);
  char resolved[kPathSize];
  if (realpath(folder.c_str(), resolved) != nullptr) folder = resolved;
  return folder + "/" + (slash == nullptr ? path : slash + 1);
}

}  // namespace

BOOL SameFile(const char* a, const char* b) {
  if (!a || !b || !a[0] || !b[0]) return FALSE;
  struct stat first, second;
  const bool aExists = stat(a, &first) == 0;
  const bool bExists = stat(b, &second) == 0;
  if (aExists && bExists) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  if (aExists != bExists) return FALSE;
  return CanonicalName(a) == CanonicalName(b);
}

// ---- replacing a file whole ------------------------------------------------------------------

namespace {

// The temporary names of the replacements under way, for RemovePendingReplacements, which may run
// in a signal handler: a slot's name is complete before it is marked in use and stays so until the
// mark is cleared.
constexpr int kPendingSlots = 8;
char g_pendingNames[kPendingSlots][kPathSize + 48];
volatile std::sig_atomic_t g_pendingUsed[kPendingSlots];

void NotePending(const char* name) {
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i]) continue;
    std::strcpy(g_pendingNames[i], name);
    g_pendingUsed[i] = 1;
    return;
  }
}

void ForgetPending(const char* name) {
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i] && std::strcmp(g_pendingNames[i], name) == 0) g_pendingUsed[i] = 0;
  }
}

// Six characters no other process can guess, from the kernel's random source.
void RandomSuffix(char* out) {
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
    // No random source: the clock's nanoseconds still make the name hard to plant in advance,
    // and O_EXCL keeps a planted one from being used.
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long mix = (unsigned long)now.tv_nsec * 2654435761ul ^ (unsigned long)now.tv_sec;
    for (unsigned char& b : bytes) {
      b = (unsigned char)mix;
      mix >>= 5;
    }
  }
  for (size_t i = 0; i < sizeof bytes; ++i) out[i] = kDigits[bytes[i] % (sizeof kDigits - 1)];
  out[sizeof bytes] = '\0';
}

// Creates the temporary file of a replacement; the descriptor, or -1 with errno set.
int CreateTemporary(const char* path, FileReplacement* r) {
  std::memset(r, 0, sizeof *r);
  r->descriptor = -1;
  if (!path || !path[0] || std::strlen(path) >= size_t(kPathSize)) {
    errno = path && path[0] ? ENAMETOOLONG : ENOENT;
    return -1;
  }
  std::strcpy(r->target, path);
  struct stat old {};
  if (stat(path, &old) == 0) {
    if (S_ISDIR(old.st_mode) || !S_ISREG(old.st_mode)) {
      errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
      return -1;
    }
    // Through a link: beside the file it names, so the link stays a link.
    char resolved[PATH_MAX];
    if (realpath(path, resolved) != nullptr && std::strlen(resolved) < size_t(kPathSize))
      std::strcpy(r->target, resolved);
    r->replacing = TRUE;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[8];
    RandomSuffix(suffix);
    std::snprintf(r->temporary, sizeof r->temporary, "%s.new-%ld-%s", r->target, long(getpid()), suffix);
    // A file that will take an old one's place stays private until it has the old one's mode.
    const int fd = io::Open(r->temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            r->replacing ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    if (r->replacing) {
      if (fchmod(fd, old.st_mode & 07777) != 0) {
        const int error = errno;
        io::Close(fd);
        unlink(r->temporary);
        errno = error;
        return -1;
      }
      // Keeping the owner only works for a privileged writer; anyone else keeps the file as theirs.
      [[maybe_unused]] int owned = fchown(fd, old.st_uid, old.st_gid);
    }
    if (!LockWholeFile(fd, Sharing::kExclusive)) {
      const int error = errno;
      io::Close(fd);
      unlink(r->temporary);
      errno = error;
      return -1;
    }
    r->descriptor = dup(fd);
    if (r->descriptor < 0) {
      const int error = errno;
      io::Close(fd);
      unlink(r->temporary);
      errno = error;
      return -1;
    }
    fcntl(r->descriptor, F_SETFD, FD_CLOEXEC);
    NotePending(r->temporary);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// Whether the temporary name still names the file this replacement made: another user who can
// write the folder could have put something else there meanwhile.
bool StillOurs(const FileReplacement* r) {
  struct stat ours {}, named {};
  return fstat(r->descriptor, &ours) == 0 && lstat(r->temporary, &named) == 0 && S_ISREG(named.st_mode) &&
         ours.st_dev == named.st_dev && ours.st_ino == named.st_ino;
}

void Forget(FileReplacement* r) {
  if (r->temporary[0] != '\0') ForgetPending(r->temporary);
  if (r->descriptor >= 0) close(r->descriptor);
  r->descriptor = -1;
  r->temporary[0] = '\0';
}

}  // namespace

HFILE CreateReplacementFile(const char* path, FileReplacement* replacement) {
  if (!replacement) return HFILE_ERROR;
  const int fd = CreateTemporary(path, replacement);
  if (fd < 0) return HFILE_ERROR;
  return Register(fd, true, true);
}

TextStream* CreateReplacementStream(const char* path, FileReplacement* replacement) {
  if (!replacement) return nullptr;
  const int fd = CreateTemporary(path, replacement);
  if (fd < 0) return nullptr;
  return StreamOn(fd, false);
}

namespace {

// Syncs the new version and puts it in place, renamed over the old file or, for a file made only
// if absent, linked to the name (and its temporary name removed).
int PutInPlace(FileReplacement* replacement, bool onlyIfAbsent) {
  if (!replacement || replacement->descriptor < 0) return EINVAL;
  int error = 0;
  if (io::Sync(replacement->descriptor) != 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && !StillOurs(replacement)) error = EEXIST;
  if (error == 0 && !onlyIfAbsent && io::Rename(replacement->temporary, replacement->target) != 0)
    error = errno != 0 ? errno : EIO;
  if (error == 0 && onlyIfAbsent && io::Link(replacement->temporary, replacement->target) != 0)
    error = errno != 0 ? errno : EIO;
  if (error != 0) {
    DiscardReplacement(replacement);
    return error;
  }
  if (onlyIfAbsent) unlink(replacement->temporary);
  Forget(replacement);
  // The new name must reach the disk too, or a crash could bring the old file back.
  const std::string folder = FolderOfPath(replacement->target);
  const int dir = io::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    io::Sync(dir);
    io::Close(dir);
  }
  return 0;
}

}  // namespace

int CommitReplacement(FileReplacement* replacement) {
  return PutInPlace(replacement, false);
}

int CommitNewFile(FileReplacement* replacement) {
  return PutInPlace(replacement, true);
}

void DiscardReplacement(FileReplacement* replacement) {
  if (!replacement) return;
  if (replacement->temporary[0] != '\0' && replacement->descriptor >= 0 && StillOurs(replacement))
    unlink(replacement->temporary);
  Forget(replacement);
}

void RemoveStaleReplacements(const char* path) {
  if (!path || !path[0]) return;
  std::string target = path;
  char resolved[PATH_MAX];
  if (realpath(path, resolved) != nullptr) target = resolved;
  const std::string folder = FolderOfPath(target);
  const size_t slash = target.rfind('/');
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".new-";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const struct dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
    // "<pid>-<six characters>", nothing else: another name is not ours to remove.
    char* end = nullptr;
    const long pid = std::strtol(name + prefix.size(), &end, 10);
    if (end == name + prefix.size() || *end != '-' || std::strlen(end + 1) != 6 || pid <= 0) continue;
    if (pid == long(getpid()) || kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string leftover = folder + "/" + name;
    struct stat info {};
    if (lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(leftover.c_str());
  }
  closedir(dir);
}

int RemovePendingReplacements() {
  int removed = 0;
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i] && unlink(g_pendingNames[i]) == 0) ++removed;
    g_pendingUsed[i] = 0;
  }
  return removed;
}

namespace {

// What RestoreAtOnce puts back; `armed` is set last and cleared first.
struct AtOnceRestore {
  int fd;
  long length;
  long offset;
  char bytes[8];
  int count;
};
AtOnceRestore g_restore;
volatile std::sig_atomic_t g_restoreArmed = 0;

}  // namespace

void SetRestoreAtOnce(HFILE file, long length, long offset, const void* bytes, int count) {
  g_restoreArmed = 0;
  OpenFileState* state = file >= 0 ? Find(file) : nullptr;
  if (state == nullptr || count < 0 || count > int(sizeof g_restore.bytes) || (count > 0 && bytes == nullptr)) return;
  g_restore.fd = state->fd;
  g_restore.length = length;
  g_restore.offset = offset;
  g_restore.count = count;
  if (count > 0) std::memcpy(g_restore.bytes, bytes, size_t(count));
  g_restoreArmed = 1;
}

BOOL RestoreAtOnce() {
  if (!g_restoreArmed) return FALSE;
  g_restoreArmed = 0;
  // Only plain system calls: this runs in a signal handler.
  const bool cut = ftruncate(g_restore.fd, off_t(g_restore.length)) == 0;
  const bool written = g_restore.count == 0 ||
                       pwrite(g_restore.fd, g_restore.bytes, size_t(g_restore.count), off_t(g_restore.offset)) ==
                           ssize_t(g_restore.count);
  return cut && written ? TRUE : FALSE;
}

int ReplaceFileWith(const char* path, const void* data, long size) {
  if (size < 0 || (!data && size > 0)) return EINVAL;
  FileReplacement replacement;
  const int fd = CreateTemporary(path, &replacement);
  if (fd < 0) return errno != 0 ? errno : EIO;
  const char* bytes = static_cast<const char*>(data);
  long done = 0;
  int error = 0;
  while (done < size) {
    const ssize_t put = io::Write(fd, bytes + done, size_t(size - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 && errno != 0 ? errno : EIO;
      break;
    }
    done += put;
  }
  if (io::Close(fd) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error != 0) {
    DiscardReplacement(&replacement);
    return error;
  }
  return CommitReplacement(&replacement);
}
