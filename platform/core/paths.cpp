// The path and buffer helpers every layer shares (see paths.h).
#include "platform/paths.h"

#include <climits>
#include <cstring>

static_assert(kPathSize >= PATH_MAX, "a path buffer holds any path the system allows");

int CopyCut(std::string_view text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::size_t length = text.size() < std::size_t(size - 1) ? text.size() : std::size_t(size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return int(length);
}

std::string FolderOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}
