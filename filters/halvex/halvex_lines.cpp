// The .IDX line rules; see halvex_lines.h.
#include "filters/halvex/halvex_lines.h"

#include "filters/common/filter_record.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kValueCount = 8;
constexpr std::size_t kNameWidth = 12;

// The first three values may stand in quotes or not; version, size, type and date are taken as
// they stand between commas (quotes included); the description runs between double quotes and
// may hold commas.
constexpr const char* kDelimiters[kValueCount] = {"\",", "\",", "\",", ",", ",", ",", ",", "\""};

// The delimiter sets as tables of the 256 byte values, worked out once, for skipping runs of
// delimiters.
// `stop` adds the end of the text, for finding where a value ends with a plain loop: the values
// before the description are a few characters long, too short for the library's searches to pay.
struct DelimiterTables {
  bool in[kValueCount][256];
  bool stop[kValueCount][256];
};

constexpr DelimiterTables MakeDelimiters() {
  DelimiterTables t{};
  for (int i = 0; i < kValueCount; ++i) {
    for (const char* c = kDelimiters[i]; *c != '\0'; ++c) {
      t.in[i][static_cast<unsigned char>(*c)] = true;
      t.stop[i][static_cast<unsigned char>(*c)] = true;
    }
    t.stop[i][0] = true;
  }
  return t;
}
constexpr DelimiterTables kTables = MakeDelimiters();

const DelimiterTables& Delimiters() {
  return kTables;
}

// Eight bytes at a time: a word of the line, and the bytes of it that equal `c`, found by the
// usual carry trick. Only the lowest marked byte is exact (a borrow may mark one above it), and
// only the lowest is asked for.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

std::uint64_t ZeroBytes(std::uint64_t x) {
  return (x - kOnes) & ~x & kHighs;
}

// Where the value at `p` ends: at a comma, at a double quote when `quote`, or at the NUL that ends
// the line. `limit` is one past the line's NUL: no byte at or past it is read.
const char* ValueEnd(const char* p, const char* limit, bool quote, const bool* stop) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kCommas = kOnes * ',', kQuotes = kOnes * '"';
    while (limit - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t hits =
          ZeroBytes(word) | ZeroBytes(word ^ kCommas) | (quote ? ZeroBytes(word ^ kQuotes) : 0);
      if (hits != 0) return p + std::countr_zero(hits) / 8;
      p += 8;
    }
  }
  while (!stop[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

}  // namespace

bool HalvexTakeLine(const char* line, std::size_t lineLength, char* record) {
  const char* const limit = line + lineLength + 1;
  const char* start[kValueCount];
  std::size_t length[kValueCount];
  const char* cursor = line;
  const DelimiterTables& tables = Delimiters();
  for (int i = 0; i < kValueCount; ++i) {
    const bool* in = tables.in[i];
    // A run of delimiters counts as one, so an empty value is no value: the ones after it shift.
    while (in[static_cast<unsigned char>(*cursor)]) ++cursor;
    if (*cursor == '\0') return false;
    start[i] = cursor;
    // The value runs to its next delimiter or the end of the text; the C library's vector search
    // finds the end of the description, the longest value.
    if (i == kValueCount - 1) {
      cursor = strchrnul(cursor, kDelimiters[i][0]);
    } else {
      cursor = ValueEnd(cursor, limit, i < 3, tables.stop[i]);
    }
    length[i] = std::size_t(cursor - start[i]);
    if (*cursor != '\0') ++cursor;
  }
  // The first value is not kept; only the name is cut to its field.
  if (length[2] > kNameWidth) length[2] = kNameWidth;

  // The drive stays empty.
  const std::string_view values[kValueCount] = {
      {},
      {start[1], length[1]},
      {start[2], length[2]},
      {start[3], length[3]},
      {start[4], length[4]},
      {start[5], length[5]},
      {start[6], length[6]},
      {start[7], length[7]},
  };
  FormatRecordValues(record, values);
  return true;
}
