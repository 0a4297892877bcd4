// The trigram index beside a catalog: made from the catalog's records (read from the file, also
// block by block while an import writes it) on worker threads, a mask of groups per key and
// chunk, in bounded runs that are merged key by key at the end into posting sets kept as Roaring
// bitmaps (CRoaring), written beside the index it replaces and renamed over it, and mapped for a
// search. What a search learns from it is only ever a set of
// candidate records; every check here errs towards "scan".
//
// The file: a header of 128 bytes, a directory of 24-byte entries sorted by key (the field in the
// top byte, the three folded bytes below), then the posting sets in CRoaring's portable format.
// The header says which catalog state it was made from and carries the hashes of itself and of
// the directory; each entry carries the hash of its key and its set's bytes. Numbers are
// little-endian.
//
// The index is written through the platform's replacement of a file (beside the old one, synced,
// renamed over it); it is read with the C library's calls and mapped. It is a cache, so what
// matters is that a half-written or foreign file is never taken for a good one.
#include "index/trigram_index.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/threads.h"

#include <fcntl.h>
#include <roaring/roaring.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>

namespace {

constexpr char kMagic[8] = {'V', 'N', 'T', 'R', 'I', 'G', 'R', 1};
constexpr uint32_t kVersion = 3;
// The sets hold groups of eight neighbouring records rather than records: a set is then much
// smaller and quicker to make (a trigram common in a stretch of the catalog is stored once per
// group), and a search reads a candidate group's records with one read.
constexpr long kGroup = 8;
constexpr long kHeaderBytes = 128;
constexpr long kEntryBytes = 24;
constexpr long kTailBytes = 65536;  // the last block of records the header's hash covers
constexpr uint64_t kHashSeed = 0x243F6A8885A308D3ull;

// A quick 64-bit hash of bytes, eight at a time. It guards against damage and against a changed
// catalog, not against someone who crafts a file.
uint64_t Hash(const void* data, size_t size, uint64_t seed = kHashSeed) {
  const BYTE* p = static_cast<const BYTE*>(data);
  uint64_t h = seed ^ (size * 0x9E3779B97F4A7C15ull);
  while (size >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    p += 8;
    size -= 8;
  }
  uint64_t w = 0;
  if (size > 0) std::memcpy(&w, p, size);  // an empty run's pointer may be null
  h = (h ^ w ^ (uint64_t(size) << 56)) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return h;
}

void Put32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
void Put64(BYTE* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = BYTE(v >> (8 * i));
}
uint32_t Get32(const BYTE* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t Get64(const BYTE* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The first of a directory's `entries` entries (sorted by key) whose key is `key` or past it.
long DirectoryEntryAtOrPast(const BYTE* directory, long entries, uint64_t key) {
  long low = 0, high = entries;
  while (low < high) {
    const long mid = low + (high - low) / 2;
    if (Get32(directory + mid * kEntryBytes) < key)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

// Letters a to z become A to Z, as the search folds them without Match Case; a search with
// Match Case finds a subset of what the folded text holds, so one index serves both.
BYTE Fold(BYTE c) {
  return AsciiUpper(c);
}

// Trigrams that hold a space are not indexed: the padding of every field and the gaps between
// words make a third of all trigrams and are in nearly every record, so they would cost much and
// narrow nothing. A criterion's other trigrams still narrow it; one without any is scanned.
bool Indexed(uint32_t trigram) {
  return (trigram & 0xFF) != ' ' && ((trigram >> 8) & 0xFF) != ' ' && (trigram >> 16) != ' ';
}

long ReadAt(int fd, BYTE* out, long count, long offset) {
  long done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, out + done, size_t(count - done), offset + done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

// What the index checks of its catalog, and where the indexed fields lie in a record.
struct CatalogFacts {
  long headerLength = 0, recordLength = 0, recordCount = 0;
  uint64_t size = 0;
  int64_t mtimeSeconds = 0, mtimeNanoseconds = 0;
  uint64_t headerHash = 0;       // the whole header, the count and date included
  uint64_t descriptorsHash = 0;  // the descriptors only: the same after an append
  long offset[3] = {}, length[3] = {};
};

// The hash of the last block of records before record `count`.
bool TailHash(int fd, const CatalogFacts& facts, long count, uint64_t* hash) {
  const long end = facts.headerLength + count * facts.recordLength;
  const long from = std::max(facts.headerLength, end - kTailBytes);
  std::vector<BYTE> block(size_t(end - from));
  if (ReadAt(fd, block.data(), end - from, from) != end - from) return false;
  *hash = Hash(block.data(), block.size());
  return true;
}

// Reads the header of an open catalog. False for a file that is not a catalog of at least the
// eight fields of our schema with the three indexed fields inside its records, or one shorter
// than its count says.
bool ReadFacts(int fd, CatalogFacts* facts) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  BYTE head[32];
  if (ReadAt(fd, head, 32, 0) != 32) return false;
  facts->recordCount = long(Get32(head + 4));
  facts->headerLength = long(head[8]) | (long(head[9]) << 8);
  facts->recordLength = long(head[10]) | (long(head[11]) << 8);
  if (facts->headerLength < 33 || facts->recordLength < 1 || facts->recordCount < 0 ||
      facts->recordCount > long(UINT32_MAX / 2))
    return false;
  std::vector<BYTE> header(size_t(facts->headerLength));
  if (ReadAt(fd, header.data(), facts->headerLength, 0) != facts->headerLength) return false;
  // The field offsets, as the search works them out: the descriptors up to the terminator.
  long offset = 1;
  long starts[8] = {}, lengths[8] = {};
  int fields = 0;
  for (long at = 32; at + 32 <= facts->headerLength && header[size_t(at)] != 0x0D && fields < 8; at += 32) {
    starts[fields] = offset;
    lengths[fields] = header[size_t(at + 16)];
    offset += lengths[fields];
    ++fields;
  }
  if (fields < 8) return false;
  for (int i = 0; i < 3; ++i) {
    facts->offset[i] = starts[kIndexedFields[i]];
    facts->length[i] = lengths[kIndexedFields[i]];
    if (facts->offset[i] + facts->length[i] > facts->recordLength) return false;
  }
  facts->size = uint64_t(info.st_size);
  if (facts->size < uint64_t(facts->headerLength) + uint64_t(facts->recordCount) * uint64_t(facts->recordLength))
    return false;
  facts->mtimeSeconds = int64_t(info.st_mtim.tv_sec);
  facts->mtimeNanoseconds = int64_t(info.st_mtim.tv_nsec);
  facts->headerHash = Hash(header.data(), header.size());
  facts->descriptorsHash = Hash(header.data() + 32, header.size() - 32);
  return true;
}

struct Mapped {
  const BYTE* data = nullptr;
  size_t size = 0;
  ~Mapped() {
    if (data != nullptr) munmap(const_cast<BYTE*>(data), size);
  }
};

// Maps an index file and checks that its header and directory hold together. 0 when it is
// missing, -1 when it is damaged, 1 when it is whole.
int MapIndex(const std::string& path, Mapped* mapped) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kHeaderBytes) {
    close(fd);
    return -1;
  }
  void* map = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return -1;
  mapped->data = static_cast<const BYTE*>(map);
  mapped->size = size_t(info.st_size);
  const BYTE* h = mapped->data;
  if (std::memcmp(h, kMagic, 8) != 0 || Get32(h + 8) != kVersion || Get64(h + 120) != Hash(h, 120)) return -1;
  const uint64_t entries = Get32(h + 104);
  if (entries > (mapped->size - kHeaderBytes) / kEntryBytes) return -1;
  if (Get64(h + 112) != Hash(h + kHeaderBytes, size_t(entries * kEntryBytes))) return -1;
  return 1;
}

int OpenCatalogFile(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

std::string IndexPathFor(const std::string& catalogPath) {
  const size_t slash = catalogPath.find_last_of('/');
  const size_t dot = catalogPath.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return catalogPath + ".trg";
  return catalogPath.substr(0, dot) + ".trg";
}

namespace {

// ---- building in bounded runs ----------------------------------------------------------------
// Records are indexed in chunks of 2,048 (256 groups) on worker threads. For each key a chunk
// holds, the worker keeps a 256-bit mask of the chunk's groups that hold it: the chunk's table is
// small enough to stay in the processor's cache, and each trigram costs one probe and one bit.
// The masks of a bounded number of chunks (a run) are sorted by key and written to a scratch
// file beside the index, so memory stays the same however large the catalog. At the end the runs
// (and, for an extension, the old index) are merged key by key into the new index, in bands of
// keys on several threads; each key's set is made with one pass over its masks.

constexpr long kChunkRecords = 2048;                  // records handed to a worker at a time
constexpr long kChunkGroups = kChunkRecords / kGroup;  // a bit each in a chunk's masks
constexpr int kMaskWords = int(kChunkGroups / 64);
constexpr size_t kRunItems = 1 << 15;    // chunk masks a worker gathers at most before it writes a run
constexpr size_t kMergeBytes = 8 << 20;  // the read buffers of all runs together, while merging
constexpr unsigned kListedBits = 8 * kMaskWords - 4;  // a mask of at most this many groups is written as their offsets

// Where the indexed fields lie in a record.
struct Layout {
  long recordLength = 0;
  long offset[3] = {}, length[3] = {};
};

// The scratch file the runs and the merged sets go to: unnamed where the system allows it, else
// removed as soon as it is made. It lies in the index's folder, so that it is on the disk the
// index will be and not in a memory-backed /tmp.
class Scratch {
 public:
  explicit Scratch(const std::string& folder) {
#ifdef O_TMPFILE
    fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd_ < 0) {
      std::string name = folder + "/.vantro-index-XXXXXX";
      fd_ = mkostemp(name.data(), O_CLOEXEC);
      if (fd_ >= 0) unlink(name.c_str());
    }
  }
  ~Scratch() { Close(); }
  // Gives the file (and its pages) back.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Sets `size` bytes aside at the end; returns where they start.
  uint64_t Reserve(size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t at = end_;
    end_ += size;
    return at;
  }
  // Writes bytes at a place set aside; false when they could not all be written.
  bool WriteAt(const void* data, size_t size, uint64_t at) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
      const ssize_t put = pwrite(fd_, p + done, size - done, off_t(at + done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += size_t(put);
    }
    return true;
  }
  // Appends bytes at the end; false when they could not all be written.
  bool Append(const void* data, size_t size, uint64_t* at) {
    *at = Reserve(size);
    return WriteAt(data, size, *at);
  }

 private:
  int fd_ = -1;
  std::mutex mutex_;
  uint64_t end_ = 0;
};

// The bands of keys the merge is split into, each merged on its own: for each field, the keys
// whose trigram starts below '0', below 'A', then two bands per letter (the second byte below 'M'
// and from it on) and one for what follows.
const std::vector<uint32_t>& BandStarts() {
  static const std::vector<uint32_t> starts = [] {
    std::vector<uint32_t> list;
    for (const int field : kIndexedFields) {
      const uint32_t tag = uint32_t(field) << 24;
      list.push_back(tag);
      list.push_back(tag | (uint32_t('0') << 16));
      for (uint32_t c = 'A'; c <= 'Z'; ++c) {
        list.push_back(tag | (c << 16));
        list.push_back(tag | (c << 16) | (uint32_t('M') << 8));
      }
      list.push_back(tag | (uint32_t('Z' + 1) << 16));
    }
    return list;
  }();
  return starts;
}

// A run in the scratch file, and where in it each band's keys start (one more: its end).
struct RunSpan {
  uint64_t offset = 0, size = 0;
  std::vector<uint64_t> bandAt;
};

// The keys of one chunk, each with the mask of the chunk's groups that hold it, kept beside the
// key in the table so that a trigram costs one place in memory.
class ChunkPostings {
 public:
  struct Mask {
    uint64_t word[kMaskWords];
  };
  ChunkPostings() { Resize(1 << 12); }

  void Clear() {
    for (const uint32_t at : used_) cells_[at].key = kEmpty;
    used_.clear();
  }

  size_t size() const { return used_.size(); }
  uint32_t key(size_t n) const { return cells_[used_[n]].key; }
  const Mask& mask(size_t n) const { return cells_[used_[n]].mask; }

  // The table, open addressing: a key's cell is the first one from Spread(key) on that holds it
  // or is empty (kEmpty).
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  struct Cell {
    uint32_t key = kEmpty;
    Mask mask = {};
  };
  static size_t Spread(uint32_t key) { return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 40); }
  Cell* cells() { return cells_.data(); }
  size_t tableMask() const { return mask_; }

  // A key the chunk has not held yet.
  __attribute__((noinline)) void Insert(uint32_t key, unsigned group) {
    if ((used_.size() + 1) * 2 > cells_.size()) Resize(cells_.size() * 2);
    size_t i = Spread(key) & mask_;
    while (cells_[i].key != kEmpty) i = (i + 1) & mask_;
    cells_[i].key = key;
    cells_[i].mask = Mask{};
    cells_[i].mask.word[group >> 6] |= uint64_t(1) << (group & 63);
    used_.push_back(uint32_t(i));
  }

 private:
  void Resize(size_t size) {
    std::vector<Cell> old(size);
    old.swap(cells_);
    mask_ = size - 1;
    for (uint32_t& at : used_) {
      size_t i = Spread(old[at].key) & mask_;
      while (cells_[i].key != kEmpty) i = (i + 1) & mask_;
      cells_[i] = old[at];
      at = uint32_t(i);
    }
  }

  std::vector<Cell> cells_;
  size_t mask_ = 0;
  std::vector<uint32_t> used_;  // the cells in use, in the order their keys came
};

// Folds the text of a chunk's records into its postings. `first` is the record number of
// records[0]; all the records lie in one chunk.
void IndexChunk(ChunkPostings& postings, const Layout& layout, const BYTE* records, long count, long first) {
  static const auto kFold = [] {
    std::array<BYTE, 256> table{};
    for (int c = 0; c < 256; ++c) table[size_t(c)] = Fold(BYTE(c));
    return table;
  }();
  const long L = layout.recordLength;
  const long chunkGroup = (first / kChunkRecords) * kChunkGroups;
  // The table is read through locals, so that the loop keeps them in registers; an insertion may
  // move it.
  ChunkPostings::Cell* cells = postings.cells();
  size_t tableMask = postings.tableMask();
  for (long k = 0; k < count; ++k) {
    const BYTE* record = records + k * L;
    const unsigned group = unsigned((first + k) / kGroup - chunkGroup);
    const unsigned word = group >> 6;
    const uint64_t bit = uint64_t(1) << (group & 63);
    // Neighbouring records mostly share their directory: one that repeats the directory of the
    // record before it in the same group adds nothing to the group's sets.
    const bool sameDirectory = k > 0 && (first + k) % kGroup != 0 &&
                               std::memcmp(record + layout.offset[0], record - L + layout.offset[0],
                                           size_t(layout.length[0])) == 0;
    for (int f = sameDirectory ? 1 : 0; f < 3; ++f) {
      const BYTE* field = record + layout.offset[f];
      const long length = layout.length[f];
      const uint32_t tag = uint32_t(kIndexedFields[f]) << 24;
      // The field's text ends at its first 0x00, as the search reads it. A trigram that holds a
      // space is not indexed, so a space starts the count of a word's bytes again.
      uint32_t window = 0;
      int run = 0;
      for (long q = 0; q < length; ++q) {
        const BYTE c = field[q];
        if (c == 0) break;
        if (c == ' ') {
          run = 0;
          continue;
        }
        window = (window << 8) | kFold[c];
        if (++run < 3) continue;
        const uint32_t key = tag | (window & 0xFFFFFFu);
        size_t i = ChunkPostings::Spread(key) & tableMask;
        for (;;) {
          const uint32_t held = cells[i].key;
          if (held == key) {
            cells[i].mask.word[word] |= bit;
            break;
          }
          if (held == ChunkPostings::kEmpty) {
            postings.Insert(key, group);
            cells = postings.cells();
            tableMask = postings.tableMask();
            break;
          }
          i = (i + 1) & tableMask;
        }
      }
    }
  }
}

int PopCount(const ChunkPostings::Mask& mask) {
  int count = 0;
  for (const uint64_t word : mask.word) count += __builtin_popcountll(word);
  return count;
}

// A chunk's mask in a run: the chunk's number, the number of its groups less one, then the
// groups' offsets in the chunk, one byte each, or (for more than kListedBits) the mask itself.
size_t ItemBytes(unsigned groups) {
  return 5 + (groups <= kListedBits ? groups : 8 * kMaskWords);
}

// Chunks of records in, runs in the scratch file out.
class Builder {
 public:
  Builder(const Layout& layout, long first, int workers, Scratch* scratch)
      : layout_(layout), next_(first), scratch_(scratch) {
    const NewThreadsTakeNoStopSignals quiet;
    for (int t = 0; t < workers; ++t)
      if (!TryStartThread(threads_, [this] { Work(); })) break;
    // Without a worker nothing is indexed: the run fails (Finish), its records are not kept.
    if (threads_.empty()) failed_ = true;
  }
  ~Builder() { Stop(); }

  // Takes records in catalog order. Chunks start at multiples of kChunkRecords (the first one
  // may be short), so that a chunk's groups are the same whichever record the run began at.
  void Add(const BYTE* records, long count) {
    const long L = layout_.recordLength;
    while (count > 0) {
      if (current_.data.empty()) {
        current_.data = TakeBuffer();
        current_.first = next_;
        current_.count = 0;
      }
      const long room = kChunkRecords - (current_.first % kChunkRecords) - current_.count;
      const long take = std::min(count, room);
      std::memcpy(current_.data.data() + current_.count * L, records, size_t(take * L));
      current_.count += take;
      next_ += take;
      records += take * L;
      count -= take;
      if (take == room) Hand();
    }
  }
  // Records already in the file the workers read themselves (UseFile): the caller copies nothing.
  void AddWritten(long count) {
    while (count > 0) {
      if (!open_) {
        current_.first = next_;
        current_.count = 0;
        open_ = true;
      }
      const long room = kChunkRecords - (current_.first % kChunkRecords) - current_.count;
      const long take = std::min(count, room);
      current_.count += take;
      next_ += take;
      count -= take;
      if (take == room) Hand();
    }
  }
  // The file AddWritten's records are read from, and where its record 0 starts.
  void UseFile(int fd, long base) {
    fd_ = fd;
    base_ = base;
  }
  long next() const { return next_; }

  // Waits for every run; false when one could not be written.
  bool Finish(std::vector<RunSpan>* runs) {
    if (current_.count > 0) Hand();
    Stop();
    *runs = std::move(runs_);
    std::sort(runs->begin(), runs->end(), [](const RunSpan& a, const RunSpan& b) { return a.offset < b.offset; });
    return !failed_;
  }

 private:
  struct Chunk {
    std::vector<BYTE> data;
    long first = 0, count = 0;
  };
  struct Item {
    uint32_t key;
    uint32_t chunkAndGroups;  // the chunk's number above 8 bits, its groups less one below
    ChunkPostings::Mask mask;
    uint32_t chunk() const { return chunkAndGroups >> 8; }
    unsigned groups() const { return (chunkAndGroups & 0xFF) + 1; }
  };

  std::vector<BYTE> TakeBuffer() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!free_.empty()) {
      std::vector<BYTE> buffer = std::move(free_.back());
      free_.pop_back();
      return buffer;
    }
    return std::vector<BYTE>(size_t(kChunkRecords * layout_.recordLength));
  }

  // Queues the current chunk; waits while the workers are two chunks each behind, so that the
  // records waiting stay few.
  void Hand() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (failed_ && threads_.empty()) {
      if (!current_.data.empty()) free_.push_back(std::move(current_.data));
      current_ = Chunk{};
      open_ = false;
      return;
    }
    room_.wait(lock, [this] { return queue_.size() < 2 * threads_.size() || threads_.empty(); });
    queue_.push_back(std::move(current_));
    current_ = Chunk{};
    open_ = false;
    work_.notify_one();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  void Work() {
    ChunkPostings postings;
    std::vector<Item> items;
    items.reserve(kRunItems + 4096);
    std::vector<BYTE> out, own;
    for (;;) {
      Chunk chunk;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [this] { return !queue_.empty() || done_; });
        if (queue_.empty()) break;
        chunk = std::move(queue_.front());
        queue_.pop_front();
      }
      room_.notify_one();
      const BYTE* records = chunk.data.data();
      if (chunk.data.empty()) {
        const long bytes = chunk.count * layout_.recordLength;
        own.resize(size_t(bytes));
        if (ReadAt(fd_, own.data(), bytes, base_ + chunk.first * layout_.recordLength) != bytes) {
          std::lock_guard<std::mutex> lock(mutex_);
          failed_ = true;
          continue;
        }
        records = own.data();
      }
      postings.Clear();
      IndexChunk(postings, layout_, records, chunk.count, chunk.first);
      const uint32_t number = uint32_t(chunk.first / kChunkRecords);
      for (size_t s = 0; s < postings.size(); ++s) {
        const ChunkPostings::Mask& mask = postings.mask(s);
        items.push_back(Item{postings.key(s), (number << 8) | uint32_t(PopCount(mask) - 1), mask});
      }
      if (!chunk.data.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(chunk.data));
      }
      if (items.size() >= kRunItems) {
        WriteRun(items, &out);
        items.clear();
      }
    }
    if (!items.empty()) WriteRun(items, &out);
  }

  // The items' places in key order; items came chunk by chunk, and the sort is stable, so each
  // key's chunks stay in order. Three passes of nine bits over the field's rank and the trigram.
  static void SortByKey(const std::vector<Item>& items, std::vector<uint32_t>* order) {
    const size_t n = items.size();
    std::vector<uint32_t> keys(n), spare(n);
    order->resize(n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t field = items[i].key >> 24;
      keys[i] = (uint32_t(field == 1 ? 0 : field == 2 ? 1 : 2) << 24) | (items[i].key & 0xFFFFFFu);
      (*order)[i] = uint32_t(i);
    }
    for (int shift = 0; shift < 27; shift += 9) {
      size_t count[513] = {};
      for (size_t i = 0; i < n; ++i) ++count[((keys[(*order)[i]] >> shift) & 511) + 1];
      for (int d = 0; d < 512; ++d) count[d + 1] += count[d];
      for (size_t i = 0; i < n; ++i) spare[count[(keys[(*order)[i]] >> shift) & 511]++] = (*order)[i];
      order->swap(spare);
    }
  }

  // One run: for each key in order, its key, the bytes of its masks, and the masks in chunk
  // order. It is made whole in memory (at most kRunItems masks) and written with one call.
  void WriteRun(const std::vector<Item>& items, std::vector<BYTE>* out) {
    std::vector<uint32_t> order;
    SortByKey(items, &order);
    const std::vector<uint32_t>& starts = BandStarts();
    RunSpan run;
    run.bandAt.assign(starts.size() + 1, 0);
    size_t band = 0;
    out->resize(items.size() * (5 + 8 * kMaskWords) + 8 * items.size());
    BYTE* const base = out->data();
    BYTE* at = base;
    BYTE* head = nullptr;
    uint32_t key = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      const Item& item = items[order[i]];
      if (head == nullptr || item.key != key) {
        if (head != nullptr) Put32(head + 4, uint32_t(at - head - 8));
        key = item.key;
        while (band < starts.size() && starts[band] <= key) run.bandAt[band++] = uint64_t(at - base);
        head = at;
        Put32(head, key);
        at += 8;
      }
      const unsigned groups = item.groups();
      Put32(at, item.chunk());
      at[4] = BYTE(groups - 1);
      if (groups <= kListedBits) {
        BYTE* list = at + 5;
        for (int w = 0; w < kMaskWords; ++w)
          for (uint64_t word = item.mask.word[w]; word != 0; word &= word - 1)
            *list++ = BYTE(w * 64 + __builtin_ctzll(word));
        at = list;
      } else {
        for (int w = 0; w < kMaskWords; ++w) Put64(at + 5 + 8 * w, item.mask.word[w]);
        at += 5 + 8 * kMaskWords;
      }
    }
    if (head != nullptr) Put32(head + 4, uint32_t(at - head - 8));
    run.size = uint64_t(at - base);
    while (band <= starts.size()) run.bandAt[band++] = run.size;
    const bool ok = scratch_->Append(base, size_t(run.size), &run.offset);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ok) failed_ = true;
    runs_.push_back(std::move(run));
  }

  const Layout layout_;
  long next_;
  Scratch* scratch_;
  Chunk current_;
  bool open_ = false;  // current_ holds records given to AddWritten
  int fd_ = -1;
  long base_ = 0;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<Chunk> queue_;
  std::vector<std::vector<BYTE>> free_;
  std::vector<std::thread> threads_;
  std::vector<RunSpan> runs_;
  bool done_ = false;
  bool failed_ = false;
};

