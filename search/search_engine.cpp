// The search engine: reads an open catalog chunk by chunk into the scan buffer, tests every
// record against the criteria and the date range, and reports each hit to an observer (the
// desktop's is beside the search dialog, the batch program's in cli/). Owns the Match Case setting, the
// search-running flag and the From and To texts; opening and closing the catalog and the dialog around a
// search belong to the search dialog.
#include "search/search_engine.h"

#include "catalog/catalog.h"
#include "catalog/catalog_layout.h"
#include "index/trigram_index.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "platform/window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

int g_matchCase = 0;
short g_searchRunning = 0;
char g_dateFrom[10] = "";
char g_dateTo[10] = "";

namespace {

// An empty To: above every date up to 2039 (20391231), below a saturated run of digits.
constexpr long kNoUpperBound = 99999999;


// The decimal value of a text the way a C library reads a number: white space skipped, an
// optional sign, digits up to the first other character; 0 without digits. A long run of digits
// saturates instead of wrapping, so a damaged date cannot land inside a range by overflow.
long DecimalValue(const char* text) {
  if (text == nullptr) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value < LLONG_MAX / 10) value = value * 10 + (*p - '0');
    ++p;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return long(value);
}

// How common a byte is in catalog text, roughly, letters counted in both cases: 255 for the
// space that pads every field, then digits and the commonest letters, down to the bytes that
// hardly ever occur. The candidate pass looks for the rarest two bytes of a criterion.
int ByteRank(BYTE c) {
  static const char kLetters[] = "ETAOINSRHLDCUMFPGWYBVKXJQZ";
  const BYTE u = AsciiUpper(c);
  if (u >= 'A' && u <= 'Z') return 250 - 6 * int(std::strchr(kLetters, u) - kLetters);
  if (c == ' ') return 255;
  if (c == '0' || c == '.' || c == '1' || c == '9') return 235;
  if (c >= '2' && c <= '8') return 225;
  if (c == '/' || c == '-' || c == ',' || c == '_') return 160;
  if (c > ' ' && c < 0x7F) return 120;
  return 40;
}

// One criterion made ready for comparing: each byte c is tested as (field byte | fold) == want,
// where fold is 0x20 for an upper-case letter when case does not matter (the field byte may then
// be c or its lower-case form, exactly the bytes that upper-case to c) and 0 otherwise. `rare`
// and `other` are the places of its two rarest bytes (the same place for a single byte).
struct Needle {
  int length;
  BYTE fold[kCriterionSize];
  BYTE want[kCriterionSize];
  int rare, other;
#if defined(__SSE2__)
  __m128i firstFold, firstWant, lastFold, lastWant;
  __m128i rareFold, rareWant, otherFold, otherWant;
#endif
};

void PrepareNeedle(Needle& needle, const char* criterion, int length, bool matchCase) {
  needle.length = length;
  for (int k = 0; k < length; ++k) {
    const BYTE c = BYTE(criterion[k]);
    needle.fold[k] = (!matchCase && c >= 'A' && c <= 'Z') ? 0x20 : 0x00;
    needle.want[k] = BYTE(c | needle.fold[k]);
  }
  needle.rare = 0;
  for (int k = 1; k < length; ++k)
    if (ByteRank(BYTE(criterion[k])) < ByteRank(BYTE(criterion[needle.rare]))) needle.rare = k;
  needle.other = needle.rare;
  for (int k = 0; k < length; ++k) {
    if (k == needle.rare) continue;
    if (needle.other == needle.rare || ByteRank(BYTE(criterion[k])) < ByteRank(BYTE(criterion[needle.other])))
      needle.other = k;
  }
#if defined(__SSE2__)
  needle.firstFold = _mm_set1_epi8(char(needle.fold[0]));
  needle.firstWant = _mm_set1_epi8(char(needle.want[0]));
  needle.lastFold = _mm_set1_epi8(char(needle.fold[length - 1]));
  needle.lastWant = _mm_set1_epi8(char(needle.want[length - 1]));
  needle.rareFold = _mm_set1_epi8(char(needle.fold[needle.rare]));
  needle.rareWant = _mm_set1_epi8(char(needle.want[needle.rare]));
  needle.otherFold = _mm_set1_epi8(char(needle.fold[needle.other]));
  needle.otherWant = _mm_set1_epi8(char(needle.want[needle.other]));
#endif
}

// A field's text ends at its first 0x00 byte, the way GetField reads it. A criterion holds no
// 0x00, so a match never spans one; a match that lies wholly after one is not in the text.
bool InFieldText(const BYTE* field, int matchStart) {
  return std::memchr(field, 0x00, size_t(matchStart)) == nullptr;
}

bool SameAt(const BYTE* text, const Needle& needle, int from, int to) {
  for (int j = from; j < to; ++j)
    if (BYTE(text[j] | needle.fold[j]) != needle.want[j]) return false;
  return true;
}

bool ContainsScalar(const BYTE* field, int fieldLength, const Needle& needle) {
  const int last = fieldLength - needle.length;
  for (int k = 0; k <= last; ++k) {
    if (BYTE(field[k] | needle.fold[0]) != needle.want[0]) continue;
    if (SameAt(field + k, needle, 1, needle.length)) return InFieldText(field, k);
  }
  return false;
}

