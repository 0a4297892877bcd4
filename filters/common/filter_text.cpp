// System names in code page 437; see filter_text.h.
#include "filters/common/filter_text.h"

#include "platform/codepage.h"

#include <cstring>
#include <string>

std::size_t SystemNameToCp437(std::string_view name, char* out, std::size_t limit) {
  // Each converted byte is one whole character, so cutting the converted text is cutting
  // characters. A name rarely exceeds a few dozen bytes; converting it whole costs nothing.
  const std::string bytes = Utf8ToCp437(name);
  const std::size_t n = bytes.size() < limit ? bytes.size() : limit;
  std::memcpy(out, bytes.data(), n);
  out[n] = '\0';
  return n;
}
