// The search engine: reads an open catalog chunk by chunk into the scan buffer, tests every
// record against the criteria and the date range, and reports each hit to an observer. The
// desktop's observer fills the results list, the results buffer, the found counter and the
// progress bar. Owns the Match Case setting, the search-running flag and the From and To texts;
// opening and closing the catalog and the dialog around a search belong to the search dialog.
#include "search/search_engine.h"

#include "catalog/catalog.h"
#include "catalog/catalog_layout.h"
#include "platform/memory.h"
#include "platform/window.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <climits>
#include <cstdio>
#include <cstring>

int g_matchCase = 0;
short g_searchRunning = 0;
char g_dateFrom[10] = "";
char g_dateTo[10] = "";

namespace {

constexpr long kNoUpperBound = 9999999;

// Only a to z change; every other byte, those above 127 included, stays as it is.
constexpr BYTE UpperCase(BYTE c) {
  return (c >= 'a' && c <= 'z') ? BYTE(c - ('a' - 'A')) : c;
}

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

// One criterion made ready for comparing: each byte c is tested as (field byte | fold) == want,
// where fold is 0x20 for an upper-case letter when case does not matter (the field byte may then
// be c or its lower-case form, exactly the bytes that upper-case to c) and 0 otherwise.
struct Needle {
  int length;
  BYTE fold[kCriterionSize];
  BYTE want[kCriterionSize];
#if defined(__SSE2__)
  __m128i firstFold, firstWant, lastFold, lastWant;
#endif
};

void PrepareNeedle(Needle& needle, const char* criterion, int length, bool matchCase) {
  needle.length = length;
  for (int k = 0; k < length; ++k) {
    const BYTE c = BYTE(criterion[k]);
    needle.fold[k] = (!matchCase && c >= 'A' && c <= 'Z') ? 0x20 : 0x00;
    needle.want[k] = BYTE(c | needle.fold[k]);
  }
#if defined(__SSE2__)
  needle.firstFold = _mm_set1_epi8(char(needle.fold[0]));
  needle.firstWant = _mm_set1_epi8(char(needle.want[0]));
  needle.lastFold = _mm_set1_epi8(char(needle.fold[length - 1]));
  needle.lastWant = _mm_set1_epi8(char(needle.want[length - 1]));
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

}  // namespace

int DateInRange(const char* date, const char* from, const char* to) {
  const long d = DecimalValue(date);
  if (d == 0) return 1;
  const long f = DecimalValue(from);
  long t = DecimalValue(to);
  if (t == 0) t = kNoUpperBound;
  return (f <= d && d <= t) ? 1 : 0;
}

int IsDateText(const char* text) {
  if (text == nullptr || text[0] == '\0') return 1;
  if (std::strlen(text) != 6) return 0;
  // The first two characters enter by their codes, digits or not.
  const int year =
      (static_cast<unsigned char>(text[0]) - '0') * 10 + (static_cast<unsigned char>(text[1]) - '0');
  return year >= 40 ? 1 : 0;
}

int MatchRecords(int first, int end, Criteria criteria) {
  const RecordLayout& layout = ScanLayout();
  if (layout.recordLength == 0 || criteria == nullptr) return -1;
  const int slots = kWorkBlockSize / layout.recordLength;
  if (first < 0) first = 0;
  if (end > slots) end = slots;
  if (first >= end) return -1;

  const bool matchCase = g_matchCase != 0;
  const int fieldCount = layout.fieldCount;
  int criterionLength[kCriteriaSlots];
  for (int i = 0; i < kCriteriaSlots; ++i) criterionLength[i] = int(std::strlen(criteria[i]));
  // The criteria as the comparison takes them; without Match Case a criterion is upper-cased
  // in place the first time it is compared, and stays so for the rest of the search.
  Needle needles[kCriteriaSlots];
  bool upperCased[kCriteriaSlots] = {};
  for (int i = 0; i < kCriteriaSlots && i < fieldCount; ++i) {
    if (criterionLength[i] == 0) continue;
    char upper[kCriterionSize];
    for (int k = 0; k < criterionLength[i]; ++k) upper[k] = char(UpperCase(BYTE(criteria[i][k])));
    PrepareNeedle(needles[i], matchCase ? criteria[i] : upper, criterionLength[i], matchCase);
  }

  const BYTE* base = static_cast<const BYTE*>(GlobalLock(g_hScanBuffer));
  if (base == nullptr) return -1;
  const long blockSize = long(GlobalSize(g_hScanBuffer));
  int found = -1;
  for (int r = first; r < end && found < 0; ++r) {
    const long recordStart = long(r) * layout.recordLength;
    int matched = 0;
    for (int i = 0; i < fieldCount; ++i) {
      bool mismatch = false;
      if (i < kCriteriaSlots && criterionLength[i] > 0) {
        if (!matchCase && !upperCased[i]) {
          for (int k = 0; k < criterionLength[i]; ++k) criteria[i][k] = char(UpperCase(BYTE(criteria[i][k])));
          upperCased[i] = true;
        }
        const long fieldStart = recordStart + layout.offset[i];
        if (Contains(base + fieldStart, layout.length[i], needles[i], blockSize - fieldStart)) {
          ++matched;
        } else {
          matched = 0;
          mismatch = true;
        }
      }
      // The queue is drained after every field, so Cancel and repainting keep working.
      PumpWaitingMessages();
      if (!g_searchRunning) {
        GlobalUnlock(g_hScanBuffer);
        return -1;
      }
      if (mismatch) break;
    }
    if (matched > 0) {
      char date[256];
      int n = 0;
      const BYTE* field = base + recordStart + layout.offset[FIELD_DATE];
      while (n < layout.length[FIELD_DATE] && field[n] != 0x00) {
        date[n] = char(field[n]);
        ++n;
      }
      date[n] = '\0';
      if (DateInRange(date, g_dateFrom, g_dateTo)) found = r;
    }
  }
  GlobalUnlock(g_hScanBuffer);
  return found;
}

long ScanCatalog(HFILE catalog, Criteria criteria, SearchObserver& observer) {
  const RecordLayout& layout = ScanLayout();
  const long recordCount = long(CatalogRecordCount());
  long hits = 0;
  long recordsRead = 0;
  observer.OnRange(recordCount);
  if (layout.recordLength == 0) return 0;
  long perChunk = CatalogOpenedLast().recordsPerChunk;
  const long fit = kWorkBlockSize / layout.recordLength;
  if (perChunk < 1 || perChunk > fit) perChunk = fit;

  while (recordsRead < recordCount && g_searchRunning) {
    const long wanted = recordCount - recordsRead < perChunk ? recordCount - recordsRead : perChunk;
    BYTE* scan = static_cast<BYTE*>(GlobalLock(g_hScanBuffer));
    if (scan == nullptr) break;
    const long bytes = ReadCatalogBytes(catalog, scan, wanted * layout.recordLength);
    GlobalUnlock(g_hScanBuffer);
    // A file shorter than its count ends the search at its last whole record: slots the read did
    // not fill are never matched, so nothing of an earlier chunk turns up again.
    const long n = bytes / layout.recordLength;
    recordsRead += n;

    int start = 0;
    while (start < n) {
      const int r = MatchRecords(start, int(n), criteria);
      if (r < 0) break;
      ++hits;
      if (!observer.OnHit(r)) return hits;
      start = r + 1;
    }
    observer.OnChunkDone(recordsRead);
    if (n < wanted) break;
  }
  return hits;
}

namespace {

// The desktop's side of a search: the results list and buffer in step, the found counter and
// the progress bar of the search dialog.
class DesktopSearch final : public SearchObserver {
 public:
  DesktopSearch(HWND list, HWND counter, HWND bar) : list_(list), counter_(counter), bar_(bar) {}