// Whether the criterion occurs in the field's text. The raw bytes are searched and only the
// first match is checked against the end of the text: a later match would lie past it too.
// `readable` is how many bytes from the field's start may be read; the vector test reads up to
// 15 bytes beyond the field, within the block.
bool Contains(const BYTE* field, int fieldLength, const Needle& needle, long readable) {
  const int last = fieldLength - needle.length;
  if (last < 0) return false;
#if defined(__SSE2__)
  if (readable >= fieldLength + 15) {
    // Sixteen start positions at a time: their first and last criterion bytes, then the rest.
    for (int base = 0; base <= last; base += 16) {
      const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + base));
      const __m128i tails =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + base + needle.length - 1));
      const __m128i both =
          _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, needle.firstFold), needle.firstWant),
                        _mm_cmpeq_epi8(_mm_or_si128(tails, needle.lastFold), needle.lastWant));
      unsigned candidates = unsigned(_mm_movemask_epi8(both));
      if (last - base < 15) candidates &= (2u << (last - base)) - 1;
      while (candidates != 0) {
        const int k = base + __builtin_ctz(candidates);
        if (SameAt(field + k, needle, 1, needle.length - 1)) return InFieldText(field, k);
        candidates &= candidates - 1;
      }
    }
    return false;
  }
#else
  (void)readable;
#endif
  return ContainsScalar(field, fieldLength, needle);
}

// The first record r in [first, end) whose criterion field may hold a match: a start position p
// in the field, up to `span` positions from its start, whose bytes p + rare and p + other are the
// criterion's bytes there. -1 when there is none. Only the field is looked at, so a pair that is
// common in another field (the letters of a name) costs nothing here. Reads no byte at or past
// blockSize.
struct FieldWindow {
  long recordLength;
  long fieldStart;  // from the record's start
  int span;         // the start positions a match may have in the field, at least 1
};

bool PairAt(const BYTE* p, const Needle& needle) {
  return BYTE(p[needle.rare] | needle.fold[needle.rare]) == needle.want[needle.rare] &&
         BYTE(p[needle.other] | needle.fold[needle.other]) == needle.want[needle.other];
}

bool PairInFieldScalar(const BYTE* p, int span, const Needle& needle) {
  for (int k = 0; k < span; ++k)
    if (PairAt(p + k, needle)) return true;
  return false;
}

long NextCandidate(const BYTE* base, long blockSize, long first, long end, const FieldWindow& w,
                   const Needle& needle) {
  const int reach = needle.rare > needle.other ? needle.rare : needle.other;
  for (long r = first; r < end; ++r) {
    const BYTE* p = base + r * w.recordLength + w.fieldStart;
#if defined(__SSE2__)
    const long room = blockSize - (r * w.recordLength + w.fieldStart) - reach;  // bytes a load may start at
    if (room >= ((w.span + 15) & ~15)) {
      bool found = false;
      for (int k = 0; k < w.span && !found; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + needle.rare));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + needle.other));
        unsigned hits = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, needle.rareFold), needle.rareWant),
                          _mm_cmpeq_epi8(_mm_or_si128(b, needle.otherFold), needle.otherWant))));
        if (w.span - k < 16) hits &= (1u << (w.span - k)) - 1;
        found = hits != 0;
      }
      if (found) return r;
      continue;
    }
#else
    (void)blockSize;
    (void)reach;
#endif
    if (PairInFieldScalar(p, w.span, needle)) return r;
  }
  return -1;
}

#if defined(__x86_64__)
// The same, thirty-two positions at a time, for processors that have AVX2 (the build assumes
// only SSE2, so this one is chosen at run time).
__attribute__((target("avx2"))) long NextCandidateWide(const BYTE* base, long blockSize, long first, long end,
                                                       const FieldWindow& w, const Needle& needle) {
  const int reach = needle.rare > needle.other ? needle.rare : needle.other;
  const __m256i rareFold = _mm256_set1_epi8(char(needle.fold[needle.rare]));
  const __m256i rareWant = _mm256_set1_epi8(char(needle.want[needle.rare]));
  const __m256i otherFold = _mm256_set1_epi8(char(needle.fold[needle.other]));
  const __m256i otherWant = _mm256_set1_epi8(char(needle.want[needle.other]));
  const long loads = (w.span + 31) & ~31;
  for (long r = first; r < end; ++r) {
    const long at = r * w.recordLength + w.fieldStart;
    if (blockSize - at - reach < loads) {
      // The last records of a full block: the narrower loop, which knows its own limits.
      const long found = NextCandidate(base, blockSize, r, r + 1, w, needle);
      if (found >= 0) return found;
      continue;
    }
    const BYTE* p = base + at;
    for (int k = 0; k < w.span; k += 32) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + needle.rare));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + needle.other));
      unsigned hits = unsigned(_mm256_movemask_epi8(
          _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, rareFold), rareWant),
                           _mm256_cmpeq_epi8(_mm256_or_si256(b, otherFold), otherWant))));
      if (w.span - k < 32) hits &= ~0u >> (32 - (w.span - k));
      if (hits != 0) return r;
    }
  }
  return -1;
}
#endif