// One source of the merge: a band of a run in the scratch file, read through a small buffer, or
// a band of the sets of an old index being extended.
class Source {
 public:
  // A run's band.
  Source(int fd, uint64_t offset, uint64_t size, size_t bufferBytes)
      : fd_(fd), at_(offset), end_(offset + size), bufferBytes_(bufferBytes) {}
  // Entries of an old index's directory (checked beforehand).
  Source(const BYTE* map, const BYTE* directory, long entries) : map_(map), directory_(directory), entries_(entries) {}

  bool old() const { return map_ != nullptr; }
  // Moves to the next key; false at the end or when the run cannot be read (*failed then). What
  // data() points to stays until the next call.
  bool Next(bool* failed) {
    if (map_ != nullptr) {
      if (entry_ >= entries_) return false;
      const BYTE* e = directory_ + entry_ * kEntryBytes;
      ++entry_;
      key_ = Get32(e);
      data_ = reinterpret_cast<const char*>(map_ + Get64(e + 8));
      bytes_ = Get32(e + 16);
      return true;
    }
    if (at_ >= end_) return false;
    if (!Fill(8) || !Fill(8 + size_t(Get32(Bytes() + 4)))) {
      *failed = true;
      return false;
    }
    key_ = Get32(Bytes());
    bytes_ = Get32(Bytes() + 4);
    data_ = buffer_.data() + start_ + 8;
    start_ += 8 + bytes_;
    at_ += 8 + bytes_;
    return true;
  }
  uint32_t key() const { return key_; }
  const char* data() const { return data_; }
  size_t bytes() const { return bytes_; }

