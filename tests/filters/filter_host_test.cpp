// The plug-ins as the program meets them: loaded through the filter host from the program's
// folder, reading real listing files, with their message boxes taken by the platform's scripted
// mode.
#include "import/filter_host.h"
#include "platform/io_faults.h"
#include "platform/library.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "plugin_test_support.h"
#include "record_fields.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class FilterHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bare library names are found beside the program, as with the INI file's Filters section.
    SetProgramPathForTesting((BinFolder() + "/vantro").c_str());
    EnableScriptedMode(TRUE);
    ClearRecordedMessageBoxes();
  }
  void TearDown() override {
    FreeFilter();
    EnableScriptedMode(FALSE);
  }

  // Opens the listing through the loaded filter and pulls every record from it.
  static std::vector<std::string> Import(const std::string& path, HWND owner = nullptr) {
    int32_t size = -2;
    std::vector<std::string> records;
    if (OpenIndexFile(path.c_str(), &size) != 1) {
      ADD_FAILURE() << "cannot open " << path;
      return records;
    }
    char record[FILTER_RECORD_BUFFER];
    while (ReadNextRecord(owner, record) == 1) records.emplace_back(record);
    EXPECT_EQ(CloseIndexFile(), 1);
    return records;
  }
};

struct Plugin {
  const char* library;
  const char* name;
  const char* pattern;
  const char* sample;
  std::size_t sampleEntries;
  bool exportsAboutProc;  // only MERAIMP exports its Info dialog procedure
};

const Plugin kPlugins[] = {
    {"meraimp.so", "MERA Index File", "MERA INDEX (INDEX)|index*|", "INDEX", 330, true},
    {"discimp.so", "CD ROM Index File", "CD ROM INDEX (*.txt)|*.txt|", "INDEX.TXT", 320, false},
    {"halvimp.so", "Halvex Index File", "Halvex Index (*.idx)|*.idx|", "HALVEX.IDX", 340, false},
    {"bbsimp.so", "FILES.BBS area listing (FILES.BBS)", "FILES.BBS area listing (FILES.BBS)|files.bbs|",
     "FILES.BBS", 312, false},
    {"imgimp.so", "Disc image or archive",
     "Disc image or archive|*.iso;*.zip;*.lzh;*.lha;*.tar;*.tgz;*.7z;*.cab;*.rar;*.gz;*.bz2;*.xz;*.cpio|",
     "SHAREWARE.ZIP", 27, false},
};

void PrintTo(const Plugin& p, std::ostream* os) {
  *os << p.library;
}

class EachPlugin : public FilterHost, public ::testing::WithParamInterface<Plugin> {};

TEST_P(EachPlugin, LoadsByBareNameAndDescribesItself) {
  const Plugin& p = GetParam();
  ASSERT_EQ(LoadFilter(p.library), 1);
  EXPECT_TRUE(FilterLoaded());
  char name[FILTER_NAME_BUFFER];
  char pattern[FILTER_PATTERN_BUFFER];
  int32_t version = 0;
  EXPECT_EQ(GetFilterInfo(name, &version, pattern), 1);
  EXPECT_STREQ(name, p.name);
  EXPECT_STREQ(pattern, p.pattern);
  EXPECT_EQ(version, 65536);
  FreeFilter();
  EXPECT_FALSE(FilterLoaded());
  // Really gone, so that the next load starts the library's variables afresh: a symbol the
  // loader marks unique, for one, would pin it in memory.
  std::string path = BinFolder() + "/" + p.library;
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded after FreeFilter";
}

TEST_P(EachPlugin, ExportsTheInfoProcedureOnlyWhereItShould) {
  const Plugin& p = GetParam();
  HINSTANCE library = LoadLibrary(p.library);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(GetProcAddress(library, "ABOUTPROC") != nullptr, p.exportsAboutProc);
  FreeLibrary(library);
}

