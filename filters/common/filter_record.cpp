// Record formatting shared by the three filters; see filter_record.h.
#include "filters/common/filter_record.h"

#include <cstdio>
#include <cstring>

int FormatRecord(char* record, const char* drive, const char* directory, const char* name,
                 const char* version, const char* size, const char* type, const char* date,
                 const char* description) {
  // snprintf stops at 199 characters and its NUL: an over-long record arrives cut, never spilled.
  int full = std::snprintf(record, FILTER_RECORD_BUFFER, FILTER_RECORD_FORMAT, drive, directory, name,
                           version, size, type, date, description);
  if (full < 0) {
    record[0] = '\0';
    return 0;
  }
  return full < FILTER_RECORD_BUFFER ? full : FILTER_RECORD_BUFFER - 1;
}

void CopyCut(char* out, const char* text, std::size_t length, std::size_t limit) {
  std::size_t n = length < limit ? length : limit;
  std::memcpy(out, text, n);
  out[n] = '\0';
}