using CandidateFinder = long (*)(const BYTE*, long, long, long, const FieldWindow&, const Needle&);

// VANTRO_SEARCH_NO_AVX2 set (to anything) keeps the 16-position loop, so that the tests can
// hold both to the field rules on any machine.
CandidateFinder ChooseCandidateFinder() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2") && std::getenv("VANTRO_SEARCH_NO_AVX2") == nullptr)
    return NextCandidateWide;
#endif
  return NextCandidate;
}

// The matching of one search: the criteria prepared once, then asked for the next hit in a
// range of scan-buffer slots as often as the scan needs. Records are looked at exactly as the
// field rules say (every criterion in field order, then the date); the candidate pass only skips
// the records whose first criterion cannot occur in its field. The layout and the date texts are
// copied, so that the workers of a parallel scan read nothing that a message could change.
class Matcher {
 public:
  Matcher(Criteria criteria, const RecordLayout& layout) : criteria_(criteria), layout_(layout) {
    matchCase_ = g_matchCase != 0;
    std::memcpy(from_, g_dateFrom, sizeof from_);
    std::memcpy(to_, g_dateTo, sizeof to_);
    from_[sizeof from_ - 1] = to_[sizeof to_ - 1] = '\0';
    const int fieldCount = layout.fieldCount < kCriteriaSlots ? layout.fieldCount : kCriteriaSlots;
    for (int i = 0; i < kCriteriaSlots; ++i) length_[i] = int(std::strlen(criteria[i]));
    for (int i = 0; i < fieldCount; ++i) {
      if (length_[i] == 0) continue;
      if (first_ < 0) first_ = i;
      char upper[kCriterionSize];
      for (int k = 0; k < length_[i]; ++k) upper[k] = char(AsciiUpper(BYTE(criteria[i][k])));
      PrepareNeedle(needles_[i], matchCase_ ? criteria[i] : upper, length_[i], matchCase_);
    }
  }

  // The first slot in [first, end) that is a hit, or -1 (none, or cancelled). The pump runs once
  // after each record whose fields are compared and once at the end of the range, so Cancel and
  // Minimize are answered within one record's work; no hit is reported after a Cancel.
  int Next(const BYTE* base, long blockSize, int first, int end) { return Find<true>(base, blockSize, first, end); }

  // The same for a worker thread of a parallel scan: no pump, no flag, nothing written. Call
  // UpperCaseAll first.
  int NextQuietly(const BYTE* base, long blockSize, int first, int end) const {
    return const_cast<Matcher*>(this)->Find<false>(base, blockSize, first, end);
  }

  // The field rules upper-case a criterion in place once a record's field is compared with it.
  // A parallel scan compares out of order, so it upper-cases every criterion before it starts
  // (the caller's array is not looked at again during the search).
  void UpperCaseAll() {
    for (int i = 0; i < layout_.fieldCount && i < kCriteriaSlots; ++i)
      if (length_[i] != 0) UpperCaseInPlace(i);
  }

 private:
  template <bool kMain>
  int Find(const BYTE* base, long blockSize, int first, int end) {
    if (first_ >= 0) {
      // Every record compares the first criterion; the field rules upper-case it there.
      if (kMain) UpperCaseInPlace(first_);
      const FieldWindow window{layout_.recordLength, layout_.offset[first_],
                               layout_.length[first_] - needles_[first_].length + 1};
      if (window.span >= 1) {
        long r = first;
        while (r < end) {
          r = find_(base, blockSize, r, end, window, needles_[first_]);
          if (r < 0) break;
          const bool hit = IsHit<kMain>(base, blockSize, r * layout_.recordLength);
          if (kMain) {
            PumpIfPending();
            if (!g_searchRunning) return -1;
          }
          if (hit) return int(r);
          ++r;
        }
      }
    }
    if (kMain) PumpIfPending();
    return -1;
  }

  void UpperCaseInPlace(int i) {
    if (matchCase_ || upperCased_[i]) return;
    for (int k = 0; k < length_[i]; ++k) criteria_[i][k] = char(AsciiUpper(BYTE(criteria_[i][k])));
    upperCased_[i] = true;
  }

  // Every criterion in field order, the first mismatch ending the comparison; then the date.
  template <bool kMain>
  bool IsHit(const BYTE* base, long blockSize, long recordStart) {
    int matched = 0;
    for (int i = 0; i < layout_.fieldCount && i < kCriteriaSlots; ++i) {
      if (length_[i] == 0) continue;
      if (kMain) UpperCaseInPlace(i);
      const long fieldStart = recordStart + layout_.offset[i];
      if (!Contains(base + fieldStart, layout_.length[i], needles_[i], blockSize - fieldStart)) return false;
      ++matched;
    }
    if (matched == 0) return false;
    char date[256];
    int n = 0;
    const BYTE* field = base + recordStart + layout_.offset[FIELD_DATE];
    while (n < layout_.length[FIELD_DATE] && field[n] != 0x00) {
      date[n] = char(field[n]);
      ++n;
    }
    date[n] = '\0';
    return DateInRange(date, from_, to_) != 0;
  }