TEST_P(EachPlugin, EmptyAndMissingListings) {
  ASSERT_EQ(LoadFilter(GetParam().library), 1);
  int32_t size = -2;
  EXPECT_EQ(OpenIndexFile(WriteListing("empty", "").c_str(), &size), 1);
  EXPECT_EQ(size, 0);
  char record[FILTER_RECORD_BUFFER];
  EXPECT_EQ(ReadNextRecord(nullptr, record), 0);
  EXPECT_EQ(CloseIndexFile(), 1);

  EXPECT_EQ(OpenIndexFile((WriteListing("empty", "") + ".missing").c_str(), &size), 0);
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_P(EachPlugin, ImportsItsSampleListingWhole) {
  const Plugin& p = GetParam();
  ASSERT_EQ(LoadFilter(p.library), 1);
  std::string path = SourceFolder() + "/samples/listings/" + p.sample;
  std::vector<std::string> records = Import(path);
  EXPECT_EQ(records.size(), p.sampleEntries);
  for (const std::string& r : records) ASSERT_EQ(r.size(), std::size_t(FILTER_RECORD_LENGTH)) << r;
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

// A listing whose first read fails (this process's own memory file answers a read at offset 0
// with EIO, as a bad sector does) is not an empty listing: the filter says it could not read it,
// with the cause in errno, and says so again when asked once more.
TEST_P(EachPlugin, AListingThatCannotBeReadIsNoEmptyListing) {
  const Plugin& p = GetParam();
  ASSERT_EQ(LoadFilter(p.library), 1);
  int32_t size = -2;
  if (OpenIndexFile("/proc/self/mem", &size) != 1) GTEST_SKIP() << "no /proc/self/mem here";
  char record[FILTER_RECORD_BUFFER];
  for (int call = 0; call < 2; ++call) {
    errno = 0;
    EXPECT_EQ(ReadNextRecord(nullptr, record), FILTER_READ_ERROR);
    EXPECT_EQ(errno, EIO);
  }
  CloseIndexFile();
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Plugins, EachPlugin, ::testing::ValuesIn(kPlugins));

// The tail of a line longer than the line buffer is read and dropped: the line gives its one
// record, and the next line is read as the next entry.
struct LongLine {
  const char* library;
  std::string listing;
  std::vector<std::string> names;  // the Name field of each record delivered
};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// An over-long line: `head`, then filler with a NUL at `nulAt`, up to `tailAt`, where `tail` stands.
std::string WithNul(const std::string& head, size_t nulAt, size_t tailAt, const std::string& tail) {
  std::string line = head;
  line.resize(tailAt, 'y');
  line[nulAt] = '\0';
  return line + tail;
}

void PrintTo(const LongLine& c, std::ostream* os) {
  *os << c.library;
}

class OverlongLines : public FilterHost, public ::testing::WithParamInterface<LongLine> {};

TEST_P(OverlongLines, GiveOneRecordAndNoBogusOne) {
  const LongLine& c = GetParam();
  ASSERT_EQ(LoadFilter(c.library), 1);
  std::vector<std::string> records = Import(WriteListing("listing", c.listing));
  std::vector<std::string> names;
  for (const std::string& r : records) names.push_back(r.substr(25, 12));
  EXPECT_EQ(names, c.names);
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, OverlongLines,
    ::testing::Values(
        LongLine{"meraimp.so",
                 "Title line that is longer than the line buffer of the filter, by quite a few characters\n"
                 "long.zip 930101 " +
                     std::string(120, 'x') + "\nnext.zip 930102 ok\n",
                 {"long.zip    ", "next.zip    "}},
        LongLine{"discimp.so",
                 "LONG.ZIP B 1 930101  " + Repeat("many words in the description ", 5) +
                     "\nNEXT.ZIP B 2 930102  ok\n" + "EXACT.ZIP B 3 930103  " + std::string(78 - 22, 'y') +
                     "\nLAST.ZIP B 4 930104  ok\n",
                 {"LONG.ZIP    ", "NEXT.ZIP    ", "EXACT.ZIP   ", "LAST.ZIP    "}},
        LongLine{"halvimp.so",
                 "\"1\",\"d\",\"LONG.ZIP\",1,2,B,930101,\"" + std::string(250, 'x') + "\"\n" +
                     "\"1\",\"d\",\"NEXT.ZIP\",1,2,B,930102,\"ok\"\n",
                 {"LONG.ZIP    ", "NEXT.ZIP    "}},
        // The dropped tail would be an entry of its own, and the line after the long one still
        // carries its description on.
        LongLine{"bbsimp.so",
                 "LONG.ZIP " + std::string(190, 'x') + "FAKE.ZIP 1 x\n  | more\nNEXT.ZIP ok\n",
                 {"LONG.ZIP    ", "NEXT.ZIP    "}},
        // A NUL inside an over-long line, within the line buffer or in the tail that is dropped,
        // neither ends the line there nor makes what follows a line of its own: a fake entry
        // stands where a reader that measured the line by its NUL would start the next line.
        LongLine{"meraimp.so",
                 "Title\n" + WithNul("long.zip 930101 ab", 18, 79, "fake.zip 930109 x\n") +
                     WithNul("nul.zip 930102 ", 99, 79 + 255, "fake.zip 930109 x\n") + "next.zip 930104 ok\n",
                 {"long.zip    ", "nul.zip     ", "next.zip    "}},
        LongLine{"discimp.so",
                 WithNul("LONG.ZIP B 1 930101  ab", 23, 79, "FAKE.ZIP B 9 930109  x\n") +
                     WithNul("NUL.ZIP B 2 930102  ", 99, 79 + 255, "FAKE.ZIP B 9 930109  x\n") +
                     "NEXT.ZIP B 4 930104  ok\n",
                 {"LONG.ZIP    ", "NUL.ZIP     ", "NEXT.ZIP    "}},
        LongLine{"halvimp.so",
                 WithNul("\"1\",\"d\",\"LONG.ZIP\",1,2,B,930101,\"ab", 34, 199,
                         "\"1\",\"d\",\"FAKE.ZIP\",1,2,B,930109,\"x\"\n") +
                     WithNul("\"1\",\"d\",\"NUL.ZIP\",1,2,B,930102,\"", 219, 199 + 255,
                             "\"1\",\"d\",\"FAKE.ZIP\",1,2,B,930109,\"x\"\n") +
                     "\"1\",\"d\",\"NEXT.ZIP\",1,2,B,930104,\"ok\"\n",
                 {"LONG.ZIP    ", "NUL.ZIP     ", "NEXT.ZIP    "}},
        LongLine{"bbsimp.so",
                 WithNul("LONG.ZIP ab", 11, 199, "FAKE.ZIP 1 x\n") +
                     WithNul("NUL.ZIP ", 219, 199 + 255, "FAKE.ZIP 1 x\n") + "NEXT.ZIP ok\n",
                 {"LONG.ZIP    ", "NUL.ZIP     ", "NEXT.ZIP    "}}));

TEST_F(FilterHost, AListingLongerThanTheHostBufferArrivesCutTo199) {
  // A directory of 70 characters and a line of 79: the record would be longer than the buffer.
  ASSERT_EQ(LoadFilter("discimp.so"), 1);
  std::string listing = "Directory " + std::string(68, 'D') + "\n" + std::string(40, 'N') + " " +
                        std::string(16, 'T') + " 1 930101  " + std::string(10, 'x') + "\n";
  std::vector<std::string> records = Import(WriteListing("INDEX.TXT", listing));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].size(), std::size_t(FILTER_RECORD_BUFFER - 1));
}

