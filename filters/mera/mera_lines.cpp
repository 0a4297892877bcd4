// The MERA INDEX line rules; see mera_lines.h.
#include "filters/mera/mera_lines.h"

#include "filters/common/filter_record.h"
#include "platform/paths.h"

#include <cstring>

namespace {

constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kDirectoryWidth = 20;
constexpr std::size_t kValueBuffer = 81;  // a word or the description: at most 80 characters

// White space as the C library's isspace sees it in the C locale, as a table of the 256 bytes.
constexpr struct WhiteTable {
  bool white[256];
  constexpr WhiteTable() : white() {
    constexpr unsigned char kSpaces[] = {' ', '\t', '\n', '\v', '\f', '\r'};
    for (unsigned char c : kSpaces) white[c] = true;
  }
} kWhite;

bool IsWhite(char c) {
  return kWhite.white[static_cast<unsigned char>(c)];
}

// The folder a marker line names: what follows "win3" and the slash after it, up to a space or
// the line end. Only the lower-case spelling counts. Empty when the line names none.
void MarkerDirectory(const char* line, char* directory) {
  directory[0] = '\0';
  if (ShorterThanFive(line)) return;
  const char* at = std::strstr(line, "win3");
  if (at == nullptr) return;
  const char* start = at + 4;
  if (*start != '\0') ++start;  // the slash of win3/desktop
  const char* stop = start;
  while (*stop != '\0' && *stop != ' ' && *stop != '\n') ++stop;
  CopyCut(std::string_view(start, std::size_t(stop - start)), directory, int(kDirectoryWidth + 1));
}

// The next run of characters up to white space, starting at `*cursor`, at most `most` of them.
std::string_view TakeWord(const char*& cursor, std::size_t most) {
  const char* start = cursor;
  while (*cursor != '\0' && !IsWhite(*cursor)) ++cursor;
  const std::size_t length = std::size_t(cursor - start);
  return std::string_view(start, length < most ? length : most);
}

void SkipWhite(const char*& cursor) {
  while (*cursor != '\0' && IsWhite(*cursor)) ++cursor;
}

// The values are slices of the line, cut where they are copied into the record: nothing is
// copied or measured twice.
void FormatFileLine(const MeraState& state, const char* line, char* record) {
  const char* cursor = line;
  // A line that begins with white space has an empty name; its first word is the date.
  const std::string_view name = TakeWord(cursor, kNameWidth);
  SkipWhite(cursor);
  const std::string_view date = TakeWord(cursor, kValueBuffer - 1);
  SkipWhite(cursor);
  // The description keeps its inner and trailing spaces; only the line feed is left out. A line
  // with no date or no description gives empty values for them.
  const char* stop = strchrnul(cursor, '\n');
  const std::size_t length = std::size_t(stop - cursor);
  const std::string_view description(cursor, length < kValueBuffer - 1 ? length : kValueBuffer - 1);
  const std::string_view values[8] = {{}, state.directory, name, {}, {}, {}, date, description};
  FormatRecordValues(record, values);
}

}  // namespace

bool MeraTakeLine(MeraState& state, const char* line, char* record) {
  switch (line[0]) {
    case '\n':
    case ' ':
      return false;
    case '*': {
      // Within a run of marker lines only the first that names a folder counts.
      if (state.directoryTaken) return false;
      char directory[kDirectoryWidth + 1];
      MarkerDirectory(line, directory);
      if (directory[0] != '\0') {
        std::memcpy(state.directory, directory, sizeof directory);
        state.directoryTaken = true;
      }
      return false;
    }
    default:
      state.directoryTaken = false;
      if (ShorterThanFive(line)) return false;
      FormatFileLine(state, line, record);
      return true;
  }
}