  char (*criteria_)[kCriterionSize];
  const RecordLayout layout_;
  const CandidateFinder find_ = ChooseCandidateFinder();
  bool matchCase_ = false;
  char from_[sizeof g_dateFrom];
  char to_[sizeof g_dateTo];
  int first_ = -1;  // the first field with a criterion
  int length_[kCriteriaSlots] = {};
  bool upperCased_[kCriteriaSlots] = {};
  Needle needles_[kCriteriaSlots];
};

// How many threads a scan may use: 0 until set, meaning as many as there are cores, at most
// four (beyond four the page-cache copies gain little and the other work on the machine loses).
std::atomic<int> g_scanThreads{0};
constexpr int kDefaultMaxThreads = 4;
// A catalog of fewer chunks is scanned on the calling thread alone: starting threads would cost
// more than they save.
constexpr long kParallelFromChunks = 8;

// VANTRO_SCAN_THREADS=n in the environment does what SetScanThreads(n) does, so that the tests
// can run every search of the programs on several threads too.
int SetThreads() {
  int set = g_scanThreads.load();
  if (set == 0) {
    const char* text = std::getenv("VANTRO_SCAN_THREADS");
    if (text != nullptr) set = std::atoi(text);
    if (set > 64) set = 64;
  }
  return set;
}

int DefaultThreads() {
  const unsigned cores = UsableCores();
  return int(cores < unsigned(kDefaultMaxThreads) ? cores : unsigned(kDefaultMaxThreads));
}

// The threads for work in `pieces` pieces, taken in parallel from `from` pieces on; threads set
// (SetScanThreads, VANTRO_SCAN_THREADS) count from two pieces.
int ThreadsFor(long pieces, long from) {
  const int set = SetThreads();
  if (set > 0) return pieces >= 2 ? set : 1;
  return pieces < from ? 1 : DefaultThreads();
}

// Waits on `ready` until done() holds, pumping messages every 2 ms meanwhile; false when a Cancel
// came first.
template <class Done>
bool WaitPumping(std::unique_lock<std::mutex>& guard, std::condition_variable& ready, Done done) {
  while (!done()) {
    ready.wait_for(guard, std::chrono::milliseconds(2));
    if (done()) break;
    guard.unlock();
    PumpIfPending();
    const bool running = g_searchRunning != 0;
    guard.lock();
    if (!running) return false;
  }
  return true;
}

// What a worker found in one batch of chunks: the bytes each chunk's read gave, where each
// chunk's hits end in the lists, and the slot and bytes of every hit.
struct BatchHits {
  bool done = false;
  long firstChunk = 0;
  std::vector<long> bytes;
  std::vector<size_t> hitsEnd;
  std::vector<int> slots;
  std::vector<BYTE> records;
};