TEST_F(FilterHost, HalvexFaultyLineEndsTheImportWithItsMessage) {
  ASSERT_EQ(LoadFilter("halvimp.so"), 1);
  HWND owner = CreateWindow(kStaticClass, "import", 0, 0, 0, 10, 10, nullptr, -1, nullptr, 0);
  std::string good = "\"1\",\"d\",\"A.ZIP\",1,2,B,930101,\"x\"\n";
  std::vector<std::string> records = Import(WriteListing("a.idx", good + good + "\n" + good), owner);
  EXPECT_EQ(records.size(), 2u);
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  const MessageBoxRecord& box = RecordedMessageBoxes()[0];
  EXPECT_EQ(box.text, "Severe ERROR in index file");
  EXPECT_EQ(box.caption, "Halvex .IDX Import");
  EXPECT_EQ(box.flags, MB_OK | MB_ICONSTOP);
  EXPECT_EQ(box.owner, owner);
  if (owner != nullptr) DestroyWindow(owner);
}

// GetImportStatus is the byte offset of the next character the stream delivers, carriage returns
// included, after the first line that MERAIMP skips on opening.
struct Progress {
  const char* library;
  std::string listing;
  std::vector<int32_t> positions;  // after opening, then after each record
};

void PrintTo(const Progress& c, std::ostream* os) {
  *os << c.library;
}

