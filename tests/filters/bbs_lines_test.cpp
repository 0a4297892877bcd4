// The FILES.BBS line rules: which lines are entries, the size and date columns that may be
// missing, continuation lines, when an entry's record comes out, and the folder that names the
// directory.
#include "filters/bbs/bbs_lines.h"
#include "filters/common/filter_contract.h"
#include "record_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Every line of `lines`, then the end of the listing: the records and the number of lines read
// when each came out (the size of `lines` for the one that the end delivers).
std::vector<std::pair<std::size_t, std::string>> FeedTimed(const std::vector<std::string>& lines) {
  BbsState state = {};
  std::strcpy(state.directory, "AREA7");
  std::vector<std::pair<std::size_t, std::string>> out;
  char record[FILTER_RECORD_BUFFER];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (BbsTakeLine(state, lines[i].data(), lines[i].size(), record)) out.emplace_back(i, record);
  }
  if (BbsFinish(state, record)) out.emplace_back(lines.size(), record);
  EXPECT_FALSE(BbsFinish(state, record)) << "the last entry came out twice";
  return out;
}

std::vector<std::string> Feed(const std::vector<std::string>& lines) {
  std::vector<std::string> records;
  for (auto& [when, record] : FeedTimed(lines)) records.push_back(record);
  return records;
}

Fields Entry(std::string name, std::string size, std::string date, std::string desc) {
  return Fields{"", "AREA7", std::move(name), "", std::move(size), "", std::move(date), std::move(desc)};
}

struct Case {
  const char* what;
  std::vector<std::string> lines;
  std::vector<Fields> records;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

class BbsLines : public ::testing::TestWithParam<Case> {};

TEST_P(BbsLines, GiveTheseRecords) {
  const Case& c = GetParam();
  std::vector<std::string> expected;
  for (const Fields& f : c.records) expected.push_back(Record(f));
  EXPECT_EQ(Feed(c.lines), expected) << c.what;
}

const std::string k64(64, 'd');

INSTANTIATE_TEST_SUITE_P(
    Columns, BbsLines,
    ::testing::Values(
        Case{"name, size, date and description",
             {"FOO.ZIP      12345 03-15-94  A small tool\r\n"},
             {Entry("FOO.ZIP", "12345", "940315", "A small tool")}},
        Case{"a date with slashes and no size; a size and no date; neither",
             {"A.ZIP 03/15/94 x\n", "B.ZIP 4711 y\n", "C.ZIP  just  words \n"},
             {Entry("A.ZIP", "", "940315", "x"), Entry("B.ZIP", "4711", "", "y"),
              Entry("C.ZIP", "", "", "just  words")}},
        Case{"tabs separate the columns as spaces do",
             {"A.ZIP\t1\t12-31-99\t\tdesc\t\r\n"},
             {Entry("A.ZIP", "1", "991231", "desc")}},
        Case{"the name alone, with or without a dot after it, is an entry with nothing else",
             {"README\n", "README.\r\n", "NOEND"},
             {Entry("README", "", "", ""), Entry("README.", "", "", ""), Entry("NOEND", "", "", "")}},
        Case{"the name is kept as written, small letters and signs included",
             {"go-fast.zip 1 x\n", "-@^_`{}~.!#$ 2 y\n", "%&'()9.A 3 z\n"},
             {Entry("go-fast.zip", "1", "", "x"), Entry("-@^_`{}~.!#$", "2", "", "y"),
              Entry("%&'()9.A", "3", "", "z")}},
        Case{"a word that is neither size nor date starts the description",
             {"A.ZIP 12x 03-15-94 d\n", "B.ZIP 12345678 d\n", "C.ZIP 03-15-94 4711 d\n", "D.ZIP 1 2 d\n"},
             {Entry("A.ZIP", "", "", "12x 03-15-94 d"), Entry("B.ZIP", "", "", "12345678 d"),
              Entry("C.ZIP", "", "940315", "4711 d"), Entry("D.ZIP", "1", "", "2 d")}},
        Case{"dates with no such month or day, mixed separators or a long year are description",
             {"A.ZIP 1 13-01-94 d\n", "B.ZIP 1 00-10-94 d\n", "C.ZIP 1 01-32-94 d\n", "D.ZIP 1 01-00-94 d\n",
              "E.ZIP 1 03-15/94 d\n", "F.ZIP 1 3-15-94 d\n", "G.ZIP 1 03-15-1994 d\n", "H.ZIP 1 12-31-94 d\n",
              "I.ZIP 1 01.15.94 d\n"},
             {Entry("A.ZIP", "1", "", "13-01-94 d"), Entry("B.ZIP", "1", "", "00-10-94 d"),
              Entry("C.ZIP", "1", "", "01-32-94 d"), Entry("D.ZIP", "1", "", "01-00-94 d"),
              Entry("E.ZIP", "1", "", "03-15/94 d"), Entry("F.ZIP", "1", "", "3-15-94 d"),
              Entry("G.ZIP", "1", "", "03-15-1994 d"), Entry("H.ZIP", "1", "941231", "d"),
              Entry("I.ZIP", "1", "", "01.15.94 d")}},
        Case{"a description is cut at 64 characters",
             {"A.ZIP 1 01-01-90 " + k64 + "tail\n"},
             {Entry("A.ZIP", "1", "900101", k64)}}));

INSTANTIATE_TEST_SUITE_P(
    Skipped, BbsLines,
    ::testing::Values(Case{"blank lines, rulers, comments and headers give nothing",
                           {"\n", " \t \r\n", std::string(78, '=') + "\r\n", std::string(78, '-') + "\n",
                            "; comment\n", "* comment\n", "[ Disk tools ]\n", "Utilities: the area's best\n",
                            "A.ZIP 1 x\n"},
                           {Entry("A.ZIP", "1", "", "x")}},
                      Case{"first words that are no file name",
                           {"TOOLONGNM.ZIP 1 x\n", "A.ZIPX 1 x\n", "A.B.C 1 x\n", ".ZIP 1 x\n",
                            "A+B.ZIP 1 x\n", "A.Z/P 1 x\n", "A,B 1 x\n", "\xE4.ZIP 1 x\n"},
                           {}},
                      Case{"a short ruler is made of name characters, so it is an entry",
                           {"-----\n"},
                           {Entry("-----", "", "", "")}}));

INSTANTIATE_TEST_SUITE_P(
    Continuations, BbsLines,
    ::testing::Values(
        Case{"with a | marker, a + marker or none, indented by spaces or tabs",
             {"A.ZIP 1 01-01-90 First\n", "                  | second\r\n", "   +\tthird  \n", "\t\tfourth\n",
              "B.ZIP 2 next\n"},
             {Entry("A.ZIP", "1", "900101", "First second third fourth"), Entry("B.ZIP", "2", "", "next")}},
        Case{"only one marker is dropped, and a marker with nothing after it adds nothing",
             {"A.ZIP x\n", "  || y\n", "  |\n", "  +   \r\n", "  | \t\n"},
             {Entry("A.ZIP", "", "", "x | y")}},
        Case{"an entry without a description takes the continuation without a leading space",
             {"A.ZIP 1\n", "   | text\n"},
             {Entry("A.ZIP", "1", "", "text")}},
        Case{"a continuation reaches as far as the field and is cut there",
             {"A.ZIP " + std::string(60, 'd') + "\n", "  | abcdefgh\n", "  | more\n", "B.ZIP " + k64 + "\n",
              "  | lost\n"},
             {Entry("A.ZIP", "", "", std::string(60, 'd') + " abc"), Entry("B.ZIP", "", "", k64)}},
        Case{"a continuation with no entry right above it is skipped",
             {"   | at the top\n", "A.ZIP x\n", "\n", "   | after a blank line\n", "B.ZIP y\n", "; note\n",
              "   | after a comment\n"},
             {Entry("A.ZIP", "", "", "x"), Entry("B.ZIP", "", "", "y")}}));

// An entry is complete only when the line after it is not a continuation, or at the end.
TEST(BbsLines, AnEntryComesOutWithTheLineThatEndsIt) {
  auto out =
      FeedTimed({"A.ZIP a\n", "  | more\n", "B.ZIP b\n", "C.ZIP c\n", "\n", "D.ZIP d\n", "  | last\n"});
  std::vector<std::size_t> when;
  for (auto& [line, record] : out) when.push_back(line);
  EXPECT_EQ(when, (std::vector<std::size_t>{2, 3, 4, 7}));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[3].second, Record(Entry("D.ZIP", "", "", "d last")));
}

