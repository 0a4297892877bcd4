// The .IDX line rules; see halvex_lines.h.
#include "filters/halvex/halvex_lines.h"

#include "filters/common/filter_record.h"

#include <cstring>

namespace {

constexpr int kValueCount = 8;
constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kValueBuffer = 200;

// The first three values may stand in quotes or not; version, size, type and date are taken as
// they stand between commas (quotes included); the description runs between double quotes and
// may hold commas.
constexpr const char* kDelimiters[kValueCount] = {"\",", "\",", "\",", ",", ",", ",", ",", "\""};

// The delimiter sets as tables of the 256 byte values, worked out once, for skipping runs of
// delimiters.
struct DelimiterTables {
  bool in[kValueCount][256];
};

const DelimiterTables& Delimiters() {
  static const DelimiterTables tables = [] {
    DelimiterTables t{};
    for (int i = 0; i < kValueCount; ++i)
      for (const char* c = kDelimiters[i]; *c != '\0'; ++c) t.in[i][static_cast<unsigned char>(*c)] = true;
    return t;
  }();
  return tables;
}

}  // namespace

bool HalvexTakeLine(const char* line, char* record) {
  char values[kValueCount][kValueBuffer];
  const char* cursor = line;
  const DelimiterTables& tables = Delimiters();
  for (int i = 0; i < kValueCount; ++i) {
    const bool* in = tables.in[i];
    // A run of delimiters counts as one, so an empty value is no value: the ones after it shift.
    while (in[static_cast<unsigned char>(*cursor)]) ++cursor;
    if (*cursor == '\0') return false;
    const char* start = cursor;
    // The value runs to its next delimiter or the end of the text; the C library's vector
    // searches find it (strchrnul for a set of one).
    if (kDelimiters[i][1] == '\0')
      cursor = strchrnul(cursor, kDelimiters[i][0]);
    else
      cursor += std::strcspn(cursor, kDelimiters[i]);
    CopyCut(values[i], start, std::size_t(cursor - start), kValueBuffer - 1);
    if (*cursor != '\0') ++cursor;
  }
  // The first value is not kept; only the name is cut to its field.
  if (std::strlen(values[2]) > kNameWidth) values[2][kNameWidth] = '\0';
  FormatRecord(record, "", values[1], values[2], values[3], values[4], values[5], values[6], values[7]);
  return true;
}