 private:
  const BYTE* Bytes() const { return reinterpret_cast<const BYTE*>(buffer_.data() + start_); }
  // Makes sure `need` bytes from the run's position are in the buffer.
  bool Fill(size_t need) {
    if (need > end_ - at_) return false;
    if (filled_ - start_ >= need) return true;
    // An empty buffer has no data pointer to hand memmove, even for no bytes.
    if (filled_ > start_) std::memmove(buffer_.data(), buffer_.data() + start_, filled_ - start_);
    filled_ -= start_;
    start_ = 0;
    const size_t want = std::min<uint64_t>(std::max(need, bufferBytes_), end_ - at_);
    if (buffer_.size() < want) buffer_.resize(want);
    while (filled_ < want) {
      const ssize_t got = pread(fd_, buffer_.data() + filled_, want - filled_, off_t(at_ + filled_));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      filled_ += size_t(got);
    }
    return true;
  }

  int fd_ = -1;
  uint64_t at_ = 0, end_ = 0;
  size_t bufferBytes_ = 0;
  std::vector<char> buffer_;
  size_t start_ = 0, filled_ = 0;
  const BYTE* map_ = nullptr;
  const BYTE* directory_ = nullptr;
  long entries_ = 0, entry_ = 0;
  uint32_t key_ = 0;
  const char* data_ = nullptr;
  size_t bytes_ = 0;
};

