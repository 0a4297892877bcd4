// How the area-listing filter reads a file list of the kind bulletin boards and CD-ROMs carry
// (FILES.BBS, an area's DIR file, an all-areas list): which lines are entries and how their name,
// size, date and description are found, which lines carry a description on, which lines are
// headings, rulers and titles, and which name the area that the entries under them belong to.
//
// A list is read twice. The survey reads every line first and decides the list's layout from its
// entry lines as a whole (whether a size or date stands after the name, at the end of the line,
// in which order a date gives day and month, how far entries are indented, whether titles name
// areas): a number at the start of one description is no size in a list that has no sizes. The
// second reading takes the lines again with that layout. An entry is held until the next line
// that does not carry it on, so the record of one entry comes out of the line after it (or out
// of the end of the listing). Plain code over lines already read; the streams and the entry
// points are in bbsimp.cpp.
#pragma once

#include <cstddef>
#include <string_view>

// The most of a line that a reading takes (the filter's 200-character line buffer, its NUL
// included); the rest of a longer line is dropped.
constexpr std::size_t kBbsLineLimit = 199;
// How much of an entry's joined description is kept: far more than any real entry has.
constexpr std::size_t kBbsDescriptCapacity = 4096;

// What the survey decided about one list.
struct BbsLayout {
  int entryIndent = 0;           // entry lines start after at most this many blank columns
  bool sizeColumn = false;       // a size stands after the name
  bool dateColumn = false;       // a date stands after the name (or its size)
  bool trailingSize = false;     // a size ends the entry line, after the description
  bool trailingDate = false;     // a date (and time) ends the entry line
  bool counterColumn = false;    // a download count in brackets, "[12]", follows the columns
  bool dayFirst = false;         // 03-04-94 and 03/04/94 give the day first
  bool titlesNameAreas = false;  // a title above a ruler names the area of the entries under it
  int descriptColumn = -1;       // where most descriptions start; -1 when they vary
};

// The survey's counts of one indentation of entry lines.
struct BbsShapeCounts {
  unsigned entries, leadSize, leadDate, trailSize, trailDate, counter, gapped;
  unsigned columns[81];  // where the text after the name starts, by column (80: further)
};

// The survey's counts so far; start from {}.
struct BbsSurvey {
  BbsShapeCounts shapes[9];  // by indentation of the name: 0 to 7 columns, and 8 or more
  unsigned dayFirstDates;    // dates like 25-12-94: the first number passes 12
  unsigned monthFirstDates;  // dates like 12-25-94: the second number passes 12
  unsigned titledAreas;      // titles (followed by rulers, or framed) with entries under them
  bool inTitledArea, titledAreaCounted, titlePending;
  bool held;      // an entry was read and nothing has ended it yet
  int loneShape;  // the shape of an entry line that held only its name, until the next line; -1 none
  bool started;
};

// Takes one line of the survey (`length` bytes, its line end included when it fit).
void BbsSurveyLine(BbsSurvey& survey, const char* line, std::size_t length);
// The layout the survey's counts say.
BbsLayout BbsDecide(const BbsSurvey& survey);

// One entry as read: every value as the list writes it, not yet cut to the catalog's fields.
struct BbsEntry {
  char name[kBbsLineLimit + 1];  // whole, as written (without the quotes of a quoted name)
  std::size_t nameLength;
  char size[8];                         // the exact size in bytes, 1 to 7 digits, or empty
  char date[7];                         // YYMMDD, or empty
  char roughSize[24];                   // a size the list gives rounded ("12K", "1.2M") or too big for
                                        // the field, as written: it goes into the description
  char directory[21];                   // the entry's area, or the listing's folder
  char descript[kBbsDescriptCapacity];  // joined from its lines by single spaces
  std::size_t descriptLength;
};

// Carried from line to line while one listing is read. A fresh library load starts it empty.
struct BbsState {
  BbsLayout layout;
  char directory[21];  // the name of the listing's folder, cut at 20
  char area[21];       // the area named by the last heading; empty before the first
  char title[21];      // a line that names an area if a ruler follows it
  bool titlePending;
  bool held;      // entries[current] has been read and not yet delivered
  bool nameOnly;  // the held entry's line held only its name: its columns may follow
  bool weakLine;  // the held entry has no extension, size or date, and nothing carried it on
  int current;
  BbsEntry entries[2];  // the entry being read and the one last delivered
};

// The name of the folder that holds the listing at `path`: the last component of its folder, or
// of `currentFolder` when the path names none (or is relative). "." and ".." are resolved by
// name, not through the file system. Converted from the system's encoding to code page 437 and
// cut to 20 characters into `out` (21); empty for the root.
void BbsListingFolder(const char* path, const char* currentFolder, char* out);

// True when `word` can be a file name as lists write one: name characters (letters, digits,
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ and bytes above 127) and dots, at least one letter, not
// starting with a dot. `withExtension` is set when it ends in a dot and 1 to 4 more characters,
// the mark of a name that no heading word or title has.
bool BbsIsFileName(std::string_view word, bool* withExtension = nullptr);

// Takes one line of the second reading. Returns the entry that this line ends (valid until the
// next call), or null when it ends none.
const BbsEntry* BbsStep(BbsState& state, const char* line, std::size_t length);
// At the end of the listing: the entry still held, or null.
const BbsEntry* BbsEnd(BbsState& state);

// The catalog record of an entry, into `record` (FILTER_RECORD_BUFFER characters): the name cut
// to its 12 characters (a long name keeps its extension and its whole self starts the
// description), a rounded size in front of the description, the description cut at 64.
void BbsFormatEntry(const BbsEntry& entry, char* record);

// BbsStep and BbsEnd as records: true and `record` filled when this line (or the end) ends an
// entry. The values are taken by their lengths: the filter hands lines measured to their first
// NUL, so none holds one.
bool BbsTakeLine(BbsState& state, const char* line, std::size_t length, char* record);
bool BbsFinish(BbsState& state, char* record);

// Every entry of a whole list held in memory, in order, read by the same rules as the filter
// reads a listing file (both readings): its name as written, whole, and its whole description
// joined from its lines. `each` is called once for every entry.
void BbsForEachEntry(std::string_view text, void* context,
                     void (*each)(void* context, std::string_view name, std::string_view description));
