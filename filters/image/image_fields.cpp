// The record fields of the disc image filter; see image_fields.h.
#include "filters/image/image_fields.h"

#include "platform/paths.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Compares by value, so the code page 437 bytes above 0x7F, negative where char is signed, are
// never white space, whatever the locale.
bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
  return text;
}

// Appends `text` at `length` within the 64 of the description, control characters as spaces.
std::size_t Append(char* out, std::size_t length, std::string_view text) {
  // Only equality stops the loop, so `length` must come in at 64 or less; a full field takes
  // nothing more.
  for (char c : text) {
    if (length == kImageDescriptWidth) break;
    const unsigned char u = static_cast<unsigned char>(c);
    out[length++] = u < 0x20 || u == 0x7F ? ' ' : c;
  }
  out[length] = '\0';
  return length;
}

}  // namespace

void ImageDirectory(std::string_view folder, char* out) {
  if (folder.size() > kImageDirectoryWidth) {
    // The last components that fit whole: the cut falls just after a "/".
    std::string_view tail = folder.substr(folder.size() - kImageDirectoryWidth);
    // GAMES/ACTION/SHAREWARE has 22 characters: its last 20 are MES/ACTION/SHAREWARE, whose first
    // "/" is at 3, so ACTION/SHAREWARE is kept.
    const std::size_t slash = folder[folder.size() - kImageDirectoryWidth - 1] == '/' ? 0 : tail.find('/');
    if (slash == std::string_view::npos) {
      // Even the folder's own name is too long: what fits of it.
      std::string_view last = folder.substr(folder.rfind('/') + 1);
      // Without a "/" in the folder, rfind gives npos, and npos + 1 wraps to 0: the whole folder
      // is then its last component.
      folder = last.substr(0, kImageDirectoryWidth);
    } else {
      folder = slash == 0 ? tail : tail.substr(slash + 1);
    }
  }
  CopyCut(folder, out, int(kImageDirectoryWidth + 1));
}

void ImageSize(std::uint64_t bytes, char* out) {
  if (bytes <= 9999999u) {
    std::snprintf(out, kImageSizeWidth + 1, "%llu", static_cast<unsigned long long>(bytes));
    return;
  }
  // The largest 64-bit size is still 16777216T, eight digits, but only 16384P, so the units must
  // reach P.
  static const char kUnits[] = {'K', 'M', 'G', 'T', 'P'};
  std::uint64_t value = bytes;
  for (char unit : kUnits) {
    // Rounding up after the division cannot overflow, as adding 1023 before it could. 10000000
    // bytes give 9766K; 2000000000 give 1953125K, too wide, and then 1908M.
    value = value / 1024 + (value % 1024 != 0 ? 1 : 0);
    if (value <= 999999u) {
      std::snprintf(out, kImageSizeWidth + 1, "%llu%c", static_cast<unsigned long long>(value), unit);
      return;
    }
  }
  std::snprintf(out, kImageSizeWidth + 1, "999999P");
}

void ImageDate(std::time_t when, char* out) {
  out[0] = '\0';
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return;
  // The year keeps its last two digits; the + 100 and second % 100 bring a negative remainder back
  // into 0 to 99.
  const int parts[3] = {((local.tm_year + 1900) % 100 + 100) % 100, local.tm_mon + 1, local.tm_mday};
  for (int i = 0; i < 3; ++i) {
    out[2 * i] = char('0' + parts[i] / 10 % 10);
    out[2 * i + 1] = char('0' + parts[i] % 10);
  }
  out[6] = '\0';
}

void ImageNameAndDescription(std::string_view name, std::string_view description, char* nameOut,
                             char* descriptOut) {
  CopyCut(name.substr(0, kImageNameWidth), nameOut, int(kImageNameWidth + 1));
  std::size_t length = 0;
  descriptOut[0] = '\0';
  // longfilename.txt described as Editor gives the Name longfilename and the description
  // "longfilename.txt Editor"; a name of 64 characters or more leaves Editor no room.
  if (name.size() > kImageNameWidth) {
    length = Append(descriptOut, length, name);
    if (!description.empty()) length = Append(descriptOut, length, " ");
  }
  Append(descriptOut, length, description);
}

void ForEachDescriptIonEntry(std::string_view text, void* context,
                             void (*each)(void* context, std::string_view name, std::string_view description)) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Cut before the name is parsed, so that a quote or blank in the data after ^D is not taken
    // for part of the entry.
    const std::size_t data = line.find('\x04');
    if (data != std::string_view::npos) line = line.substr(0, data);
    std::string_view name;
    std::string_view rest;
    if (!line.empty() && line.front() == '"') {
      const std::size_t close = line.find('"', 1);
      if (close == std::string_view::npos) continue;
      name = line.substr(1, close - 1);
      rest = line.substr(close + 1);
    } else {
      std::size_t gap = 0;
      while (gap < line.size() && line[gap] != ' ' && line[gap] != '\t') ++gap;
      name = line.substr(0, gap);
      rest = line.substr(gap);
    }
    // A line that starts with a blank has an empty name here and is skipped. Trim also takes the
    // carriage return off a name with nothing after it.
    name = Trim(name);
    if (name.empty()) continue;
    each(context, name, Trim(rest));
  }
}

// The text without its ANSI colour and cursor sequences (ESC [ parameters, a final letter), which
// many a FILE_ID.DIZ of the era carries.
std::string WithoutEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1B' || i + 1 >= text.size() || text[i + 1] != '[') {
      out += text[i];
      continue;
    }
    std::size_t j = i + 2;
    while (j < text.size() && static_cast<unsigned char>(text[j]) >= 0x20 && static_cast<unsigned char>(text[j]) <= 0x3F) ++j;
    // In ESC[1;33mHi the scan stops at the m, which is dropped, and H comes next. Without a final
    // letter, i stays one short of the stopping byte, so a line feed there still ends its line.
    i = j < text.size() && static_cast<unsigned char>(text[j]) >= 0x40 && static_cast<unsigned char>(text[j]) <= 0x7E ? j : j - 1;
  }
  return out;
}

std::size_t DizDescription(std::string_view raw, char* out) {
  // The end-of-file mark of the era's editors ends the text.
  const std::size_t mark = raw.find('\x1A');
  if (mark != std::string_view::npos) raw = raw.substr(0, mark);
  // Done before the split into lines, so that a line of colour codes alone counts as blank. `text`
  // points into `cleaned`, which must outlive the loop.
  const std::string cleaned = WithoutEscapes(raw);
  std::string_view text = cleaned;
  std::size_t length = 0;
  out[0] = '\0';
  while (!text.empty() && length < kImageDescriptWidth) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    if (length > 0) length = Append(out, length, " ");
    length = Append(out, length, line);
  }
  // A line that ended at the field's edge leaves no space hanging at its end.
  while (length > 0 && out[length - 1] == ' ') out[--length] = '\0';
  return length;
}