// A scan on several threads. Workers take batches of chunks in file order, read each chunk
// straight into a buffer of their own at its place in the file and match it there; the calling
// thread hands the hits to the observer chunk by chunk in file order, through the scan buffer's
// slots, exactly as the single-threaded scan would, and pumps messages while it waits. The first
// batches are single chunks and later ones grow to 32, so that a search that ends at its limit
// early reads little more than it needs while a long one hands over rarely; batches stay small
// while hits are many (their records wait in memory), and workers stay at most two batches each
// ahead of the calling thread, so memory stays flat.
class ParallelScan {
 public:
  ParallelScan(HFILE catalog, long firstByte, long recordCount, long perChunk, Matcher& matcher, int threads)
      : catalog_(catalog),
        firstByte_(firstByte),
        recordCount_(recordCount),
        perChunk_(perChunk),
        recordLength_(ScanLayout().recordLength),
        chunks_((recordCount + perChunk - 1) / perChunk),
        window_(2 * threads),
        ring_(size_t(window_)),
        matcher_(matcher) {
    matcher_.UpperCaseAll();
    const NewThreadsTakeNoStopSignals quiet;
    for (int t = 0; t < threads; ++t)
      if (!TryStartThread(workers_, [this] { Work(); })) break;
  }
  ~ParallelScan() {
    stopping_.store(true);
    {
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
    }
    freed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  // Whether a worker could be started; without one the scan runs on the calling thread.
  bool started() const { return !workers_.empty(); }

  long Run(SearchObserver& observer) {
    long hits = 0;
    long recordsRead = 0;
    BYTE* scan = static_cast<BYTE*>(GlobalLock(g_hScanBuffer));
    if (scan == nullptr) return 0;
    long chunk = 0;
    for (long b = 0; chunk < chunks_ && g_searchRunning; ++b) {
      const BatchHits batch = Take(b);
      if (!g_searchRunning) break;
      size_t h = 0;
      for (long c = 0; c < long(batch.bytes.size()); ++c) {
        const long k = batch.firstChunk + c;
        chunk = k + 1;
        const long n = batch.bytes[size_t(c)] / recordLength_;
        recordsRead += n;
        bool more = true;
        for (; h < batch.hitsEnd[size_t(c)]; ++h) {
          PumpIfPending();
          if (!g_searchRunning) break;
          const int slot = batch.slots[h];
          std::memcpy(scan + long(slot) * recordLength_, batch.records.data() + h * size_t(recordLength_),
                      size_t(recordLength_));
          ++hits;
          if (!observer.OnHit(slot)) {
            more = false;
            break;
          }
        }
        if (!more) {
          GlobalUnlock(g_hScanBuffer);
          return hits;
        }
        observer.OnChunkDone(recordsRead);
        if (n < Wanted(k) || !g_searchRunning) {
          GlobalUnlock(g_hScanBuffer);
          return hits;
        }
      }
    }
    GlobalUnlock(g_hScanBuffer);
    return hits;
  }

 private:
  long Wanted(long k) const {
    const long left = recordCount_ - k * perChunk_;
    return left < perChunk_ ? left : perChunk_;
  }

  // The hits of batch b once a worker has them; messages are pumped meanwhile, and a Cancel
  // ends the wait.
  BatchHits Take(long b) {
    BatchHits& slot = ring_[size_t(b % window_)];
    std::unique_lock<std::mutex> guard(lock_);
    if (!WaitPumping(guard, ready_, [&] { return slot.done; })) return {};
    BatchHits taken = std::move(slot);
    slot = BatchHits{};
    delivered_ = b + 1;
    guard.unlock();
    freed_.notify_all();
    return taken;
  }

  void Work() {
    // Room past the chunk for the vector loads of the candidate pass and of Contains.
    const long bufferSize = perChunk_ * recordLength_ + 64;
    std::vector<BYTE> buffer(size_t(bufferSize), 0);
    for (;;) {
      long b, end;
      BatchHits found;
      {
        std::unique_lock<std::mutex> guard(lock_);
        freed_.wait(guard, [&] { return stop_ || next_ >= chunks_ || batches_ < delivered_ + window_; });
        if (stop_ || next_ >= chunks_) return;
        b = batches_++;
        // Twice the last batch's chunks, at most 32, and no more than about 1000 hits' worth.
        long size = size_ < 32 ? size_ * 2 : 32;
        if (batches_ == 1) size = 1;
        const long dense = 1024 / (hitsPerChunk_ + 1);
        if (size > dense) size = dense < 1 ? 1 : dense;
        size_ = size;
        found.firstChunk = next_;
        next_ = next_ + size < chunks_ ? next_ + size : chunks_;
        end = next_;
      }
      for (long k = found.firstChunk; k < end; ++k) {
        const long wanted = Wanted(k);
        const long got = ReadCatalogBytesAt(catalog_, buffer.data(), wanted * recordLength_,
                                            firstByte_ + k * perChunk_ * recordLength_);
        found.bytes.push_back(got);
        const int n = int(got / recordLength_);
        // Bytes of a partial record at the end are never matched; clear them so that nothing of
        // an earlier chunk lingers in the buffer either.
        std::memset(buffer.data() + long(n) * recordLength_, 0, size_t(bufferSize - long(n) * recordLength_));
        for (int r = 0; r < n;) {
          r = matcher_.NextQuietly(buffer.data(), bufferSize, r, n);
          if (r < 0) break;
          found.slots.push_back(r);
          found.records.insert(found.records.end(), buffer.begin() + long(r) * recordLength_,
                               buffer.begin() + long(r + 1) * recordLength_);
          ++r;
        }
        found.hitsEnd.push_back(found.slots.size());
        // A short read is the end of the file: the calling thread stops at this chunk.
        if (got < wanted * recordLength_ || stopping_.load(std::memory_order_relaxed)) break;
      }
      found.done = true;
      {
        std::lock_guard<std::mutex> guard(lock_);
        hitsPerChunk_ = long(found.slots.size()) / long(found.bytes.size());
        ring_[size_t(b % window_)] = std::move(found);
      }
      ready_.notify_all();
    }
  }

  const HFILE catalog_;
  const long firstByte_, recordCount_, perChunk_, recordLength_, chunks_;
  const long window_;
  std::vector<BatchHits> ring_;
  Matcher& matcher_;
  std::vector<std::thread> workers_;
  std::mutex lock_;
  std::condition_variable ready_, freed_;
  long next_ = 0;          // the next chunk a worker takes
  long batches_ = 0;       // the batches taken so far
  long size_ = 1;          // the chunks of the batch taken last
  long hitsPerChunk_ = 0;  // in the batch finished last
  long delivered_ = 0;     // the batches handed to the observer
  bool stop_ = false;
  std::atomic<bool> stopping_{false};
};

}  // namespace

// Six digits YYMMDD carry their century: a year 40 to 99 is 1940 to 1999, 00 to 39 is 2000 to
// 2039, so a range from 991201 to 000131 holds the winter of 2000. Every other text (a sign, fewer
// or more digits) keeps its plain decimal value.
long DateKey(const char* text) {
  const long value = DecimalValue(text);
  if (text == nullptr) return value;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  int digits = 0;
  while (p[digits] >= '0' && p[digits] <= '9') ++digits;
  if (digits != 6) return value;
  const int year = (p[0] - '0') * 10 + (p[1] - '0');
  return (year < 40 ? 20000000L : 19000000L) + value;
}

