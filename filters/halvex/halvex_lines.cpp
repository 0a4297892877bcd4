// The .IDX line rules; see halvex_lines.h.
#include "filters/halvex/halvex_lines.h"

#include "filters/common/filter_record.h"
#include "platform/paths.h"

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
    // The value runs to its next delimiter or the end of the text; the C library's vector
    // searches find it (strchrnul for a set of one).
    if (kDelimiters[i][1] == '\0')
      cursor = strchrnul(cursor, kDelimiters[i][0]);
    else
      cursor += std::strcspn(cursor, kDelimiters[i]);
    length[i] = std::size_t(cursor - start[i]);
    if (*cursor != '\0') ++cursor;
  }
  // The first value is not kept; only the name is cut to its field.
  if (length[2] > kNameWidth) length[2] = kNameWidth;

  // Values that fit their fields are laid into a record of spaces where they belong.
  constexpr std::size_t kAt[kValueCount] = {0, 5, 25, 37, 40, 47, 48, 54};
  constexpr std::size_t kWidth[kValueCount] = {0, 20, 12, 3, 7, 1, 6, 64};
  bool fit = true;
  for (int i = 1; i < kValueCount; ++i) fit = fit && length[i] <= kWidth[i];
  if (fit) {
    std::memset(record, ' ', FILTER_RECORD_LENGTH);
    for (int i = 1; i < kValueCount; ++i) std::memcpy(record + kAt[i], start[i], length[i]);
    record[FILTER_RECORD_LENGTH] = '\0';
    return true;
  }
  // Otherwise the record format moves the fields after a long one, and cuts the record.
  char values[kValueCount][kValueBuffer];
  for (int i = 1; i < kValueCount; ++i)
    CopyCut(std::string_view(start[i], length[i]), values[i], int(kValueBuffer));
  FormatRecord(record, "", values[1], values[2], values[3], values[4], values[5], values[6], values[7]);
  return true;
}