class ImportStatus : public FilterHost, public ::testing::WithParamInterface<Progress> {};

TEST_P(ImportStatus, FollowsTheFilePosition) {
  const Progress& c = GetParam();
  ASSERT_EQ(LoadFilter(c.library), 1);
  int32_t size = 0;
  ASSERT_EQ(OpenIndexFile(WriteListing("listing", c.listing).c_str(), &size), 1);
  EXPECT_EQ(size, int32_t(c.listing.size()));
  std::vector<int32_t> positions = {GetImportStatus()};
  char record[FILTER_RECORD_BUFFER];
  while (ReadNextRecord(nullptr, record) == 1) positions.push_back(GetImportStatus());
  CloseIndexFile();
  EXPECT_EQ(positions, c.positions);
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, ImportStatus,
    ::testing::Values(Progress{"meraimp.so",
                               "Title\r\n*** win3/util ***\r\na.zip 930101 x\r\n\r\nb.zip 930102 y\r\n",
                               {7, 7 + 19 + 16, 7 + 19 + 16 + 2 + 16}},
                      Progress{"discimp.so",
                               "Directory PUB/A/\r\nA.ZIP B 1 930101  x\r\n\r\nB.ZIP B 2 930102  y\r\n",
                               {0, 18 + 21, 18 + 21 + 2 + 21}},
                      Progress{"halvimp.so",
                               "1,d,A.ZIP,1,2,B,930101,\"x\"\r\n1,d,B.ZIP,1,2,B,930102,\"y\"\r\n",
                               {0, 28, 56}},
                      // An entry leaves once the line after it has been read.
                      Progress{"bbsimp.so",
                               "A.ZIP 1 x\r\n  | more\r\nB.ZIP 2 y\r\n\r\n; end\r\n",
                               {0, 11 + 10 + 11, 11 + 10 + 11 + 2}}));

// The area listing's directory is the folder it lies in, named by the path or by the current
// folder when the path is a bare name.
TEST_F(FilterHost, AreaListingTakesItsDirectoryFromItsFolder) {
  std::filesystem::path folder = std::filesystem::path(WriteListing("x", "")).parent_path() / "UTILS";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "files.bbs", std::ios::binary)
      << "; area 3\r\nA.ZIP 1200 03-15-94  First line\r\n   | and more\r\nB.EXE 02/01/95 Second\r\n";
  const std::vector<std::string> expected = {
      Record({"", "UTILS", "A.ZIP", "", "1200", "", "940315", "First line and more"}),
      Record({"", "UTILS", "B.EXE", "", "", "", "950201", "Second"})};
  ASSERT_EQ(LoadFilter("bbsimp.so"), 1);
  EXPECT_EQ(Import((folder / "files.bbs").string()), expected);

  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  std::vector<std::string> bare = Import("files.bbs");
  std::filesystem::current_path(before);
  EXPECT_EQ(bare, expected);
}