int DateInRange(const char* date, const char* from, const char* to) {
  // A zero value, not a zero key: an empty, blank or zero date passes, an empty To is no bound.
  if (DecimalValue(date) == 0) return 1;
  const long d = DateKey(date);
  const long f = DecimalValue(from) == 0 ? 0 : DateKey(from);
  const long t = DecimalValue(to) == 0 ? kNoUpperBound : DateKey(to);
  return (f <= d && d <= t) ? 1 : 0;
}

int IsDateText(const char* text) {
  if (text == nullptr || text[0] == '\0') return 1;
  if (std::strlen(text) != 6) return 0;
  const unsigned char first = static_cast<unsigned char>(text[0]), second = static_cast<unsigned char>(text[1]);
  // A two-digit year always has its century (see DateKey).
  if (first >= '0' && first <= '9' && second >= '0' && second <= '9') return 1;
  // Any other first two characters enter by their codes: 40 or more passes.
  return (first - '0') * 10 + (second - '0') >= 40 ? 1 : 0;
}

int MatchRecords(int first, int end, Criteria criteria) {
  const RecordLayout& layout = ScanLayout();
  if (layout.recordLength == 0 || criteria == nullptr) return -1;
  const int slots = kWorkBlockSize / layout.recordLength;
  if (first < 0) first = 0;
  if (end > slots) end = slots;
  if (first >= end) return -1;
  const BYTE* base = static_cast<const BYTE*>(GlobalLock(g_hScanBuffer));
  if (base == nullptr) return -1;
  Matcher matcher(criteria, layout);
  const int found = matcher.Next(base, long(GlobalSize(g_hScanBuffer)), first, end);
  GlobalUnlock(g_hScanBuffer);
  return found;
}

void SetScanThreads(int threads) {
  g_scanThreads.store(threads < 0 ? 0 : threads);
}

long ScanCatalog(HFILE catalog, Criteria criteria, SearchObserver& observer) {
  const RecordLayout& layout = ScanLayout();
  const long recordCount = long(CatalogRecordCount());
  long hits = 0;
  long recordsRead = 0;
  observer.OnRange(recordCount);
  if (layout.recordLength == 0 || criteria == nullptr) return 0;
  long perChunk = CatalogOpenedLast().recordsPerChunk;
  const long fit = kWorkBlockSize / layout.recordLength;
  if (perChunk < 1 || perChunk > fit) perChunk = fit;
  const long blockSize = long(GlobalSize(g_hScanBuffer));
  Matcher matcher(criteria, layout);

  const int threads = ThreadsFor((recordCount + perChunk - 1) / perChunk, kParallelFromChunks);
  if (threads > 1 && g_searchRunning) {
    const long firstByte = SeekFile(catalog, 0, FILE_CURRENT);
    if (firstByte >= 0) {
      ParallelScan scan(catalog, firstByte, recordCount, perChunk, matcher, threads);
      if (scan.started()) return scan.Run(observer);
    }
  }

  while (recordsRead < recordCount && g_searchRunning) {
    const long wanted = recordCount - recordsRead < perChunk ? recordCount - recordsRead : perChunk;
    // The chunk is read straight into the scan buffer, which stays locked while it is matched.
    BYTE* scan = static_cast<BYTE*>(GlobalLock(g_hScanBuffer));
    if (scan == nullptr) break;
    const long bytes = ReadCatalogBytes(catalog, scan, wanted * layout.recordLength);
    // A file shorter than its count ends the search at its last whole record: slots the read did
    // not fill are never matched, so nothing of an earlier chunk turns up again.
    const long n = bytes / layout.recordLength;
    recordsRead += n;

    int start = 0;
    bool more = true;
    while (start < n) {
      const int r = matcher.Next(scan, blockSize, start, int(n));
      if (r < 0) break;
      ++hits;
      if (!observer.OnHit(r)) {
        more = false;
        break;
      }
      start = r + 1;
    }
    GlobalUnlock(g_hScanBuffer);
    if (!more) return hits;
    observer.OnChunkDone(recordsRead);
    if (n < wanted) break;
  }
  return hits;
}

namespace {

// A run of neighbouring candidates (the index names groups of them), read with one read: at most
// kRun records, never across a chunk's end.
struct CandidateRun {
  long first;  // record number
  long count;
  long chunk;
};

constexpr long kRun = 64;
constexpr long kPastRun = 64;  // zeroed bytes after a run's records, for the vector loads

std::vector<CandidateRun> CandidateRuns(const std::vector<uint32_t>& records, long perChunk) {
  std::vector<CandidateRun> runs;
  for (size_t i = 0; i < records.size();) {
    const long first = long(records[i]);
    const long c = first / perChunk;
    size_t j = i + 1;
    while (j < records.size() && long(records[j]) == first + long(j - i) && long(j - i) < kRun &&
           long(records[j]) / perChunk == c)
      ++j;
    runs.push_back({first, long(j - i), c});
    i = j;
  }
  return runs;
}

// Below this many runs one thread reads them as soon as several would: a read from the page
// cache takes one to two microseconds, starting a thread fifty or more (measured: 300 runs took
// as long either way, 900 a sixth less time on four threads).
constexpr long kParallelFromRuns = 512;

// The candidates' runs cut into slices, one a thread: the calling thread reads, matches and
// reports the first slice itself, as the single-threaded search does, while helpers read and
// match the later ones and keep their hits (reads of scattered records wait on memory, so they
// overlap well); then the calling thread reports each later slice's hits in turn, and so the
// hits come in record order. A helper stops at its slice's first short read and keeps its error,
// which counts only if the calling thread gets that far, as a read made at that point would have.
class CandidateSlices {
 public:
  struct Slice {
    size_t begin = 0, end = 0;  // runs [begin, end)
    // Filled by its helper: each hit's run and record within it, the records' bytes, how far the
    // slice was read whole, and the error of the short read there (0: the file's end or none).
    std::vector<std::pair<uint32_t, uint32_t>> hits;
    std::vector<BYTE> records;
    std::vector<BYTE> run;  // the helper's read buffer
    size_t readTo = 0;
    int shortError = 0;
    bool done = false;
  };

