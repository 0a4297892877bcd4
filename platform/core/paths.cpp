// The path and buffer helpers every layer shares (see paths.h).
#include "platform/paths.h"

#include <climits>
#include <cstring>

static_assert(kPathSize >= PATH_MAX, "a path buffer holds any path the system allows");

std::string FolderOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}
