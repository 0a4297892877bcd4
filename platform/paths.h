// Paths and texts in callers' buffers: the one size a path buffer has, a copy that cuts a text
// to a buffer, and the folder part of a path. Every layer that needs one of these uses these.
#pragma once

#include "platform/types.h"

#include <cstring>
#include <string>
#include <string_view>

// Bytes in a buffer that holds any path this platform allows, its NUL included.
constexpr int kPathSize = 4096;

// Copies at most size - 1 bytes of the text and a NUL; returns the number of bytes copied (0,
// and nothing written, for a null buffer or a size below 1). Inline, because the filters call it
// for every field of every listing line and a call across the library costs more than the copy.
inline int CopyCut(std::string_view text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::size_t length = text.size() < std::size_t(size - 1) ? text.size() : std::size_t(size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return int(length);
}

// The folder a path names its file in: what comes before the last "/", "/" for a file in the
// root, "." for a bare name.
PLATFORM_API std::string FolderOfPath(std::string_view path);
