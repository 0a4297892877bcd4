// Record formatting shared by the three filters; see filter_record.h.
#include "filters/common/filter_record.h"

#include <cstring>

namespace {

constexpr const std::array<std::size_t, 8>& kWidths = kRecordFieldWidths;
// The status space and the fields fill the record length exactly.
static_assert(1 + kWidths[0] + kWidths[1] + kWidths[2] + kWidths[3] + kWidths[4] + kWidths[5] + kWidths[6] +
                  kWidths[7] ==
              FILTER_RECORD_LENGTH);

// Appends a value padded with spaces to at least `width` characters (never cut, as "%-*s" does),
// within the record's room; returns the new length of the whole record, which may exceed the room.
// Copies `n` bytes, reading and writing only those, by a few moves of fixed size: the values of
// a record are short, and a library call for each would cost more than the copy.
void CopyShort(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    for (std::size_t k = 0; k + 16 < n; k += 16) std::memcpy(to + k, from + k, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    *to = *from;
  }
}

int PutPadded(char* record, int at, std::string_view value, int width) {
  constexpr int kRoom = FILTER_RECORD_BUFFER - 1;
  const std::size_t length = value.size();
  if (at < kRoom && length != 0) {
    const std::size_t fits = std::size_t(kRoom - at);
    std::memcpy(record + at, value.data(), length < fits ? length : fits);
  }
  const int end = at + int(length);
  if (end < at + width && end < kRoom) {
    const int padEnd = at + width < kRoom ? at + width : kRoom;
    std::memset(record + end, ' ', std::size_t(padEnd - end));
  }
  return end > at + width ? end : at + width;
}

}  // namespace

int FormatRecordValues(char* record, const std::string_view (&values)[8]) {
  // Nearly every record has each value within its field: it is then 118 spaces with the values
  // laid in at their places (an empty value costs nothing).
  std::memset(record, ' ', FILTER_RECORD_LENGTH);
  std::size_t at = 1;
  int i = 0;
  for (; i < 8; ++i) {
    if (values[i].size() > kWidths[i]) break;  // the fields after it move: the general way below
    CopyShort(record + at, values[i].data(), values[i].size());
    at += kWidths[i];
  }
  if (i == 8) {
    record[FILTER_RECORD_LENGTH] = '\0';
    return FILTER_RECORD_LENGTH;
  }
  // The common record format field by field: a status space, then each value padded to its
  // width. An over-long record stops at 199 characters and its NUL, never spilled.
  record[0] = ' ';
  int n = 1;
  for (i = 0; i < 8; ++i) n = PutPadded(record, n, values[i], int(kWidths[i]));
  if (n > FILTER_RECORD_BUFFER - 1) n = FILTER_RECORD_BUFFER - 1;
  record[n] = '\0';
  return n;
}

int FormatRecord(char* record, const char* drive, const char* directory, const char* name,
                 const char* version, const char* size, const char* type, const char* date,
                 const char* description) {
  const std::string_view values[8] = {drive, directory, name, version, size, type, date, description};
  return FormatRecordValues(record, values);
}