  CandidateSlices(HFILE catalog, long firstByte, long recordLength, const Matcher& matcher,
                  const std::vector<CandidateRun>& runs, int threads)
      : catalog_(catalog), firstByte_(firstByte), recordLength_(recordLength), matcher_(matcher), runs_(runs),
        slices_(size_t(threads)) {
    // Whatever a helper's slice needs is allocated here: a thread's first allocation would give
    // it an arena of its own, which costs more than its reads.
    for (size_t t = 0; t < slices_.size(); ++t) {
      Slice& slice = slices_[t];
      slice.begin = runs.size() * t / slices_.size();
      slice.end = runs.size() * (t + 1) / slices_.size();
      if (t == 0) continue;
      size_t candidates = 0;
      for (size_t i = slice.begin; i < slice.end; ++i) candidates += size_t(runs[i].count);
      slice.hits.reserve(candidates);
      slice.records.reserve(candidates * size_t(recordLength));
      slice.run.assign(size_t(kRun * recordLength + kPastRun), 0);
    }
    const NewThreadsTakeNoStopSignals quiet;
    for (size_t t = 1; t < slices_.size(); ++t) {
      if (!TryStartThread(helpers_, [this, t] { Work(slices_[t]); })) {
        // Every later slice needs its helper: without all of them the calling thread reads alone.
        stop_.store(true);
        for (std::thread& helper : helpers_) helper.join();
        helpers_.clear();
        started_ = false;
        break;
      }
    }
  }
  ~CandidateSlices() {
    stop_.store(true);
    for (std::thread& helper : helpers_) helper.join();
  }
  CandidateSlices(const CandidateSlices&) = delete;
  CandidateSlices& operator=(const CandidateSlices&) = delete;

  // Whether every helper could be started; if not, none runs.
  bool started() const { return started_; }
  const Slice& slice(size_t t) const { return slices_[t]; }
  // Slice t once its helper is done with it; messages are pumped meanwhile. Null when a Cancel
  // came first.
  const Slice* Wait(size_t t) {
    std::unique_lock<std::mutex> guard(lock_);
    return WaitPumping(guard, finished_, [&] { return slices_[t].done; }) ? &slices_[t] : nullptr;
  }

 private:
  void Work(Slice& slice) {
    std::vector<BYTE>& run = slice.run;
    size_t i = slice.begin;
    for (; i < slice.end && !stop_.load(std::memory_order_relaxed); ++i) {
      const CandidateRun& r = runs_[i];
      const long bytes = r.count * recordLength_;
      int error = 0;
      const long got = ReadCatalogBytesAhead(catalog_, run.data(), bytes, firstByte_ + r.first * recordLength_, &error);
      if (got != bytes) {
        slice.shortError = error;
        break;
      }
      std::memset(run.data() + bytes, 0, size_t(kPastRun));
      for (int k = 0; k < int(r.count);) {
        k = matcher_.NextQuietly(run.data(), bytes + kPastRun, k, int(r.count));
        if (k < 0) break;
        slice.hits.emplace_back(uint32_t(i), uint32_t(k));
        slice.records.insert(slice.records.end(), run.begin() + long(k) * recordLength_,
                             run.begin() + long(k + 1) * recordLength_);
        ++k;
      }
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      slice.readTo = i;
      slice.done = true;
    }
    finished_.notify_all();
  }

