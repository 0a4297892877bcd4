// The trigram index beside a catalog: made from the catalog's records on several threads, the
// posting sets kept as Roaring bitmaps (CRoaring), written beside the index it replaces and
// renamed over it, and mapped for a search. What a search learns from it is only ever a set of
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

#include "platform/files.h"

#include <fcntl.h>
#include <roaring/roaring.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>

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

// Letters a to z become A to Z, as the search folds them without Match Case; a search with
// Match Case finds a subset of what the folded text holds, so one index serves both.
BYTE Fold(BYTE c) {
  return (c >= 'a' && c <= 'z') ? BYTE(c - 32) : c;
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

// ---- building ------------------------------------------------------------------------------

using Bitmaps = std::unordered_map<uint32_t, roaring_bitmap_t*>;

void FreeAll(Bitmaps& sets) {
  for (auto& entry : sets) roaring_bitmap_free(entry.second);
  sets.clear();
}

// The postings of one run of records: an open-addressing table from key to its pending group
// numbers, flushed into the key's bitmap as they pile up. The probe touches only the compact key
// and last-group arrays, which stay in the processor's cache.
class Postings {
 public:
  Postings() { Resize(1 << 15); }
  ~Postings() {
    for (Payload& payload : payloads_)
      if (payload.bitmap != nullptr) roaring_bitmap_free(payload.bitmap);
  }

  void Add(uint32_t key, uint32_t group) {
    size_t i = Spread(key) & mask_;
    while (keys_[i] != key) {
      if (keys_[i] == kEmpty) {
        if ((used_ + 1) * 2 > keys_.size()) {
          Resize(keys_.size() * 2);
          Add(key, group);
          return;
        }
        ++used_;
        keys_[i] = key;
        break;
      }
      i = (i + 1) & mask_;
    }
    if (last_[i] == group + 1) return;  // the group holds this trigram already
    last_[i] = group + 1;
    Payload& payload = payloads_[i];
    payload.pending.push_back(group);
    if (payload.pending.size() >= 4096) Flush(payload);
  }

  // Hands every set over, in no order.
  void Drain(Bitmaps& out) {
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == kEmpty) continue;
      Flush(payloads_[i]);
      out[keys_[i]] = payloads_[i].bitmap;
      payloads_[i].bitmap = nullptr;
    }
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  struct Payload {
    std::vector<uint32_t> pending;
    roaring_bitmap_t* bitmap = nullptr;
  };

  static void Flush(Payload& payload) {
    if (payload.bitmap == nullptr) payload.bitmap = roaring_bitmap_create();
    if (!payload.pending.empty())
      roaring_bitmap_add_many(payload.bitmap, payload.pending.size(), payload.pending.data());
    payload.pending.clear();
  }

  static size_t Spread(uint32_t key) { return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 40); }

  void Resize(size_t size) {
    std::vector<uint32_t> oldKeys(size, kEmpty), oldLast(size, 0);
    std::vector<Payload> oldPayloads(size);
    oldKeys.swap(keys_);
    oldLast.swap(last_);
    oldPayloads.swap(payloads_);
    mask_ = size - 1;
    used_ = 0;
    for (size_t k = 0; k < oldKeys.size(); ++k) {
      if (oldKeys[k] == kEmpty) continue;
      size_t i = Spread(oldKeys[k]) & mask_;
      while (keys_[i] != kEmpty) i = (i + 1) & mask_;
      keys_[i] = oldKeys[k];
      last_[i] = oldLast[k];
      payloads_[i] = std::move(oldPayloads[k]);
      ++used_;
    }
  }

  std::vector<uint32_t> keys_;
  std::vector<uint32_t> last_;
  std::vector<Payload> payloads_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

