// bench_data FOLDER: writes the files bench/run measures, the same bytes on every run:
//   cat1m.dbf, cat10m.dbf, cat30m.dbf   catalogs of 1, 10 and 30 million records
//   cat1m.csv, cat10m.csv      the same rows as comma-separated values, for sqlite3
//   cat10m.paths, cat30m.paths "/directory/name description" lines, for plocate-build
//   mera.idx, disc.txt, halvex.idx, bbs/utils/FILES.BBS   listings of 1,000,000 entries in the
//                              four layouts
//   mera.csv, disc.csv, halvex.csv, bbs.csv   the rows each listing gives, for sqlite3 .import
//   counts.txt                 "key value" lines: the hits each benchmark search must find
// Descriptions are drawn from a word list with now and then a byte above 127; the rare word
// "quaternion" stands in about one record in 50,000 (a quarter of them capitalised), the word
// "upgrade" in one in 50, and the common word "for" (in "for", "format", "fortune", ...) in
// about a seventh. As in real listings, names hold the pairs of letters a search looks for
// first ("QU" in QUICK, SQUASH, ...): candidates that the search must rule out.
#include "bench/bench_random.h"
#include "catalog/catalog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <string>

namespace {

using Random = BenchRandom;

// MakeEntry picks the area with folder % 8 and the topic with (folder / 8) % 20, so the lengths of
// these two lists are written there as plain numbers and must change together with them.
const char* const kAreas[] = {"msdos", "win3", "os2", "pub", "games", "graphics", "sound", "text"};
const char* const kTopics[] = {"util",    "archiver", "desktop", "fonts",   "editor",  "comm",   "printer",
                               "virus",   "disk",     "program", "math",    "educat",  "network", "database",
                               "spreadsh", "business", "ham",     "icons",   "screen",  "patches"};
// The longest stem has six letters. With up to two digits, a dot and a three-letter extension, a
// name comes to at most 12 characters, the width CatalogRecord gives it; a longer stem could be
// cut there.
const char* const kStems[] = {"arc",  "back", "calc", "card", "clip", "clock", "color", "copy", "desk", "disk",
                              "draw", "edit", "file", "find", "font", "grab",  "grid",  "hex",  "icon", "jot",
                              "key",  "list", "mail", "map",  "memo", "menu",  "note",  "pack", "page", "paint",
                              "pic",  "plan", "play", "plot", "run",  "save",  "scan",  "snap", "sort", "sound",
                              "tab",  "task", "term", "tile", "time", "tool",  "view",  "wave", "word", "zoom",
                              "quick", "quake", "squash", "quiz", "aqua", "equal", "quad", "quest"};
// Repeats act as weights: ZIP fills four of the eight places, so about half the names end in it.
const char* const kExts[] = {"ZIP", "ZIP", "ZIP", "ZIP", "EXE", "ARJ", "LZH", "TXT"};
const char* const kWords[] = {
    "utility",  "viewer",   "editor",  "manager",   "launcher", "clock",    "calculator", "organizer",
    "screen",   "saver",    "icon",    "set",       "game",     "puzzle",   "sound",      "player",
    "file",     "finder",   "disk",    "text",      "hex",      "printer",  "driver",     "address",
    "book",     "diary",    "spelling", "checker",  "image",    "macro",    "recorder",   "task",
    "switcher", "menu",     "shell",   "backup",    "tool",     "archive",  "small",      "handy",
    "simple",   "fast",     "tiny",    "shareware", "freeware", "complete", "with",       "source",
    "VGA",      "Windows",  "update",  "demo",      "German",   "texts",    "online",     "help",
    "bug",      "fixes",    "colours", "and",       "samples",  "patch",    "only",       "the",
    "of",       "a",        "new",     "version",   "BMP",      "GIF",      "PCX",        "convert"};
// Words that hold "for" in any case; drawn now and then so that the common search has many hits.
const char* const kForWords[] = {"for", "format", "fortune", "FOR", "Forms", "Fortran", "information"};
// Bytes above 127 of code page 437 that descriptions of the era hold: accented letters, box lines.
const char* const kHigh[] = {"caf\x82", "M\x81nchen", "\x84rger", "se\xa4or", "\xc4\xc4\xc4", "\x9b"};

// Plain substring search that ignores case. The test i + n <= text.size() keeps a word longer than
// the text from matching without an unsigned subtraction that would wrap. Bytes go through
// unsigned char because toupper is undefined for negative values, which the bytes above 127 would
// be where char is signed. An empty word matches any text.
bool ContainsFolded(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  for (size_t i = 0; i + n <= text.size(); ++i) {
    size_t k = 0;
    while (k < n && std::toupper(static_cast<unsigned char>(text[i + k])) ==
                        std::toupper(static_cast<unsigned char>(word[k])))
      ++k;
    if (k == n) return true;
  }
  return false;
}

struct Entry {
  std::string directory, name, version, size, type, date, description;
};

// Builds a description of 3 to 9 words, cut to 64 bytes. The number and order of the draws are
// part of the data: one draw more or less here shifts every record that follows.
std::string Description(Random& random, bool rare) {
  std::string text;
  const int words = 3 + int(random.Below(7));
  // A position of -1 matches no word index, so the loop never places that word. The draw for the
  // position is made just for rare records.
  const int rareAt = rare ? int(random.Below(unsigned(words))) : -1;
  const int upgradeAt = random.Below(50) == 0 ? int(random.Below(unsigned(words))) : -1;
  for (int i = 0; i < words; ++i) {
    std::string word;
    // When both words fall on the same position the rare one takes it, and "upgrade" is put at the
    // front after the loop.
    if (i == upgradeAt && i != rareAt)
      word = "upgrade";
    else if (i == rareAt)
      word = random.Below(4) == 0 ? "Quaternion" : "quaternion";
    else if (random.Below(40) == 0)
      word = kForWords[random.Below(7)];
    else if (random.Below(60) == 0)
      word = kHigh[random.Below(6)];
    else
      word = kWords[random.Below(sizeof kWords / sizeof *kWords)];
    if (!text.empty()) text += random.Below(8) == 0 ? ", " : " ";
    text += word;
  }
  // 64 is the width of the description field in the catalog. Cutting here rather than in Padded
  // lets the catalog, the CSV, the paths and the counts all see the same text.
  if (text.size() > 64) text.resize(64);
  // A rare word cut at the end is planted again at the front, so every planted record holds it.
  if (rare && !ContainsFolded(text, "quaternion")) text = ("quaternion " + text).substr(0, 64);
  if (upgradeAt >= 0 && !ContainsFolded(text, "upgrade")) text = ("upgrade " + text).substr(0, 64);
  // Capitalises an ASCII letter and leaves high bytes alone. A leading "quaternion" becomes
  // "Quaternion" and no longer matches a case-sensitive search, so hits have to be counted from
  // the finished text.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 32);
  return text;
}

// Draws one complete entry. The result depends on the generator's state, the index and the folder
// number alone, so equal seeds and equal calls give equal entries.
Entry MakeEntry(Random& random, long index, int folder) {
  Entry e;
  // Gives 160 different directories before they repeat. Folder 9, for example, takes area 1 and
  // topic 1, "win3/archiver"; folder 160 is "msdos/util" again, like folder 0.
  e.directory = std::string(kAreas[folder % 8]) + "/" + kTopics[(folder / 8) % 20];
  std::string stem = kStems[random.Below(sizeof kStems / sizeof *kStems)];
  if (random.Below(3) == 0) stem += std::to_string(random.Below(100));
  e.name = stem + "." + kExts[random.Below(8)];
  for (char& c : e.name) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (random.Below(4) == 0) e.version = std::to_string(1 + random.Below(4)) + "." + std::to_string(random.Below(10));
  // Sizes run from 900 to 1,800,899, at most seven digits, which fits the seven-byte size field.
  e.size = std::to_string(900 + random.Below(1800000));
  e.type = e.name.size() > 3 && e.name.compare(e.name.size() - 3, 3, "TXT") == 0 ? "A" : "B";
  char date[8];
  // Six digits in the order year, month, day, with years 88 to 99. Days stop at 28 so that the
  // date exists in every month.
  std::snprintf(date, sizeof date, "%02u%02u%02u", 88 + random.Below(12), 1 + random.Below(12),
                1 + random.Below(28));
  e.date = date;
  // One record in each block of 50,000 is planted for certain, the first at index 31337, and
  // others join by chance. At a certain index the second test is skipped, and its draw with it.
  e.description = Description(random, index % 50000 == 31337 % 50000 || random.Below(100000) == 7);
  return e;
}

// Cuts or fills with blanks on the right to exactly the given width, which keeps every catalog
// record the same length.
std::string Padded(const std::string& value, size_t width) {
  std::string out = value.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// The leading blank is the dBASE mark for a record that is not deleted, followed by eight fields,
// the first left blank. That makes 1 + 4 + 20 + 12 + 3 + 7 + 1 + 6 + 64 = 118 bytes; widths and
// order must agree with kCatalogSchema and kCatalogRecordLength.
std::string CatalogRecord(const Entry& e) {
  return " " + Padded("", 4) + Padded(e.directory, 20) + Padded(e.name, 12) + Padded(e.version, 3) +
         Padded(e.size, 7) + Padded(e.type, 1) + Padded(e.date, 6) + Padded(e.description, 64);
}

// Quotes a cell just when it holds a comma, a quote or a line break, and doubles the quotes
// inside. The ", " that Description puts between some words is what makes this necessary.
std::string CsvCell(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The row opens with a comma because its first column is empty, like the blank first field of the
// catalog record.
std::string CsvRow(const Entry& e) {
  return "," + CsvCell(e.directory) + "," + CsvCell(e.name) + "," + CsvCell(e.version) + "," +
         CsvCell(e.size) + "," + CsvCell(e.type) + "," + CsvCell(e.date) + "," + CsvCell(e.description) + "\n";
}

struct Counts {
  long records = 0, rareAnyCase = 0, rareAnyCaseInRange = 0, rareCaseInRange = 0, common = 0, upgrade = 0;
  // Counts records, not occurrences: a description with both "format" and "for" adds one to
  // common.
  void Add(const Entry& e) {
    ++records;
    // Comparing as text works because the dates are six digits with the year first. Both ends
    // belong to the range.
    const bool inRange = e.date >= "900101" && e.date <= "971231";
    if (ContainsFolded(e.description, "quaternion")) {
      ++rareAnyCase;
      if (inRange) ++rareAnyCaseInRange;
    }
    if (inRange && e.description.find("quaternion") != std::string::npos) ++rareCaseInRange;
    if (ContainsFolded(e.description, "for")) ++common;
    if (ContainsFolded(e.description, "upgrade")) ++upgrade;
  }
};

// Owns one open file from construction to destruction. A failure to open ends the program, so the
// other methods can rely on file_ being set. It must not be copied, since both copies would close
// the same FILE.
class Output {
 public:
  explicit Output(const std::string& path) : file_(std::fopen(path.c_str(), "wb")), path_(path) {
    if (file_ == nullptr) {
      std::perror(path.c_str());
      std::exit(1);
    }
    // setvbuf has to come before the first write to the stream. The buffer of 1 MiB keeps the many
    // short Put calls from each reaching the system.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  }
  ~Output() {
    // fclose writes out what is still buffered, so an error such as a full disk can first show
    // here.
    if (std::fclose(file_) != 0) {
      std::perror(path_.c_str());
      std::exit(1);
    }
  }
  void Put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), file_); }
  std::FILE* file() { return file_; }

 private:
  std::FILE* file_;
  std::string path_;
};

// Streams the entries one by one into up to three files, so memory use does not grow with the
// number of records, and tallies the hits on the way.
void WriteCatalog(const std::string& folder, const char* stem, long records, bool withCsv, bool withPaths,
                  std::FILE* countsFile) {
  Output dbf(folder + "/" + stem + ".dbf");
  std::unique_ptr<Output> csv, paths;
  if (withCsv) csv = std::make_unique<Output>(folder + "/" + stem + ".csv");
  if (withPaths) paths = std::make_unique<Output>(folder + "/" + stem + ".paths");
  BYTE header[32] = {0x03, 94, 3, 15};
  // The dBASE header stores the record count in four bytes, lowest first: 1,000,000 is 0x0F4240
  // and becomes 40 42 0F 00.
  for (int i = 0; i < 4; ++i) header[4 + i] = BYTE(records >> (8 * i));
  header[8] = BYTE(kCatalogHeaderLength);
  header[9] = BYTE(kCatalogHeaderLength >> 8);
  // The high byte of the record length stays zero, which holds for lengths below 256.
  header[10] = BYTE(kCatalogRecordLength);
  std::fwrite(header, 1, 32, dbf.file());
  // Eight field descriptors of 32 bytes each, closed by the 0x0D byte that ends a dBASE header: 32
  // + 256 + 1 = 289 bytes before the first record.
  std::fwrite(kCatalogSchema, 1, 32 * 8, dbf.file());
  std::fputc(0x0D, dbf.file());
  // Every catalog starts from the same seed, so the rows of a smaller one are the first rows of a
  // larger one. The state must not be zero, because shifts and XORs would then yield zero forever.
  Random random{0x9E3779B97F4A7C15ull};
  Counts counts;
  for (long i = 0; i < records; ++i) {
    // The folder changes every 300 records, so the files of a directory lie together as in a real
    // catalog.
    const Entry e = MakeEntry(random, i, int(i / 300));
    dbf.Put(CatalogRecord(e));
    if (csv) csv->Put(CsvRow(e));
    if (paths) paths->Put("/" + e.directory + "/" + e.name + " " + e.description + "\n");
    counts.Add(e);
  }
  std::fprintf(countsFile,
               "%s.records %ld\n%s.rare %ld\n%s.rare_in_range %ld\n%s.rare_case_in_range %ld\n%s.common %ld\n"
               "%s.upgrade %ld\n",
               stem, counts.records, stem, counts.rareAnyCase, stem, counts.rareAnyCaseInRange, stem,
               counts.rareCaseInRange, stem, counts.common, stem, counts.upgrade);
}

// The listing lines of each layout, kept inside the filters' line buffers.
void WriteListings(const std::string& folder, long entries, std::FILE* countsFile) {
  // The position in this table is the kind tested in the loop below, so the order of the rows must
  // match its branches.
  struct Layout {
    const char* file;
    const char* csv;
  } layouts[] = {{"mera.idx", "mera.csv"},
                 {"disc.txt", "disc.csv"},
                 {"halvex.idx", "halvex.csv"},
                 {"bbs/utils/FILES.BBS", "bbs.csv"}};
  // A FILES.BBS names its records' folder by the folder it lies in.
  mkdir((folder + "/bbs").c_str(), 0777);
  // The parent has to exist first. Results are ignored, as folders left by an earlier run are no
  // error; if one is really absent, opening the listing stops the program.
  mkdir((folder + "/bbs/utils").c_str(), 0777);
  for (int kind = 0; kind < 4; ++kind) {
    Output listing(folder + "/" + layouts[kind].file);
    Output csv(folder + "/" + layouts[kind].csv);
    Random random{0xD1B54A32D192ED03ull + unsigned(kind)};
    // Counts physical lines, headings and blank ones included, so each heading below must add
    // exactly the number of line ends it writes.
    long lines = 0;
    if (kind == 0) {
      listing.Put("MERA archive - index of /pub/win3 - generated for the benchmark\r\n\r\n");
      lines += 2;
    }
    for (long i = 0; i < entries; ++i) {
      const int group = int(i / 400);
      Entry e = MakeEntry(random, i, group);
      // A line that did not fit would be cut by snprintf and lose its line end, joining it to the
      // next; the limits on the descriptions keep lines well below 256.
      char line[256];
      if (kind == 0) {
        if (i % 400 == 0) {
          // The area is dropped from the marker, so groups 0 to 7, which differ just in area, all
          // appear under "util".
          std::snprintf(line, sizeof line, "%s\r\n*** /pub/win3/%s ***\r\n%s\r\n\r\n", std::string(60, '*').c_str(),
                        e.directory.substr(e.directory.find('/') + 1).c_str(), std::string(60, '*').c_str());
          listing.Put(line);
          lines += 4;
        }
        // MERA takes the folder from the marker: what follows "win3/".
        e.directory = e.directory.substr(e.directory.find('/') + 1);
        // Changes are made to the entry itself, not just to the printed line, because the CSV row
        // is taken from it afterwards.
        for (char& c : e.name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (e.description.size() > 56) e.description.resize(56);
        // Cutting can leave the blank or comma between two words at the end, so it is removed from
        // listing and CSV alike.
        while (!e.description.empty() && (e.description.back() == ' ' || e.description.back() == ','))
          e.description.pop_back();
        // This layout shows no version, size or type, so the CSV row must leave them empty too.
        e.version.clear();
        e.size.clear();
        e.type.clear();
        std::snprintf(line, sizeof line, "%-12s  %s  %s\r\n", e.name.c_str(), e.date.c_str(), e.description.c_str());
      } else if (kind == 1) {
        if (i % 400 == 0) {
          std::string dir = e.directory;
          for (char& c : dir) c = char(std::toupper(static_cast<unsigned char>(c)));
          // The rule of equals signs is as long as the heading: "Directory " and the slash make
          // 11, so "MSDOS/UTIL" with its 10 letters gets 21.
          std::snprintf(line, sizeof line, "\r\nDirectory %s/\r\n%s\r\n\r\n", dir.c_str(),
                        std::string(11 + dir.size(), '=').c_str());
          listing.Put(line);
          lines += 4;
        }
        for (char& c : e.directory) c = char(std::toupper(static_cast<unsigned char>(c)));
        e.directory += "/";
        if (e.description.size() > 44) e.description.resize(44);
        while (!e.description.empty() && (e.description.back() == ' ' || e.description.back() == ','))
          e.description.pop_back();
        e.version.clear();
        std::snprintf(line, sizeof line, "%-12s %s %7s %s  %s\r\n", e.name.c_str(), e.type.c_str(), e.size.c_str(),
                      e.date.c_str(), e.description.c_str());
      } else if (kind == 3) {
        if (i % 400 == 0) {
          std::snprintf(line, sizeof line, "\r\n[ %s ]\r\n%s\r\n", e.directory.c_str(), std::string(60, '-').c_str());
          listing.Put(line);
          lines += 3;
        }
        // Name, size, date as MM-DD-YY and the description; the folder is the listing's.
        e.directory = "utils";
        if (e.description.size() > 45) e.description.resize(45);
        while (!e.description.empty() && (e.description.back() == ' ' || e.description.back() == ','))
          e.description.pop_back();
        e.version.clear();
        e.type.clear();
        // Turns "940307" into "03-07-94" for the listing, while the CSV row keeps the year first.
        const std::string mmddyy = e.date.substr(2, 2) + "-" + e.date.substr(4, 2) + "-" + e.date.substr(0, 2);
        std::snprintf(line, sizeof line, "%-12s %8s %s  %s\r\n", e.name.c_str(), e.size.c_str(), mmddyy.c_str(),
                      e.description.c_str());
      } else {
        // Fills in the version before the CSV row is written, so both files show 1.0.
        if (e.version.empty()) e.version = "1.0";
        // The description stands in double quotes and holds none itself.
        std::replace(e.description.begin(), e.description.end(), '"', '\'');
        // The leading number rises by one every 100,000 entries, from 1 to 10 for a million.
        // Version, size, type and date hold no commas and can stand without quotes.
        std::snprintf(line, sizeof line, "\"%d\",\"%s\",\"%s\",%s,%s,%s,%s,\"%s\"\r\n", 1 + int(i / 100000),
                      e.directory.c_str(), e.name.c_str(), e.version.c_str(), e.size.c_str(), e.type.c_str(),
                      e.date.c_str(), e.description.c_str());
      }
      listing.Put(line);
      // Has to follow the branches above, which shape the entry into what the listing shows.
      csv.Put(CsvRow(e));
      ++lines;
    }
    std::fprintf(countsFile, "%s.entries %ld\n%s.lines %ld\n", layouts[kind].file, entries, layouts[kind].file,
                 lines);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_data FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // Opened before the long work starts. The folder must already exist, since nothing here creates
  // it.
  std::FILE* counts = std::fopen((folder + "/counts.txt").c_str(), "w");
  if (counts == nullptr) {
    std::perror("counts.txt");
    return 1;
  }
  // Bump when the data changes, so that bench/run writes it again.
  std::fprintf(counts, "data.version 2\n");
  WriteCatalog(folder, "cat1m", 1000000, true, false, counts);
  WriteCatalog(folder, "cat10m", 10000000, true, true, counts);
  WriteCatalog(folder, "cat30m", 30000000, false, true, counts);
  WriteListings(folder, 1000000, counts);
  // Closing flushes the counts, so a failed write at this point still gives a non-zero exit
  // status.
  return std::fclose(counts) == 0 ? 0 : 1;
}