// The first entries of the sample, which show each of its layouts: all columns, a continuation
// cut at the field's end, a + marker, a date without a size and two continuations, a size
// without a date, neither. Its sections, titles between rulers, name their entries' areas.
TEST_F(FilterHost, AreaSampleGivesTheRecordsItsLinesSay) {
  ASSERT_EQ(LoadFilter("bbsimp.so"), 1);
  std::vector<std::string> records = Import(SourceFolder() + "/samples/listings/FILES.BBS");
  const std::vector<Fields> expected = {
      {"", "Disk and file tools", "STAMPPLU.ZIP", "", "10920", "", "930816", "Fast viewer, 16 colours"},
      {"", "Disk and file tools", "GRABPLUS.TXT", "", "280225", "", "910720",
       "Multiple document clock, needs VBRUN300 Works with a mouse or th"},
      {"", "Disk and file tools", "ZIPER.ZIP", "", "12896", "", "941221",
       "Freeware diary and samples Uploaded by the author."},
      {"", "Disk and file tools", "ICONIT87.EXE", "", "", "", "920614",
       "Drag and drop utility, demo Works with a mouse or the keyboard. "},
      {"", "Disk and file tools", "grabmate.zip", "", "439990", "", "",
       "Tiny printer driver, registered version"},
      {"", "Disk and file tools", "CATIT.ZIP", "", "", "", "", "Low memory card game"},
  };
  ASSERT_GE(records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(records[i], Record(expected[i])) << expected[i];
}

// The area-listing filter reads its listing twice, the survey first: an open or a read that
// fails in either reading fails the import with the cause (the survey's from the first record
// asked for), never an end with fewer records; a read that moves fewer bytes changes nothing.
TEST_F(FilterHost, AreaListingFaultInEitherReadingFailsTheImport) {
  const std::string path = SourceFolder() + "/samples/listings/FILES.BBS";
  ASSERT_EQ(LoadFilter("bbsimp.so"), 1);
  const std::vector<std::string> clean = Import(path);
  for (const char* fault : {"open:%d:EIO", "read:%d:EIO", "read:%d:short"}) {
    for (int call = 1;; ++call) {
      char text[32];
      std::snprintf(text, sizeof text, fault, call);
      SCOPED_TRACE(text);
      ASSERT_TRUE(ArmIoFault(text));
      int32_t size = 0;
      std::vector<std::string> records;
      FilterResult last = FILTER_READ_ERROR;
      int cause = 0;
      if (OpenIndexFile(path.c_str(), &size) == 1) {
        char record[FILTER_RECORD_BUFFER];
        errno = 0;
        while ((last = ReadNextRecord(nullptr, record)) == 1) records.emplace_back(record);
        cause = errno;
        CloseIndexFile();
      }
      const bool fired = IoFaultFired();
      DisarmIoFault();
      if (!fired) {
        EXPECT_EQ(records, clean);
        break;
      }
      if (std::strstr(text, "short") != nullptr) {
        EXPECT_EQ(last, 0);
        EXPECT_EQ(records, clean);
      } else {
        EXPECT_EQ(last, FILTER_READ_ERROR);
        if (call > 1) {
          EXPECT_EQ(cause, EIO);  // the first open is the host's: nothing to read
        }
      }
    }
  }
}

// Lists in the styles of several board programs and CD-ROMs (samples/listings/bbs), each beside
// the records it must give: one per file, with its area, size, date and description, and none
// for a heading, ruler, title or count.
TEST_F(FilterHost, FileListsOfManyStylesGiveTheirRecords) {
  const std::filesystem::path folder = SourceFolder() + "/samples/listings/bbs";
  int lists = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const std::string name = file.path().filename().string();
    if (file.path().extension() == ".records" || file.path().extension() == ".py") continue;
    SCOPED_TRACE(name);
    ++lists;
    std::ifstream in(file.path().string() + ".records", std::ios::binary);
    ASSERT_TRUE(in) << "no records beside " << name;
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) {
      Fields f;
      std::string* fields[] = {&f.directory, &f.name, &f.size, &f.date, &f.descript};
      std::size_t at = 0;
      for (std::string* field : fields) {
        const std::size_t tab = line.find('\t', at);
        *field = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
        at = tab == std::string::npos ? line.size() : tab + 1;
      }
      expected.push_back(Record(f));
    }
    ASSERT_EQ(LoadFilter("bbsimp.so"), 1);
    EXPECT_EQ(Import(file.path().string()), expected);
  }
  EXPECT_GT(lists, 0) << "no lists in " << folder;
}