  const HFILE catalog_;
  const long firstByte_, recordLength_;
  const Matcher& matcher_;
  const std::vector<CandidateRun>& runs_;
  std::vector<Slice> slices_;
  std::vector<std::thread> helpers_;
  std::mutex lock_;
  std::condition_variable finished_;
  std::atomic<bool> stop_{false};
  bool started_ = true;
};

// The hits among the index's candidates, checked one record at a time by the scan's matcher and
// reported as the scan reports them: each through its slot in the scan buffer, the chunk
// positions sent before the first hit of a later chunk and at the end.
long SearchCandidates(HFILE catalog, Criteria criteria, const std::vector<uint32_t>& records,
                      SearchObserver& observer) {
  const RecordLayout& layout = ScanLayout();
  const long recordCount = long(CatalogRecordCount());
  observer.OnRange(recordCount);
  if (layout.recordLength == 0 || criteria == nullptr) return 0;
  long perChunk = CatalogOpenedLast().recordsPerChunk;
  const long fit = kWorkBlockSize / layout.recordLength;
  if (perChunk < 1 || perChunk > fit) perChunk = fit;
  const long L = layout.recordLength;
  const long firstByte = SeekFile(catalog, 0, FILE_CURRENT);
  if (firstByte < 0) return 0;
  Matcher matcher(criteria, layout);
  matcher.UpperCaseAll();
  const std::vector<CandidateRun> runs = CandidateRuns(records, perChunk);
  const int threads = ThreadsFor(long(runs.size()), kParallelFromRuns);
  std::unique_ptr<CandidateSlices> slices;
  if (threads > 1) {
    slices = std::make_unique<CandidateSlices>(catalog, firstByte, L, matcher, runs, threads);
    if (!slices->started()) slices.reset();
  }
  // The runs this thread reads itself: all of them, or the first slice.
  const size_t ownEnd = slices ? slices->slice(0).end : runs.size();
  std::vector<BYTE> own(size_t(kRun * L + kPastRun), 0);
  BYTE* scan = static_cast<BYTE*>(GlobalLock(g_hScanBuffer));
  if (scan == nullptr) return 0;
  long hits = 0;
  long chunk = 0;
  const CandidateSlices::Slice* helped = nullptr;  // the slice run i is in, past the first
  size_t next = 0;                                 // its next hit
  for (size_t i = 0; i < runs.size(); ++i) {
    PumpIfPending();
    if (!g_searchRunning) break;
    const CandidateRun& run = runs[i];
    if (run.chunk != chunk) {
      observer.OnChunkDone(run.chunk * perChunk);
      chunk = run.chunk;
    }
    const long n = run.count;
    if (i < ownEnd) {
      if (ReadCatalogBytesAt(catalog, own.data(), n * L, firstByte + run.first * L) != n * L) break;
      std::memset(own.data() + n * L, 0, size_t(kPastRun));
    } else {
      if (helped == nullptr || i >= helped->end) {
        size_t t = 1;
        while (slices->slice(t).end <= i) ++t;
        helped = slices->Wait(t);
        if (helped == nullptr) break;
        next = 0;
      }
      if (i >= helped->readTo) {
        if (helped->shortError != 0) NoteCatalogReadError(helped->shortError);
        break;
      }
    }
    for (int k = 0; k < int(n);) {
      const BYTE* record;
      if (i < ownEnd) {
        k = matcher.NextQuietly(own.data(), n * L + kPastRun, k, int(n));
        if (k < 0) break;
        record = own.data() + long(k) * L;
      } else {
        if (next >= helped->hits.size() || helped->hits[next].first != i) break;
        k = int(helped->hits[next].second);
        record = helped->records.data() + next * size_t(L);
        ++next;
      }
      const long slot = run.first + k - run.chunk * perChunk;
      std::memcpy(scan + slot * L, record, size_t(L));
      ++hits;
      if (!observer.OnHit(int(slot))) {
        GlobalUnlock(g_hScanBuffer);
        return hits;
      }
      ++k;
    }
  }
  GlobalUnlock(g_hScanBuffer);
  observer.OnChunkDone(g_searchRunning ? recordCount : std::min(recordCount, (chunk + 1) * perChunk));
  return hits;
}

}  // namespace

long SearchCatalogIndexed(const char* catalogPath, HFILE catalog, Criteria criteria, SearchObserver& observer,
                          IndexUse* use) {
  IndexUse how = IndexUse::kMissing;
  long hits = -1;
  if (catalogPath != nullptr && criteria != nullptr) {
    IndexState state = IndexState::kMissing;
    const std::unique_ptr<CatalogIndex> index = CatalogIndex::Open(catalogPath, &state);
    how = state == IndexState::kStale ? IndexUse::kStale
          : state == IndexState::kDamaged ? IndexUse::kDamaged
                                           : IndexUse::kMissing;
    // The index describes the file as it is now; the catalog's in-memory header must say the
    // same, or another program changed the file between the two opens.
    if (index != nullptr && index->recordCount() == long(CatalogRecordCount()) &&
        index->recordLength() == long(ScanLayout().recordLength) &&
        ScanLayout().fieldCount > FIELD_DESCRIPT) {
      std::string texts[3];
      for (int i = 0; i < 3; ++i) texts[i] = criteria[kIndexedFields[i]];
      // Above one record in 500, reading the candidates one by one costs more than the scan.
      const long most = std::max(1000L, index->recordCount() / 500);
      std::vector<uint32_t> records;
      switch (index->Candidates(texts, most, &records)) {
        case CatalogIndex::Answer::kCandidates:
          how = IndexUse::kUsed;
          hits = SearchCandidates(catalog, criteria, records, observer);
          break;
        case CatalogIndex::Answer::kScan:
          how = IndexUse::kScanChosen;
          break;
        case CatalogIndex::Answer::kDamaged:
          how = IndexUse::kDamaged;
          break;
      }
    } else if (index != nullptr) {
      how = IndexUse::kStale;
    }
  }
  if (use != nullptr) *use = how;
  return hits >= 0 ? hits : ScanCatalog(catalog, criteria, observer);
}