  void OnRange(long recordCount) override { SendMessage(bar_, WM_COMMAND, 10, LPARAM(recordCount)); }

  bool OnHit(int scanSlot) override {
    char description[256];
    GetField(g_hScanBuffer, WORD(scanSlot), FIELD_DESCRIPT, description);
    // Appended, never sorted in: list entry i and results slot i are the same hit.
    SendMessage(list_, LB_ADDSTRING, 0, LPARAM(description));
    CopyHitRecord(scanSlot, hits_);
    ++hits_;
    char text[32];
    std::snprintf(text, sizeof text, "%d records found", hits_);
    SetWindowText(counter_, text);
    return hits_ < capacity_;
  }

  void OnChunkDone(long position) override {
    SendMessage(bar_, WM_COMMAND, 11, LPARAM(position));
    UpdateWindow(GetParent(bar_));
  }

  int hits() const { return hits_; }

 private:
  HWND list_;
  HWND counter_;
  HWND bar_;
  int hits_ = 0;
  // Records longer than 120 bytes fill the results buffer before 500 hits; the search stops
  // there as it does at 500.
  const int capacity_ = ResultsCapacity();
};

}  // namespace

int SearchCatalog(HFILE catalog, Criteria criteria, HWND resultsList, HWND foundCounter, HWND progressBar) {
  DesktopSearch desktop(resultsList, foundCounter, progressBar);
  ScanCatalog(catalog, criteria, desktop);
  return desktop.hits();
}