TEST_F(FilterHost, NegativePositionIsShownByMeraAndDiscButNotHalvex) {
  // With no listing open there is no position: the filters report -1, as for a stream in error.
  for (const char* library : {"meraimp.so", "discimp.so"}) {
    ClearRecordedMessageBoxes();
    ASSERT_EQ(LoadFilter(library), 1);
    EXPECT_EQ(GetImportStatus(), -1);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u) << library;
    EXPECT_EQ(RecordedMessageBoxes()[0].text, "-1");
    EXPECT_EQ(RecordedMessageBoxes()[0].caption, "");
    EXPECT_EQ(RecordedMessageBoxes()[0].owner, nullptr);
    FreeFilter();
  }
  ClearRecordedMessageBoxes();
  ASSERT_EQ(LoadFilter("halvimp.so"), 1);
  EXPECT_EQ(GetImportStatus(), -1);
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(FilterHost, EveryLoadStartsTheFilterAfresh) {
  // The folder named in one import must not leak into the next one.
  ASSERT_EQ(LoadFilter("meraimp.so"), 1);
  std::vector<std::string> first =
      Import(WriteListing("INDEX", "Title\n*** win3/util ***\na.zip 930101 x\n"));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].substr(5, 20), "util                ");
  FreeFilter();
  ASSERT_EQ(LoadFilter("meraimp.so"), 1);
  std::vector<std::string> second = Import(WriteListing("INDEX2", "Title\nb.zip 930102 y\n"));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].substr(5, 20), std::string(20, ' '));
}

TEST_F(FilterHost, LibraryLackingAnEntryPointIsRefusedAndUnloaded) {
  std::string path = FIVE_EXPORTS_LIBRARY;
  // The library itself loads; only the missing InfoFilter makes it no filter.
  HINSTANCE plain = LoadLibrary(path.c_str());
  ASSERT_NE(plain, nullptr);
  FreeLibrary(plain);

  EXPECT_EQ(LoadFilter(path.c_str()), 0);
  EXPECT_FALSE(FilterLoaded());
  EXPECT_STREQ(FilterLoadFault(), "no entry point INFOFILTER");
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the refused library stayed loaded";
  // A load that succeeds leaves no fault behind.
  ASSERT_EQ(LoadFilter("meraimp.so"), 1);
  EXPECT_STREQ(FilterLoadFault(), "");
}

TEST_F(FilterHost, MissingLibraryIsNotLoaded) {
  EXPECT_EQ(LoadFilter("nosuchimp.so"), 0);
  EXPECT_FALSE(FilterLoaded());
  // The loader's own words, without the name it was given.
  EXPECT_STREQ(FilterLoadFault(), "cannot open shared object file: No such file or directory");
  int32_t size = 0;
  char record[FILTER_RECORD_BUFFER];
  EXPECT_EQ(OpenIndexFile("anything", &size), 0);
  EXPECT_EQ(ReadNextRecord(nullptr, record), 0);
}

}  // namespace