// Whether every set of an old index lies inside it and holds its hash.
bool OldSetsWhole(const BYTE* map, size_t size, long entries) {
  const BYTE* directory = map + kHeaderBytes;
  for (long e = 0; e < entries; ++e) {
    const BYTE* entry = directory + e * kEntryBytes;
    const uint64_t offset = Get64(entry + 8);
    const uint32_t bytes = Get32(entry + 16);
    if (offset > size || bytes > size - offset) return false;
    if (uint32_t(Hash(map + offset, bytes, Get32(entry))) != Get32(entry + 20)) return false;
  }
  return true;
}

// What the merge of one band gives: its directory entries (set offsets from the band's first
// set), and where its sets lie in the scratch file, in order.
struct BandSets {
  std::vector<BYTE> directory;
  struct Piece {
    uint64_t offset = 0, size = 0;  // in the scratch file, or
    std::vector<char> held;         // kept in memory
  };
  std::vector<Piece> pieces;
  uint64_t bytes = 0;
};

// The merged sets kept in memory rather than in the scratch file, all bands together: an index
// of a catalog of a million records or so is then written from memory; a larger one goes through
// the scratch file.
std::atomic<size_t> g_heldBytes{12 << 20};

void Put16(BYTE* p, uint32_t v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}

// A block of 65,536 groups of a key's set, as the set library keeps it: its chunks' masks are
// items [first, end).
struct MaskBlock {
  uint32_t number = 0, groups = 0;
  size_t first = 0, end = 0;
};
constexpr uint32_t kBlockChunks = 65536 / kChunkGroups;
constexpr uint32_t kArrayMost = 4096;  // a block with more groups is a bitmap