TEST(BbsLines, EveryRecordIs118Long) {
  for (const std::string& r : Feed({"ABCDEFGH.XYZ 1234567 12-31-99 " + k64 + "\n", "A\n"})) {
    EXPECT_EQ(r.size(), std::size_t(FILTER_RECORD_LENGTH)) << r;
  }
}

TEST(BbsFileNames, CountTheStemAndTheExtension) {
  for (const char* good : {"A", "ABCDEFGH", "ABCDEFGH.", "ABCDEFGH.XYZ", "a.b", "1.1", "~$.{}"}) {
    EXPECT_TRUE(BbsIsFileName(good)) << good;
  }
  for (const char* bad :
       {"",   ".",   ".A",   "ABCDEFGHI", "ABCDEFGHI.Z", "A.WXYZ", "A..", "A.B.C", "A B",  "A*B",
        "A?", "A/B", "A\\B", "A:B",       "A\"B",        "A|B",    "A<B", "A=B",   "A[B]", "A;B"}) {
    EXPECT_FALSE(BbsIsFileName(bad)) << bad;
  }
}

struct Folder {
  const char* path;
  const char* current;
  const char* directory;
};

TEST(BbsListingFolder, IsTheLastComponentOfTheListingsFolder) {
  const Folder cases[] = {
      {"samples/listings/FILES.BBS", "/work/tree", "listings"},
      {"FILES.BBS", "/home/sysop/UTILS", "UTILS"},
      {"/srv/bbs/area7/FILES.BBS", "/tmp", "area7"},
      {"./FILES.BBS", "/srv/GAMES", "GAMES"},
      {"../FILES.BBS", "/srv/GAMES/old", "GAMES"},
      {"a/b/../FILES.BBS", "/x", "a"},
      {"/srv//bbs/./area7/FILES.BBS", "/tmp", "area7"},
      {"/srv/folder_named_with_25_chars/FILES.BBS", "/", "folder_named_with_25"},
      {"/FILES.BBS", "/x", ""},
      {"FILES.BBS", "/", ""},
      {"FILES.BBS", "", ""},
  };
  for (const Folder& c : cases) {
    char directory[21];
    std::memset(directory, 'X', sizeof directory);
    BbsListingFolder(c.path, c.current, directory);
    EXPECT_STREQ(directory, c.directory) << c.path << " in " << c.current;
  }
}

}  // namespace