// The postings of records [first, end) of the catalog, read in blocks of whole records.
bool IndexRecords(int fd, const CatalogFacts& facts, long first, long end, Bitmaps* out) {
  const long L = facts.recordLength;
  const long perBlock = std::max(1L, (1L << 20) / L);
  std::vector<BYTE> block(size_t(perBlock * L));
  Postings postings;
  for (long r = first; r < end; r += perBlock) {
    const long n = std::min(perBlock, end - r);
    if (ReadAt(fd, block.data(), n * L, facts.headerLength + r * L) != n * L) return false;
    for (long k = 0; k < n; ++k) {
      const BYTE* record = block.data() + k * L;
      for (int f = 0; f < 3; ++f) {
        const BYTE* field = record + facts.offset[f];
        // The field's text ends at its first 0x00, as the search reads it.
        long length = 0;
        while (length < facts.length[f] && field[length] != 0x00) ++length;
        if (length < 3) continue;
        uint32_t window = (uint32_t(Fold(field[0])) << 8) | Fold(field[1]);
        for (long p = 2; p < length; ++p) {
          window = ((window << 8) | Fold(field[p])) & 0xFFFFFFu;
          if (!Indexed(window)) continue;
          postings.Add((uint32_t(kIndexedFields[f]) << 24) | window, uint32_t((r + k) / kGroup));
        }
      }
    }
  }
  postings.Drain(*out);
  return true;
}

// The sets of an index file that still matches the first `count` records, for an extension.
bool LoadSets(const BYTE* map, size_t size, long entries, Bitmaps* out) {
  const BYTE* directory = map + kHeaderBytes;
  for (long e = 0; e < entries; ++e) {
    const BYTE* entry = directory + e * kEntryBytes;
    const uint32_t key = Get32(entry);
    const uint64_t offset = Get64(entry + 8);
    const uint32_t bytes = Get32(entry + 16);
    if (offset > size || bytes > size - offset) return false;
    if (uint32_t(Hash(map + offset, bytes, key)) != Get32(entry + 20)) return false;
    roaring_bitmap_t* set = roaring_bitmap_portable_deserialize_safe(reinterpret_cast<const char*>(map + offset), bytes);
    if (set == nullptr) return false;
    (*out)[key] = set;
  }
  return true;
}