// A key's set made from its chunks' masks (in chunk order): the blocks written out in the set
// library's portable form (without runs) and read back with one call, so that no group is added
// one at a time. A block of more than 4,096 groups is a bitmap, the masks copied into place; a
// smaller one an array of the groups' low halves. That is the form the library itself gives such
// a set, so what it makes of it (the runs it finds, the bytes it writes) is as before.
roaring_bitmap_t* SetOfMasks(const std::vector<std::pair<uint32_t, const BYTE*>>& items,
                             std::vector<MaskBlock>* blocks, std::vector<char>* bytes) {
  blocks->clear();
  for (size_t i = 0; i < items.size(); ++i) {
    const uint32_t number = items[i].first / kBlockChunks;
    if (blocks->empty() || blocks->back().number != number) blocks->push_back(MaskBlock{number, 0, i, i});
    blocks->back().groups += unsigned(items[i].second[4]) + 1;
    blocks->back().end = i + 1;
  }
  const size_t n = blocks->size();
  size_t size = 8 + 8 * n;
  for (const MaskBlock& block : *blocks) size += block.groups > kArrayMost ? 8192 : 2 * size_t(block.groups);
  bytes->assign(size, 0);
  BYTE* out = reinterpret_cast<BYTE*>(bytes->data());
  Put32(out, 12346);  // the cookie of a set without runs
  Put32(out + 4, uint32_t(n));
  size_t at = 8 + 8 * n;
  for (size_t k = 0; k < n; ++k) {
    const MaskBlock& block = (*blocks)[k];
    Put16(out + 8 + 4 * k, block.number);
    Put16(out + 8 + 4 * k + 2, block.groups - 1);
    Put32(out + 8 + 4 * n + 4 * k, uint32_t(at));
    BYTE* data = out + at;
    for (size_t i = block.first; i < block.end; ++i) {
      const uint32_t low = (items[i].first % kBlockChunks) * uint32_t(kChunkGroups);
      const BYTE* item = items[i].second;
      const unsigned count = unsigned(item[4]) + 1;
      if (block.groups > kArrayMost) {
        if (count <= kListedBits) {
          for (unsigned j = 0; j < count; ++j) {
            const uint32_t bit = low + item[5 + j];
            data[bit >> 3] = BYTE(data[bit >> 3] | (1u << (bit & 7)));
          }
        } else {
          std::memcpy(data + low / 8, item + 5, 8 * kMaskWords);  // both little-endian words
        }
      } else if (count <= kListedBits) {
        for (unsigned j = 0; j < count; ++j, data += 2) Put16(data, low + item[5 + j]);
      } else {
        for (int w = 0; w < kMaskWords; ++w)
          for (uint64_t word = Get64(item + 5 + 8 * w); word != 0; word &= word - 1, data += 2)
            Put16(data, low + uint32_t(w * 64 + __builtin_ctzll(word)));
      }
    }
    at += block.groups > kArrayMost ? 8192 : 2 * size_t(block.groups);
  }
  return roaring_bitmap_portable_deserialize_safe(bytes->data(), size);
}

// Merges the sources of one band key by key. False when a source could not be read, a set would
// not load or the scratch file could not be written.
bool MergeBand(std::vector<Source>& sources, Scratch& scratch, std::atomic<size_t>* held, size_t heldLimit,
               BandSets* band) {
  using Head = std::pair<uint32_t, size_t>;  // key, source
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
  bool failed = false;
  for (size_t i = 0; i < sources.size(); ++i)
    if (sources[i].Next(&failed)) heads.push(Head{sources[i].key(), i});
  std::vector<char> out, buffer;
  std::vector<size_t> parts;
  std::vector<std::pair<uint32_t, const BYTE*>> items;  // chunk, its mask in a run
  std::vector<MaskBlock> blocks;
  const auto flush = [&] {
    BandSets::Piece piece;
    piece.size = out.size();
    if (held->fetch_add(out.size()) + out.size() <= heldLimit) {
      piece.held.swap(out);
    } else {
      held->fetch_sub(out.size());
      if (!scratch.Append(out.data(), out.size(), &piece.offset)) return false;
    }
    band->pieces.push_back(std::move(piece));
    out.clear();
    return true;
  };
  while (!heads.empty() && !failed) {
    const uint32_t key = heads.top().first;
    parts.clear();
    while (!heads.empty() && heads.top().first == key) {
      parts.push_back(heads.top().second);
      heads.pop();
    }
    // An old index's set is the start (it is always source 0); the runs' masks are added to it.
    roaring_bitmap_t* set = nullptr;
    items.clear();
    size_t runs = 0;
    for (const size_t index : parts) {
      const Source& source = sources[index];
      if (source.old()) {
        set = roaring_bitmap_portable_deserialize_safe(source.data(), source.bytes());
        if (set == nullptr) failed = true;
        continue;
      }
      ++runs;
      const BYTE* p = reinterpret_cast<const BYTE*>(source.data());
      const BYTE* end = p + source.bytes();
      while (p < end) {
        if (end - p < 5 || size_t(end - p) < ItemBytes(unsigned(p[4]) + 1)) {
          failed = true;
          break;
        }
        items.emplace_back(Get32(p), p);
        p += ItemBytes(unsigned(p[4]) + 1);
      }
    }
    if (failed) {
      if (set != nullptr) roaring_bitmap_free(set);
      break;
    }
    // Each run holds a chunk once, in order; runs of different workers interleave.
    if (runs > 1)
      std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    roaring_bitmap_t* fresh = SetOfMasks(items, &blocks, &buffer);
    if (fresh == nullptr) {
      if (set != nullptr) roaring_bitmap_free(set);
      failed = true;
      break;
    }
    if (set == nullptr) {
      set = fresh;
    } else {
      roaring_bitmap_or_inplace(set, fresh);
      roaring_bitmap_free(fresh);
    }
    for (const size_t index : parts)
      if (sources[index].Next(&failed)) heads.push(Head{sources[index].key(), index});
    roaring_bitmap_run_optimize(set);
    const size_t bytes = roaring_bitmap_portable_size_in_bytes(set);
    const size_t at = out.size();
    if (out.capacity() < at + bytes) out.reserve(std::max(at + bytes, size_t(1 << 20) + (1 << 16)));
    out.resize(at + bytes);
    roaring_bitmap_portable_serialize(set, out.data() + at);
    BYTE entry[kEntryBytes];
    Put32(entry, key);
    Put32(entry + 4, uint32_t(roaring_bitmap_get_cardinality(set)));
    Put64(entry + 8, band->bytes);  // from the band's first set; made absolute when the file is written
    Put32(entry + 16, uint32_t(bytes));
    Put32(entry + 20, uint32_t(Hash(out.data() + at, bytes, key)));
    roaring_bitmap_free(set);
    band->directory.insert(band->directory.end(), entry, entry + kEntryBytes);
    band->bytes += bytes;
    if (out.size() >= (1 << 20) && !flush()) return false;
  }
  if (!failed && !out.empty() && !flush()) return false;
  return !failed;
}

