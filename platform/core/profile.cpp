// Profile (INI) files. This module owns reading values and key lists out of a profile file and
// rewriting one key in place. It keeps no cached copy: every read parses the file as it is on disk
// now, so the flush call has nothing to drop and edits by another program show at once. Profile
// reads happen at start-up and when dialogs open, never inside a work loop. It does not know which
// sections and keys the program uses.
#include "platform/profile.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/core/io_calls.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Only a regular file is a profile file: a device or a pipe named as one could be read without
// end (/dev/zero), block the open (a FIFO, hence O_NONBLOCK), or be replaced by the rename of a
// write (/dev/null).
bool ReadWholeFile(const char* path, std::string& out) {
  int fd = io::Open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    io::Close(fd);
    return false;
  }
  out.clear();
  char chunk[16384];
  for (;;) {
    ssize_t got = io::Read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      io::Close(fd);
      return false;
    }
    if (got == 0) break;
    out.append(chunk, size_t(got));
  }
  io::Close(fd);
  return true;
}

// One line of the file, its end of line kept apart so a rewrite gives back every untouched line
// byte for byte.
struct Line {
  std::string_view text;  // without the line end
  std::string_view end;   // "\r\n", "\n" or empty for a last line without one
};

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t feed = content.find('\n', start);
    if (feed == std::string_view::npos) {
      lines.push_back({content.substr(start), {}});
      break;
    }
    size_t textEnd = feed > start && content[feed - 1] == '\r' ? feed - 1 : feed;
    lines.push_back({content.substr(start, textEnd - start), content.substr(textEnd, feed + 1 - textEnd)});
    start = feed + 1;
  }
  return lines;
}

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

ParsedLine Parse(std::string_view text) {
  ParsedLine parsed;
  std::string_view line = Trim(text);
  if (line.empty() || line.front() == ';') return parsed;
  if (line.front() == '[') {
    size_t close = line.find(']');
    parsed.kind = LineKind::kSection;
    parsed.name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return parsed;
  }
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return parsed;
  std::string_view name = Trim(line.substr(0, equals));
  if (name.empty()) return parsed;
  parsed.kind = LineKind::kKey;
  parsed.name = name;
  parsed.value = Trim(line.substr(equals + 1));
  return parsed;
}

int CopyValue(std::string_view value, char* buffer, int size) {
  size_t length = value.size() < size_t(size - 1) ? value.size() : size_t(size - 1);
  // An empty view (a null default) may have no data at all: nothing to copy then.
  if (length > 0) std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return int(length);
}

// Fills buffer with names in key-list form. When they do not all fit, the list is cut at the end
// of the buffer, the last name possibly cut short, and still ends with two NULs.
class NameList {
 public:
  NameList(char* buffer, int size) : buffer_(buffer), size_(size) {}
  void Add(std::string_view name) {
    if (full_) return;
    // A whole name needs its own NUL and leaves room for the one that ends the list.
    size_t left = size_t(size_ - used_);
    if (name.size() + 2 <= left) {
      std::memcpy(buffer_ + used_, name.data(), name.size());
      used_ += int(name.size());
      buffer_[used_++] = '\0';
      return;
    }
    full_ = true;
    size_t take = left >= 2 ? left - 2 : 0;
    if (take > 0) std::memcpy(buffer_ + used_, name.data(), take);
    used_ += int(take);
  }
  int Finish() {
    if (size_ == 1) {
      buffer_[0] = '\0';
      return 0;
    }
    if (full_) {
      buffer_[size_ - 2] = '\0';
      buffer_[size_ - 1] = '\0';
      return size_ - 2;
    }
    buffer_[used_] = '\0';
    // An empty list still ends with two NULs where there is room, for callers that look past
    // the first.
    if (used_ == 0 && size_ >= 2) buffer_[1] = '\0';
    return used_;
  }

 private:
  char* buffer_;
  int size_;
  int used_ = 0;
  bool full_ = false;
};

struct Location {
  int sectionLine = -1;  // the section's header line
  int lastContent = -1;  // the last non-blank line inside the section
  int keyLine = -1;      // the key's line
};

