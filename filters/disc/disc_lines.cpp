// The CD-ROM listing line rules; see disc_lines.h.
#include "filters/disc/disc_lines.h"

#include "filters/common/filter_record.h"
#include "platform/paths.h"

#include <cstring>

namespace {

constexpr std::size_t kValueBuffer = 80;

// A word is a run of characters other than the space; tabs are ordinary characters. The line end
// ends a word too, so that nothing is read past it. As a table of the 256 bytes.
constexpr struct WordTable {
  bool word[256];
  constexpr WordTable() : word() {
    for (int c = 0; c < 256; ++c) word[c] = c != ' ' && !IsLineEnd(char(c));
  }
} kWord;

bool IsWordChar(char c) {
  return kWord.word[static_cast<unsigned char>(c)];
}

// A value of the line, at most the 79 characters a value keeps.
std::string_view Cut(const char* start, std::size_t length) {
  return std::string_view(start, length < kValueBuffer - 1 ? length : kValueBuffer - 1);
}

// The next word at or after `*cursor` into `word`; false when the line holds no further word.
// `*cursor` is left just past the word.
bool TakeWord(const char*& cursor, std::string_view* word) {
  while (*cursor == ' ') ++cursor;
  const char* start = cursor;
  while (IsWordChar(*cursor)) ++cursor;
  *word = Cut(start, std::size_t(cursor - start));
  return cursor != start;
}

bool TakeWord(const char*& cursor, char* word) {
  std::string_view value;
  const bool taken = TakeWord(cursor, &value);
  CopyCut(value, word, int(kValueBuffer));
  return taken;
}

// The directory a directory line names: its second word, or the empty text when it has none.
void ParseDir(const char* line, char* dir) {
  dir[0] = '\0';
  if (ShorterThanFive(line)) return;
  const char* cursor = line;
  char word[kValueBuffer];
  if (!TakeWord(cursor, word)) return;
  TakeWord(cursor, dir);
}

// Slices of the line, cut where they are copied into the record: nothing is copied twice.
struct FileValues {
  std::string_view name, size, type, date, desc;
};

// Cuts a file line into its columns: name, type, size and date, then the description two
// characters past the end of the date. False for a line that gives no record.
bool ParseFile(const char* line, FileValues& values) {
  if (ShorterThanFive(line)) return false;
  const char* cursor = line;
  // Every file line of the listing has four words before its description; a line with fewer is
  // no entry, and is skipped rather than delivered with empty columns.
  if (!TakeWord(cursor, &values.name) || !TakeWord(cursor, &values.type) || !TakeWord(cursor, &values.size) ||
      !TakeWord(cursor, &values.date)) {
    return false;
  }
  // Past the space that ends the date and one more character: the listing puts two spaces there.
  // A line that ends right after the date has an empty description; nothing past the line end is
  // read.
  if (*cursor == ' ') ++cursor;
  if (!IsLineEnd(*cursor)) ++cursor;
  const char* stop = cursor + std::strcspn(cursor, "\n\r");
  values.desc = Cut(cursor, std::size_t(stop - cursor));
  return true;
}

}  // namespace

bool DiscTakeLine(DiscState& state, const char* line, char* record) {
  if (line[0] == '\n' || line[0] == ' ' || line[0] == '=') return false;
  if (std::strncmp(line, "Directory ", 10) == 0) {
    ParseDir(line, state.dir);
    return false;
  }
  FileValues values;
  if (!ParseFile(line, values)) return false;
  const std::string_view fields[8] = {{}, state.dir, values.name, {}, values.size, values.type, values.date,
                                      values.desc};
  FormatRecordValues(record, fields);
  return true;
}
