// The FILES.BBS line rules; see bbs_lines.h.
#include "filters/bbs/bbs_lines.h"

#include "filters/common/filter_record.h"
#include "platform/paths.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Character classes, looked up one byte at a time.
enum : unsigned char {
  kGap = 1,       // space and tab: what separates the words of a line
  kBlank = 2,     // what a blank line may hold: the gaps and the line end
  kTrailing = 4,  // white space dropped from the end of a description
  kNameChar = 8,  // may stand in a file name
  kDigit = 16,
};

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> table{};
  for (unsigned char c : {' ', '\t'}) table[c] |= kGap | kBlank | kTrailing;
  for (unsigned char c : {'\r', '\n'}) table[c] |= kBlank | kTrailing;
  for (unsigned char c : {'\v', '\f'}) table[c] |= kTrailing;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] |= kNameChar;
  for (int c = 'a'; c <= 'z'; ++c) table[c] |= kNameChar;
  for (int c = '0'; c <= '9'; ++c) table[c] |= kNameChar | kDigit;
  for (unsigned char c : std::string_view("!#$%&'()-@^_`{}~")) table[c] |= kNameChar;
  return table;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool Is(char c, unsigned char classes) {
  return (kClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

constexpr std::size_t kNameLimit = 8;
constexpr std::size_t kExtensionLimit = 3;
constexpr std::size_t kSizeLimit = 7;
constexpr std::size_t kDescriptLimit = 64;
constexpr std::size_t kDirectoryLimit = 20;

const char* SkipGaps(const char* p, const char* end) {
  while (p < end && Is(*p, kGap)) ++p;
  return p;
}

const char* WordEnd(const char* p, const char* end) {
  while (p < end && !Is(*p, kGap)) ++p;
  return p;
}

bool IsSize(std::string_view word) {
  if (word.empty() || word.size() > kSizeLimit) return false;
  for (char c : word) {
    if (!Is(c, kDigit)) return false;
  }
  return true;
}

int TwoDigits(const char* p) {
  return (p[0] - '0') * 10 + (p[1] - '0');
}

// MM-DD-YY or MM/DD/YY, the same separator twice, into `yymmdd` (7). False when the word is no
// such date, or names no month 01 to 12 or no day 01 to 31.
bool TakeDate(std::string_view word, char* yymmdd) {
  if (word.size() != 8 || (word[2] != '-' && word[2] != '/') || word[5] != word[2]) return false;
  for (int i : {0, 1, 3, 4, 6, 7}) {
    if (!Is(word[i], kDigit)) return false;
  }
  int month = TwoDigits(&word[0]);
  int day = TwoDigits(&word[3]);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  const char digits[] = {word[6], word[7], word[0], word[1], word[3], word[4], '\0'};
  std::memcpy(yymmdd, digits, sizeof digits);
  return true;
}

bool IsBlank(const char* line, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (!Is(line[i], kBlank)) return false;
  }
  return true;
}

// An entry line: the name, then a size and a date when they are there, then the description.
// False, with `entry` left alone, when the first word is no file name.
bool ReadEntry(const char* p, const char* end, BbsEntry& entry) {
  const char* stop = WordEnd(p, end);
  std::string_view name(p, std::size_t(stop - p));
  if (!BbsIsFileName(name)) return false;
  CopyCut(name, entry.name, int(sizeof entry.name));
  p = SkipGaps(stop, end);

  entry.size[0] = '\0';
  stop = WordEnd(p, end);
  if (IsSize({p, std::size_t(stop - p)})) {
    CopyCut(std::string_view(p, std::size_t(stop - p)), entry.size, int(kSizeLimit + 1));
    p = SkipGaps(stop, end);
    stop = WordEnd(p, end);
  }
  entry.date[0] = '\0';
  if (TakeDate({p, std::size_t(stop - p)}, entry.date)) p = SkipGaps(stop, end);

  entry.descriptLength = std::size_t(
      CopyCut(std::string_view(p, std::size_t(end - p)), entry.descript, int(kDescriptLimit + 1)));
  return true;
}

// A continuation line carries the held description on, after one space, as far as the field
// reaches. One "|" or "+" in front of the text is the listing's marker, not part of it.
void CarryOn(const char* p, const char* end, BbsEntry& entry) {
  p = SkipGaps(p, end);
  if (p < end && (*p == '|' || *p == '+')) p = SkipGaps(p + 1, end);
  if (p == end) return;
  std::size_t length = entry.descriptLength;
  if (length > 0 && length < kDescriptLimit) entry.descript[length++] = ' ';
  std::size_t room = kDescriptLimit - length;
  std::size_t n = std::size_t(end - p) < room ? std::size_t(end - p) : room;
  std::memcpy(entry.descript + length, p, n);
  length += n;
  entry.descript[length] = '\0';
  entry.descriptLength = length;
}

bool Deliver(BbsState& state, char* record) {
  if (!state.held) return false;
  state.held = false;
  const BbsEntry& e = state.entry;
  FormatRecord(record, "", state.directory, e.name, "", e.size, "", e.date, e.descript);
  return true;
}

}  // namespace

void BbsListingFolder(const char* path, const char* currentFolder, char* out) {
  namespace fs = std::filesystem;
  // An absolute path replaces the current folder; a relative one is read inside it.
  fs::path full = fs::path(currentFolder) / fs::path(path);
  std::string name = full.lexically_normal().parent_path().filename().string();
  CopyCut(name, out, int(kDirectoryLimit + 1));
}

bool BbsIsFileName(std::string_view word) {
  std::size_t dot = word.find('.');
  std::string_view stem = word.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : word.substr(dot + 1);
  if (stem.empty() || stem.size() > kNameLimit || extension.size() > kExtensionLimit) return false;
  for (char c : stem) {
    if (!Is(c, kNameChar)) return false;
  }
  for (char c : extension) {
    if (!Is(c, kNameChar)) return false;
  }
  return true;
}

bool BbsTakeLine(BbsState& state, const char* line, std::size_t length, char* record) {
  const char* end = line + length;
  while (end > line && Is(end[-1], kTrailing)) --end;
  bool blank = IsBlank(line, length);
  if (!blank && Is(line[0], kGap)) {
    // A continuation: it carries the held entry on, or goes unread when none is held.
    if (state.held) CarryOn(line, end, state.entry);
    return false;
  }
  // Any other line ends the held entry; it may start the next one itself.
  bool delivered = Deliver(state, record);
  if (!blank && ReadEntry(line, end, state.entry)) state.held = true;
  return delivered;
}

bool BbsFinish(BbsState& state, char* record) {
  return Deliver(state, record);
}