// Merges every band, on up to `threads` threads. oldMap: the old index being extended, or null.
bool Merge(const std::vector<RunSpan>& runs, const BYTE* oldMap, Scratch& scratch, int threads,
           std::vector<BandSets>* bands) {
  const std::vector<uint32_t>& starts = BandStarts();
  const long oldEntries = oldMap != nullptr ? long(Get32(oldMap + 104)) : 0;
  const BYTE* oldDirectory = oldMap != nullptr ? oldMap + kHeaderBytes : nullptr;
  // The first entry of the old directory at or past a key.
  const auto oldAt = [&](uint64_t key) { return DirectoryEntryAtOrPast(oldDirectory, oldEntries, key); };
  threads = std::max(1, std::min(threads, int(starts.size())));
  // However many runs, their buffers together stay within kMergeBytes (a set larger than its
  // run's buffer is read whole all the same).
  const size_t bufferBytes = std::clamp(kMergeBytes / std::max<size_t>(1, runs.size() * size_t(threads)),
                                        size_t(1024), size_t(1) << 16);
  // The bands are merged in stretches of neighbouring bands of about the same size, four for each
  // thread, taken in turn: each run's part of a stretch is read in few large reads.
  std::vector<uint64_t> below(starts.size() + 1, 0);  // the runs' bytes of the bands before b
  for (size_t b = 0; b < starts.size(); ++b) {
    below[b + 1] = below[b];
    for (const RunSpan& run : runs) below[b + 1] += run.bandAt[b + 1] - run.bandAt[b];
  }
  const size_t stretches = std::min(starts.size(), size_t(4 * threads));
  std::vector<size_t> from(stretches + 1, starts.size());
  from[0] = 0;
  for (size_t k = 1, b = 0; k < stretches; ++k) {
    while (b < starts.size() && below[b] * stretches < below.back() * k) ++b;
    from[k] = std::max(b, from[k - 1]);
  }
  bands->assign(stretches, BandSets{});
  // The sets are about one and a half times their runs' bytes: they are kept in memory only when
  // they will all fit, since a larger index goes through the scratch file anyway.
  const size_t heldLimit = below.back() / 2 * 3 <= g_heldBytes ? g_heldBytes.load() : 0;
  std::atomic<size_t> next{0}, held{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    for (size_t k = next++; k < stretches && !failed; k = next++) {
      const size_t lo = from[k], hi = from[k + 1];
      if (lo == hi) continue;
      std::vector<Source> sources;
      if (oldMap != nullptr) {
        const long first = oldAt(starts[lo]);
        const long last = hi < starts.size() ? oldAt(starts[hi]) : oldEntries;
        sources.emplace_back(oldMap, oldDirectory + first * kEntryBytes, last - first);
      }
      for (const RunSpan& run : runs)
        if (run.bandAt[hi] > run.bandAt[lo])
          sources.emplace_back(scratch.fd(), run.offset + run.bandAt[lo], run.bandAt[hi] - run.bandAt[lo],
                               bufferBytes);
      if (!MergeBand(sources, scratch, &held, heldLimit, &(*bands)[k])) failed = true;
    }
  };
  {
    const NewThreadsTakeNoStopSignals quiet;
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
      if (!TryStartThread(helpers, work)) break;
    work();
    for (std::thread& helper : helpers) helper.join();
  }
  return !failed;
}