Location Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Location where;
  bool inSection = false;
  for (int i = 0; i < int(lines.size()); ++i) {
    ParsedLine parsed = Parse(lines[size_t(i)].text);
    if (parsed.kind == LineKind::kSection) {
      if (where.sectionLine >= 0) break;  // the first section of that name is the one used
      inSection = SameName(parsed.name, section);
      if (inSection) {
        where.sectionLine = i;
        where.lastContent = i;
      }
      continue;
    }
    if (!inSection) continue;
    if (!Trim(lines[size_t(i)].text).empty()) where.lastContent = i;
    if (parsed.kind == LineKind::kKey && where.keyLine < 0 && SameName(parsed.name, key)) where.keyLine = i;
  }
  return where;
}

// Whether a write of these names and value gives exactly one key line that reads back as written.
// A line break would start a line of its own (another key, or a whole section of someone else's
// choosing); a "]" would end the section name early; a key holding "=" or starting with "[" or ";"
// would read back as another key, a section or a comment. Such a write is refused, not cleaned up:
// a changed name would quietly write some other key.
bool WritesOneKey(const char* section, const char* key, const char* value) {
  auto hasLineBreak = [](const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; };
  if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
  if (std::strchr(section, ']') != nullptr) return false;
  if (key) {
    std::string_view name = Trim(key);
    if (name.find('=') != std::string_view::npos || name.front() == '[' || name.front() == ';') return false;
  }
  return true;
}

// Whether the file's own permission lets us change it. The temporary file and the rename need
// only the folder's permission, so without this check a read-only INI in a writable folder would
// be replaced all the same. The privileged user passes every permission check; a file that has no
// write permission for anyone was made read-only on purpose and is left alone for them too.
bool MayChange(const std::string& target, const struct stat& info) {
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// Replaces the file by a complete new version (files.h: a temporary file beside it, synced and
// renamed over it), so a reader never sees half a file and a crash leaves the old or the new one.
bool ReplaceFile(const char* path, const std::string& content) {
  // A read-only INI in a writable folder is not replaced: the rename would need only the folder.
  std::string target = path;
  char resolved[kPathSize];
  if (realpath(path, resolved)) target = resolved;
  struct stat old;
  if (stat(target.c_str(), &old) == 0 && !MayChange(target, old)) {
    errno = EACCES;
    return false;
  }
  const int error = ReplaceFileWith(path, content.data(), long(content.size()));
  errno = error;
  return error == 0;
}

}  // namespace

int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            int size, const char* path) {
  if (!buffer || size <= 0) return 0;
  std::string content;
  bool haveFile = path && ReadWholeFile(path, content);
  std::vector<Line> lines;
  if (haveFile) lines = SplitLines(content);

  if (!section || !key) {
    // Key-list form: the section's key names, or with no section the names of all sections.
    NameList names(buffer, size);
    std::string_view wanted = section ? Trim(section) : std::string_view();
    bool inSection = false;
    bool seen = false;
    for (const Line& line : lines) {
      ParsedLine parsed = Parse(line.text);
      if (parsed.kind == LineKind::kSection) {
        if (!section) names.Add(parsed.name);
        // As for values, the first section of the name is the one read.
        inSection = section && !seen && SameName(parsed.name, wanted);
        seen = seen || inSection;
      } else if (parsed.kind == LineKind::kKey && inSection) {
        names.Add(parsed.name);
      }
    }
    return names.Finish();
  }

  Location where = Locate(lines, Trim(section), Trim(key));
  if (where.keyLine >= 0) return CopyValue(Parse(lines[size_t(where.keyLine)].text).value, buffer, size);
  return CopyValue(defaultValue ? std::string_view(defaultValue) : std::string_view(), buffer, size);
}