// Writes the whole file: header, directory, sets.
bool WriteIndex(HFILE file, const CatalogFacts& facts, uint64_t tailHash, Bitmaps& sets) {
  std::vector<uint32_t> keys;
  keys.reserve(sets.size());
  for (auto& entry : sets) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  std::vector<BYTE> directory(keys.size() * kEntryBytes);
  uint64_t offset = uint64_t(kHeaderBytes) + directory.size();
  std::vector<char> buffer;
  // The sets go out as they are serialized; the directory and header are written last, at the
  // start of the file.
  const off_t setsStart = off_t(offset);
  std::vector<char> out;
  out.reserve(1 << 20);
  auto flush = [&](off_t at) {
    if (SeekFile(file, long(at), FILE_BEGIN) != long(at)) return false;
    const bool whole = WriteFile(file, out.data(), long(out.size())) == long(out.size());
    out.clear();
    return whole;
  };
  off_t at = setsStart;
  for (size_t i = 0; i < keys.size(); ++i) {
    roaring_bitmap_t* set = sets[keys[i]];
    roaring_bitmap_run_optimize(set);
    const size_t bytes = roaring_bitmap_portable_size_in_bytes(set);
    buffer.resize(bytes);
    roaring_bitmap_portable_serialize(set, buffer.data());
    BYTE* entry = directory.data() + i * kEntryBytes;
    Put32(entry, keys[i]);
    Put32(entry + 4, uint32_t(roaring_bitmap_get_cardinality(set)));
    Put64(entry + 8, offset);
    Put32(entry + 16, uint32_t(bytes));
    Put32(entry + 20, uint32_t(Hash(buffer.data(), bytes, keys[i])));
    offset += bytes;
    if (out.size() + bytes > (1 << 20) && !out.empty()) {
      const off_t next = at + off_t(out.size());
      if (!flush(at)) return false;
      at = next;
    }
    out.insert(out.end(), buffer.begin(), buffer.end());
  }
  if (!flush(at)) return false;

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
  Put32(header + 104, uint32_t(keys.size()));
  Put64(header + 112, Hash(directory.data(), directory.size()));
  Put64(header + 120, Hash(header, 120));
  out.assign(reinterpret_cast<char*>(header), reinterpret_cast<char*>(header) + kHeaderBytes);
  out.insert(out.end(), directory.begin(), directory.end());
  if (!flush(0)) return false;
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

IndexWrite WriteCatalogIndex(const std::string& catalogPath, bool extend, int threads) {
  const int fd = OpenCatalogFile(catalogPath);
  if (fd < 0) return IndexWrite::kCatalogUnreadable;
  CatalogFacts facts;
  if (!ReadFacts(fd, &facts)) {
    close(fd);
    return IndexWrite::kCatalogUnreadable;
  }
  const std::string indexPath = IndexPathFor(catalogPath);
  Bitmaps sets;
  long first = 0;
  if (extend) {
    // The old index serves when it was made from the same fields and its last block of records
    // is still there, byte for byte.
    Mapped old;
    if (MapIndex(indexPath, &old) == 1) {
      const BYTE* h = old.data;
      const long oldCount = long(Get32(h + 20));
      uint64_t tail = 0;
      if (long(Get32(h + 12)) == facts.headerLength && long(Get32(h + 16)) == facts.recordLength &&
          Get64(h + 64) == facts.descriptorsHash && oldCount <= facts.recordCount &&
          TailHash(fd, facts, oldCount, &tail) && tail == Get64(h + 56) &&
          LoadSets(old.data, old.size, long(Get32(h + 104)), &sets))
        first = oldCount;
      else
        FreeAll(sets);
    }
  }

  // The new records on several threads, each a run of its own, merged in record order.
  if (threads <= 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    threads = int(std::min(4u, std::max(1u, cores)));
  }
  const long todo = facts.recordCount - first;
  if (todo < 100000) threads = 1;
  std::vector<Bitmaps> parts;
  parts.resize(size_t(threads));
  std::vector<char> ok(size_t(threads), 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    const long from = first + todo * t / threads;
    const long to = first + todo * (t + 1) / threads;
    workers.emplace_back([&, t, from, to] { ok[size_t(t)] = IndexRecords(fd, facts, from, to, &parts[size_t(t)]); });
  }
  for (std::thread& worker : workers) worker.join();
  uint64_t tailHash = 0;
  bool read = TailHash(fd, facts, facts.recordCount, &tailHash);
  close(fd);
  for (int t = 0; t < threads; ++t) {
    read = read && ok[size_t(t)];
    for (auto& entry : parts[size_t(t)]) {
      auto found = sets.find(entry.first);
      if (found == sets.end()) {
        sets[entry.first] = entry.second;
      } else {
        roaring_bitmap_or_inplace(found->second, entry.second);
        roaring_bitmap_free(entry.second);
      }
    }
    parts[size_t(t)].clear();
  }
  if (!read) {
    FreeAll(sets);
    return IndexWrite::kCatalogUnreadable;
  }

  // Beside the old index, synced, then renamed over it.
  FileReplacement replacement{};
  RemoveStaleReplacements(indexPath.c_str());
  const HFILE out = CreateReplacementFile(indexPath.c_str(), &replacement);
  if (out == HFILE_ERROR) {
    FreeAll(sets);
    return IndexWrite::kWriteFailed;
  }
  bool written = WriteIndex(out, facts, tailHash, sets);
  FreeAll(sets);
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
    long low = 0, high = entries_;
    while (low < high) {
      const long mid = low + (high - low) / 2;
      if (Get32(directory_ + mid * kEntryBytes) < key)
        low = mid + 1;
      else
        high = mid;
    }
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