// Writes the whole file: header, directory, then the merged sets copied from the scratch file.
bool WriteIndex(HFILE file, const CatalogFacts& facts, uint64_t tailHash, std::vector<BandSets>& bands,
                Scratch& scratch) {
  std::vector<BYTE> directory;
  size_t directoryBytes = 0;
  for (const BandSets& band : bands) directoryBytes += band.directory.size();
  directory.reserve(directoryBytes);
  uint64_t at = uint64_t(kHeaderBytes) + directoryBytes;
  for (BandSets& band : bands) {
    for (size_t e = 0; e < band.directory.size(); e += kEntryBytes) {
      BYTE* entry = band.directory.data() + e;
      Put64(entry + 8, Get64(entry + 8) + at);
    }
    directory.insert(directory.end(), band.directory.begin(), band.directory.end());
    std::vector<BYTE>().swap(band.directory);
    at += band.bytes;
  }
  const long entries = long(directory.size() / kEntryBytes);
  BYTE header[kHeaderBytes] = {};
  std::memcpy(header, kMagic, 8);
  Put32(header + 8, kVersion);
  Put32(header + 12, uint32_t(facts.headerLength));
  Put32(header + 16, uint32_t(facts.recordLength));
  Put32(header + 20, uint32_t(facts.recordCount));
  Put64(header + 24, facts.size);
  Put64(header + 32, uint64_t(facts.mtimeSeconds));
  Put64(header + 40, uint64_t(facts.mtimeNanoseconds));
  Put64(header + 48, facts.headerHash);
  Put64(header + 56, tailHash);
  Put64(header + 64, facts.descriptorsHash);
  Put32(header + 104, uint32_t(entries));
  Put64(header + 112, Hash(directory.data(), directory.size()));
  Put64(header + 120, Hash(header, 120));
  if (WriteFile(file, header, kHeaderBytes) != kHeaderBytes) return false;
  if (!directory.empty() && WriteFile(file, directory.data(), long(directory.size())) != long(directory.size()))
    return false;
  std::vector<BYTE>().swap(directory);
  std::vector<char> block(1 << 20);
  for (const BandSets& band : bands) {
    for (const BandSets::Piece& piece : band.pieces) {
      if (!piece.held.empty()) {
        if (WriteFile(file, piece.held.data(), long(piece.size)) != long(piece.size)) return false;
        continue;
      }
      for (uint64_t done = 0; done < piece.size;) {
        const size_t want = size_t(std::min<uint64_t>(block.size(), piece.size - done));
        const ssize_t got = pread(scratch.fd(), block.data(), want, off_t(piece.offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        if (WriteFile(file, block.data(), long(got)) != long(got)) return false;
        done += uint64_t(got);
      }
    }
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int DefaultThreads() {
  return int(std::min(4u, UsableCores()));
}

bool SameLayout(const Layout& layout, const CatalogFacts& facts) {
  if (layout.recordLength != facts.recordLength) return false;
  for (int i = 0; i < 3; ++i)
    if (layout.offset[i] != facts.offset[i] || layout.length[i] != facts.length[i]) return false;
  return true;
}

Layout LayoutOf(const CatalogFacts& facts) {
  Layout layout;
  layout.recordLength = facts.recordLength;
  for (int i = 0; i < 3; ++i) {
    layout.offset[i] = facts.offset[i];
    layout.length[i] = facts.length[i];
  }
  return layout;
}

// Whether an old index at indexPath was made from the catalog's first `count` records with the
// same fields, its sets whole: then an extension keeps it. *old holds it mapped.
bool OldIndexServes(int fd, const CatalogFacts& facts, const std::string& indexPath, long count, Mapped* old) {
  if (MapIndex(indexPath, old) != 1) return false;
  const BYTE* h = old->data;
  uint64_t tail = 0;
  return long(Get32(h + 12)) == facts.headerLength && long(Get32(h + 16)) == facts.recordLength &&
         Get64(h + 64) == facts.descriptorsHash && long(Get32(h + 20)) == count && count <= facts.recordCount &&
         TailHash(fd, facts, count, &tail) && tail == Get64(h + 56) &&
         OldSetsWhole(old->data, old->size, long(Get32(h + 104)));
}

// The runs (and an old index) merged and written beside the index they replace, then renamed
// over it. fd: the catalog, open; facts: its state now.
// The merged sets written beside the index they replace, then renamed over it. fd: the catalog,
// open; facts: its state now.
IndexWrite WriteMerged(int fd, const CatalogFacts& facts, const std::string& indexPath, std::vector<BandSets>& bands,
                       Scratch& scratch) {
  uint64_t tailHash = 0;
  if (!TailHash(fd, facts, facts.recordCount, &tailHash)) return IndexWrite::kCatalogUnreadable;
  FileReplacement replacement{};
  RemoveStaleReplacements(indexPath.c_str());
  const HFILE out = CreateReplacementFile(indexPath.c_str(), &replacement);
  if (out == HFILE_ERROR) return IndexWrite::kWriteFailed;
  bool written = WriteIndex(out, facts, tailHash, bands, scratch);
  const int writeError = errno;
  written = CloseFile(out) == 0 && written;
  if (!written) {
    DiscardReplacement(&replacement);
    errno = writeError;
    return IndexWrite::kWriteFailed;
  }
  const int committed = CommitReplacement(&replacement);
  if (committed != 0) {
    errno = committed;
    return IndexWrite::kWriteFailed;
  }
  return IndexWrite::kWritten;
}

// The runs (and an old index) merged and written.
IndexWrite Complete(int fd, const CatalogFacts& facts, const std::string& indexPath, const Mapped* old,
                    const std::vector<RunSpan>& runs, Scratch& scratch) {
  std::vector<BandSets> bands;
  if (!Merge(runs, old != nullptr ? old->data : nullptr, scratch, DefaultThreads(), &bands))
    return IndexWrite::kWriteFailed;
  return WriteMerged(fd, facts, indexPath, bands, scratch);
}

}  // namespace

void SetIndexHeldBytes(size_t bytes) {
  g_heldBytes = bytes;
}

IndexWrite WriteCatalogIndex(const std::string& catalogPath, bool extend, int threads) {
  const int fd = OpenCatalogFile(catalogPath);
  if (fd < 0) return IndexWrite::kCatalogUnreadable;
  CatalogFacts facts;
  if (!ReadFacts(fd, &facts)) {
    close(fd);
    return IndexWrite::kCatalogUnreadable;
  }
  const std::string indexPath = IndexPathFor(catalogPath);
  long first = 0;
  Mapped old;
  if (extend) {
    // The old index serves when it was made from the same fields and its last block of records
    // is still there, byte for byte.
    Mapped probe;
    if (MapIndex(indexPath, &probe) == 1) {
      const long oldCount = long(Get32(probe.data + 20));
      if (OldIndexServes(fd, facts, indexPath, oldCount, &old)) first = oldCount;
    }
    if (first == 0 && old.data != nullptr) {
      munmap(const_cast<BYTE*>(old.data), old.size);
      old.data = nullptr;
    }
  }
  Scratch scratch(FolderOf(indexPath));
  if (!scratch.ok()) {
    close(fd);
    return IndexWrite::kWriteFailed;
  }
  if (threads <= 0) threads = DefaultThreads();
  std::vector<RunSpan> runs;
  bool read = true;
  {
    Builder builder(LayoutOf(facts), first, threads, &scratch);
    const long L = facts.recordLength;
    const long perBlock = std::max(1L, (1L << 20) / L);
    std::vector<BYTE> block(size_t(perBlock * L));
    for (long r = first; r < facts.recordCount && read; r += perBlock) {
      const long n = std::min(perBlock, facts.recordCount - r);
      read = ReadAt(fd, block.data(), n * L, facts.headerLength + r * L) == n * L;
      if (read) builder.Add(block.data(), n);
    }
    if (!builder.Finish(&runs) && read) {
      close(fd);
      return IndexWrite::kWriteFailed;
    }
  }
  const IndexWrite result =
      read ? Complete(fd, facts, indexPath, &old, runs, scratch) : IndexWrite::kCatalogUnreadable;
  close(fd);
  return result;
}

// ---- the index fed by an import --------------------------------------------------------------

struct IndexFeed::State {
  State(const Layout& fields, long start, int threads, const std::string& folder)
      : scratch(folder), builder(fields, start, threads, &scratch), layout(fields), first(start) {}
  ~State() {
    if (merger.joinable()) merger.join();
  }
  // The catalog being written, open for the workers' reads; closed after they have stopped (it
  // comes before the builder, so it goes after it).
  struct Reader {
    int fd = -1;
    long base = 0;
    bool broken = false;  // a block did not lie where the records before it ended
    ~Reader() {
      if (fd >= 0) close(fd);
    }
  } reader;
  Scratch scratch;
  Builder builder;
  Layout layout;
  long first;
  bool sealed = false, built = false;
  // The merge begun by Seal, and what it gave.
  std::thread merger;
  bool merging = false, merged = false;
  std::vector<RunSpan> runs;
  std::vector<BandSets> bands;
};

IndexFeed::IndexFeed(const std::string& catalogPath, long recordLength, const int fieldLengths[8], long first,
                     const std::string& writtenPath)
    : catalogPath_(catalogPath), writtenPath_(writtenPath) {
  Layout layout;
  layout.recordLength = recordLength;
  long offset = 1;
  long starts[8] = {};
  for (int f = 0; f < 8; ++f) {
    starts[f] = offset;
    offset += fieldLengths[f];
  }
  for (int i = 0; i < 3; ++i) {
    layout.offset[i] = starts[kIndexedFields[i]];
    layout.length[i] = fieldLengths[kIndexedFields[i]];
    if (layout.offset[i] + layout.length[i] > recordLength || layout.length[i] <= 0) return;
  }
  // The import's own thread reads the listing: the index takes the other cores, up to three.
  const int threads = std::max(1, std::min(3, DefaultThreads() - 1));
  state_ = std::make_unique<State>(layout, first, threads, FolderOf(IndexPathFor(catalogPath)));
  if (!state_->scratch.ok()) state_.reset();
}

IndexFeed::~IndexFeed() = default;

void IndexFeed::Add(long offset, const BYTE* records, long count) {
  if (state_ == nullptr || count <= 0 || state_->reader.broken) return;
  State::Reader& reader = state_->reader;
  const long L = state_->layout.recordLength;
  if (reader.fd < 0) {
    // The workers read the records from the file, so that the import's thread copies none. The
    // file opened by its name must be the one written: its first block reads back as given.
    reader.fd = open(writtenPath_.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<BYTE> check(size_t(count * L));
    if (reader.fd < 0 || ReadAt(reader.fd, check.data(), count * L, offset) != count * L ||
        std::memcmp(check.data(), records, check.size()) != 0) {
      reader.broken = true;
      return;
    }
    reader.base = offset - state_->builder.next() * L;
    state_->builder.UseFile(reader.fd, reader.base);
  }
  if (offset != reader.base + state_->builder.next() * L) {
    reader.broken = true;
    return;
  }
  state_->builder.AddWritten(count);
}

void IndexFeed::Seal() {
  if (state_ == nullptr || state_->sealed) return;
  state_->sealed = true;
  state_->built = state_->builder.Finish(&state_->runs);
  // An extension merges the old index in, which is checked against the catalog once it is closed.
  if (!state_->built || state_->first != 0) return;
  State* state = state_.get();
  const NewThreadsTakeNoStopSignals quiet;
  state->merging = true;
  std::vector<std::thread> merger;
  const bool started = TryStartThread(merger, [state] {
    state->merged = Merge(state->runs, nullptr, state->scratch, DefaultThreads(), &state->bands);
    // Sets all kept in memory need the runs no longer: their pages are given back meanwhile.
    bool spilled = false;
    for (const BandSets& band : state->bands)
      for (const BandSets::Piece& piece : band.pieces) spilled = spilled || piece.held.empty();
    if (state->merged && !spilled) state->scratch.Close();
  });
  // Without a thread of its own the sets are merged when the index is written (Finish).
  if (started) {
    state->merger = std::move(merger.front());
  } else {
    state->merging = false;
  }
}

IndexWrite IndexFeed::Finish(bool extend) {
  // What the index was fed must be what the catalog now holds, from the record it started at;
  // anything else (no feed, a catalog cut back after a failed write, an old index that does not
  // end where the feed began) is made from the file instead.
  if (state_ == nullptr) return WriteCatalogIndex(catalogPath_, extend);
  Seal();
  if (state_->merger.joinable()) state_->merger.join();
  const int fd = OpenCatalogFile(catalogPath_);
  CatalogFacts facts;
  if (fd < 0 || !ReadFacts(fd, &facts)) {
    if (fd >= 0) close(fd);
    state_.reset();
    return IndexWrite::kCatalogUnreadable;
  }
  const std::string indexPath = IndexPathFor(catalogPath_);
  Mapped old;
  bool fits = state_->built && !state_->reader.broken && SameLayout(state_->layout, facts) &&
              state_->builder.next() == facts.recordCount;
  if (fits && state_->first > 0) fits = extend && OldIndexServes(fd, facts, indexPath, state_->first, &old);
  if (!fits) {
    close(fd);
    state_.reset();
    return WriteCatalogIndex(catalogPath_, extend);
  }
  IndexWrite result;
  if (!state_->merging)
    result = Complete(fd, facts, indexPath, &old, state_->runs, state_->scratch);
  else
    result = state_->merged ? WriteMerged(fd, facts, indexPath, state_->bands, state_->scratch)
                            : IndexWrite::kWriteFailed;
  close(fd);
  state_.reset();
  return result;
}

std::unique_ptr<CatalogIndex> CatalogIndex::Open(const std::string& catalogPath, IndexState* state) {
  Mapped mapped;
  const int whole = MapIndex(IndexPathFor(catalogPath), &mapped);
  if (whole <= 0) {
    *state = whole == 0 ? IndexState::kMissing : IndexState::kDamaged;
    return nullptr;
  }
  const int fd = OpenCatalogFile(catalogPath);
  CatalogFacts facts;
  uint64_t tail = 0;
  const BYTE* h = mapped.data;
  const bool same = fd >= 0 && ReadFacts(fd, &facts) && long(Get32(h + 12)) == facts.headerLength &&
                    long(Get32(h + 16)) == facts.recordLength && long(Get32(h + 20)) == facts.recordCount &&
                    Get64(h + 24) == facts.size && int64_t(Get64(h + 32)) == facts.mtimeSeconds &&
                    int64_t(Get64(h + 40)) == facts.mtimeNanoseconds && Get64(h + 48) == facts.headerHash &&
                    Get64(h + 64) == facts.descriptorsHash && TailHash(fd, facts, facts.recordCount, &tail) &&
                    tail == Get64(h + 56);
  if (fd >= 0) close(fd);
  if (!same) {
    *state = IndexState::kStale;
    return nullptr;
  }
  std::unique_ptr<CatalogIndex> index(new CatalogIndex);
  index->map_ = mapped.data;
  index->size_ = mapped.size;
  mapped.data = nullptr;
  index->recordCount_ = facts.recordCount;
  index->headerLength_ = facts.headerLength;
  index->recordLength_ = facts.recordLength;
  index->directory_ = index->map_ + kHeaderBytes;
  index->entries_ = long(Get32(h + 104));
  *state = IndexState::kUsable;
  return index;
}

CatalogIndex::~CatalogIndex() {
  if (map_ != nullptr) munmap(const_cast<BYTE*>(map_), size_);
}

CatalogIndex::Answer CatalogIndex::Candidates(const std::string criteria[3], long maxCandidates,
                                              std::vector<uint32_t>* records) const {
  records->clear();
  // Every trigram of every criterion of three bytes or more; shorter ones narrow nothing.
  std::vector<uint32_t> keys;
  for (int f = 0; f < 3; ++f) {
    const std::string& text = criteria[f];
    for (size_t p = 2; p < text.size(); ++p) {
      const uint32_t trigram = (uint32_t(Fold(BYTE(text[p - 2]))) << 16) |
                               (uint32_t(Fold(BYTE(text[p - 1]))) << 8) | Fold(BYTE(text[p]));
      if (Indexed(trigram)) keys.push_back((uint32_t(kIndexedFields[f]) << 24) | trigram);
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  if (keys.empty()) return Answer::kScan;

  struct Use {
    uint32_t key, cardinality, bytes, hash;
    uint64_t offset;
  };
  std::vector<Use> uses;
  for (uint32_t key : keys) {
    const long low = DirectoryEntryAtOrPast(directory_, entries_, key);
    if (low == entries_ || Get32(directory_ + low * kEntryBytes) != key) return Answer::kCandidates;  // in no record
    const BYTE* entry = directory_ + low * kEntryBytes;
    uses.push_back(Use{key, Get32(entry + 4), Get32(entry + 16), Get32(entry + 20), Get64(entry + 8)});
  }
  std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.cardinality < b.cardinality; });
  if (long(uses[0].cardinality) * kGroup > maxCandidates) return Answer::kScan;

  // The rarest set, then the next ones while they are not much larger: the matcher checks every
  // candidate anyway, so reading a large set to rule out a few is not worth it.
  roaring_bitmap_t* result = nullptr;
  for (size_t i = 0; i < uses.size() && i < 6; ++i) {
    const Use& use = uses[i];
    if (i > 0 && uint64_t(use.cardinality) > 64 * uint64_t(uses[0].cardinality) + 4096) break;
    if (use.offset > size_ || use.bytes > size_ - use.offset ||
        uint32_t(Hash(map_ + use.offset, use.bytes, use.key)) != use.hash) {
      if (result != nullptr) roaring_bitmap_free(result);
      return Answer::kDamaged;
    }
    roaring_bitmap_t* set =
        roaring_bitmap_portable_deserialize_safe(reinterpret_cast<const char*>(map_ + use.offset), use.bytes);
    if (set == nullptr || roaring_bitmap_get_cardinality(set) != use.cardinality) {
      if (set != nullptr) roaring_bitmap_free(set);
      if (result != nullptr) roaring_bitmap_free(result);
      return Answer::kDamaged;
    }
    if (result == nullptr) {
      result = set;
    } else {
      roaring_bitmap_and_inplace(result, set);
      roaring_bitmap_free(set);
    }
  }
  std::vector<uint32_t> groups(size_t(roaring_bitmap_get_cardinality(result)));
  roaring_bitmap_to_uint32_array(result, groups.data());
  roaring_bitmap_free(result);
  if (!groups.empty() && long(groups.back()) * kGroup >= recordCount_) return Answer::kDamaged;
  records->reserve(groups.size() * size_t(kGroup));
  for (const uint32_t group : groups)
    for (long r = long(group) * kGroup; r < (long(group) + 1) * kGroup && r < recordCount_; ++r)
      records->push_back(uint32_t(r));
  return Answer::kCandidates;
}