namespace {

// The file's content for a rewrite: a missing file starts empty; one that exists but cannot be
// read is left alone (false).
bool ReadForRewrite(const char* path, std::string& content) {
  if (ReadWholeFile(path, content)) return true;
  struct stat info;
  if (stat(path, &info) == 0 || errno != ENOENT) return false;
  content.clear();
  return true;
}

// New lines follow the file's own line ends; a new file gets the platform's text-mode CR LF.
std::string_view NewlineOf(const std::vector<Line>& lines) {
  for (const Line& line : lines)
    if (!line.end.empty()) return line.end;
  return "\r\n";
}

// The key's new line: the name as the file already spells it, or as given for a new key.
std::string KeyLineFor(const std::vector<Line>& lines, const Location& where, std::string_view keyName,
                       const char* value) {
  std::string_view shownKey = where.keyLine >= 0 ? Parse(lines[size_t(where.keyLine)].text).name : keyName;
  std::string keyLine(shownKey);
  keyLine += '=';
  keyLine += Trim(value);
  return keyLine;
}

// A file without the section: everything as it was, then the section with its one key after a
// blank line.
std::string WithNewSection(const std::vector<Line>& lines, std::string_view sectionName,
                           std::string_view keyLine, std::string_view newline) {
  std::string out;
  for (const Line& line : lines) {
    out.append(line.text);
    out.append(line.end);
  }
  if (!lines.empty()) {
    if (lines.back().end.empty()) out.append(newline);
    if (!Trim(lines.back().text).empty()) out.append(newline);
  }
  out += '[';
  out.append(sectionName);
  out += ']';
  out.append(newline);
  out.append(keyLine);
  out.append(newline);
  return out;
}

// The line after the section's last: the next section's header, or the end of the file.
int SectionEnd(const std::vector<Line>& lines, int sectionLine) {
  for (int i = sectionLine + 1; i < int(lines.size()); ++i)
    if (Parse(lines[size_t(i)].text).kind == LineKind::kSection) return i;
  return int(lines.size());
}

// A file with the section: every line as it was but the key's, which is replaced (value given),
// dropped (null value) or added after the section's last line; with no key the whole section,
// its header and every line up to the next section, is dropped.
std::string WithSectionChanged(const std::vector<Line>& lines, const Location& where, const char* key,
                               const char* value, std::string_view keyLine, std::string_view newline,
                               std::size_t sizeHint) {
  const int sectionEnd = SectionEnd(lines, where.sectionLine);
  std::string out;
  out.reserve(sizeHint);
  for (int i = 0; i < int(lines.size()); ++i) {
    const Line& line = lines[size_t(i)];
    if (!key && i >= where.sectionLine && i < sectionEnd) continue;
    if (key && i == where.keyLine) {
      if (value) {
        out.append(keyLine);
        out.append(line.end.empty() ? newline : line.end);
      }
      continue;
    }
    out.append(line.text);
    out.append(line.end);
    if (key && where.keyLine < 0 && i == where.lastContent) {
      if (line.end.empty()) out.append(newline);
      out.append(keyLine);
      out.append(newline);
    }
  }
  return out;
}

}  // namespace

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path) {
  // Nothing is cached, so the flush request is already satisfied.
  if (!section && !key && !value) return TRUE;
  if (!section || !path || !path[0]) return FALSE;
  std::string_view sectionName = Trim(section);
  std::string_view keyName = key ? Trim(key) : std::string_view();
  if (sectionName.empty() || (key && keyName.empty())) return FALSE;
  if (!WritesOneKey(section, key, value)) return FALSE;

  std::string content;
  if (!ReadForRewrite(path, content)) return FALSE;
  const std::vector<Line> lines = SplitLines(content);
  const std::string_view newline = NewlineOf(lines);
  const Location where = Locate(lines, sectionName, keyName);
  const std::string keyLine = key && value ? KeyLineFor(lines, where, keyName, value) : std::string();

  if (where.sectionLine < 0) {
    if (!key || !value) return TRUE;  // nothing to delete
    return ReplaceFile(path, WithNewSection(lines, sectionName, keyLine, newline)) ? TRUE : FALSE;
  }
  if (where.keyLine < 0 && key && !value) return TRUE;  // deleting a key that is not there
  const std::size_t sizeHint = content.size() + keyLine.size() + sectionName.size() + 8;
  return ReplaceFile(path, WithSectionChanged(lines, where, key, value, keyLine, newline, sizeHint)) ? TRUE
                                                                                                     : FALSE;
}
