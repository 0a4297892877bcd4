// The CD-ROM listing line rules: directory lines, skipped lines, and the columns of a file line.
#include "filters/common/filter_contract.h"
#include "filters/disc/disc_lines.h"
#include "record_fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Unlike the BBS rules, these need no survey and no call at the end: a line gives its record at
// once or not at all. Only the state passes from line to line, and it carries the current
// directory.
std::vector<std::string> Feed(const std::vector<std::string>& lines) {
  DiscState state = {};
  std::vector<std::string> records;
  for (const std::string& line : lines) {
    char record[FILTER_RECORD_BUFFER];
    // The line goes in as a terminated string, without a length.
    if (DiscTakeLine(state, line.c_str(), record)) records.emplace_back(record);
  }
  return records;
}

// Differs from the BBS helper in that the file type is filled and the directory always has to be
// given, because no folder name stands in for it.
Fields File(std::string dir, std::string name, std::string type, std::string size, std::string date,
            std::string desc) {
  return Fields{"",
                std::move(dir),
                std::move(name),
                "",
                std::move(size),
                std::move(type),
                std::move(date),
                std::move(desc)};
}

// Written out by hand instead of with Record(), so the layout is checked without relying on that
// helper. The directory takes 9 + 11 = 20 characters, the name 12 and the description 11 + 53 =
// 64, and the whole comes to 118.
TEST(DiscLines, FileLineUnderADirectoryGivesTheWholeRecord) {
  std::string expected = " " + std::string(4, ' ') + "PUB/UTIL/" + std::string(11, ' ') + "FOOBAR.ZIP  " +
                         std::string(3, ' ') + "12345  " + "B" + "930415" + "Sample tool" +
                         std::string(53, ' ');
  std::vector<std::string> records =
      Feed({"Directory PUB/UTIL/\n", "FOOBAR.ZIP B 12345 930415  Sample tool\n"});
  // Stops the test before records[0] is read from an empty vector.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], expected);
  EXPECT_EQ(records[0].size(), std::size_t(FILTER_RECORD_LENGTH));
}

struct Case {
  const char* what;
  std::vector<std::string> lines;
  std::vector<Fields> records;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

class DiscLines : public ::testing::TestWithParam<Case> {};

// As no survey is made, a case here depends only on its lines from top to bottom.
TEST_P(DiscLines, GiveTheseRecords) {
  const Case& c = GetParam();
  std::vector<std::string> expected;
  for (const Fields& f : c.records) expected.push_back(Record(f));
  EXPECT_EQ(Feed(c.lines), expected) << c.what;
}

// The description starts at a fixed place, two characters after the date, whatever stands there: "
// Sample" loses its S, and three spaces leave one in front. Only spaces part the words, so
// "A.ZIP\tB" is one name and the C after it becomes the type.
INSTANTIATE_TEST_SUITE_P(
    Table, DiscLines,
    ::testing::Values(
        Case{"one space before the description loses its first character, three keep one",
             {"A.ZIP B 1 930101 Sample\n", "B.ZIP B 1 930101   Sample\n"},
             {File("", "A.ZIP", "B", "1", "930101", "ample"),
              File("", "B.ZIP", "B", "1", "930101", " Sample")}},
        Case{"columns aligned with runs of spaces",
             {"C.ZIP    B    4711 940202  Aligned\n"},
             {File("", "C.ZIP", "B", "4711", "940202", "Aligned")}},
        Case{"blank lines, rulers, indented notes and short lines give nothing and keep the directory",
             {"Directory PUB/A/\n", "\n", "================\n", "   checked for viruses\n", "abc\n",
              "A.ZIP B 1 930101  x\n"},
             {File("PUB/A/", "A.ZIP", "B", "1", "930101", "x")}},
        Case{"a second directory line holds for the lines after it only",
             {"Directory PUB/A/\n", "A.ZIP B 1 930101  x\n", "Directory   PUB/B/  (second)\n",
              "B.ZIP B 2 930102  y\n"},
             {File("PUB/A/", "A.ZIP", "B", "1", "930101", "x"),
              File("PUB/B/", "B.ZIP", "B", "2", "930102", "y")}},
        Case{"a directory line without a second word empties the directory",
             {"Directory PUB/A/\n", "Directory \n", "A.ZIP B 1 930101  x\n"},
             {File("", "A.ZIP", "B", "1", "930101", "x")}},
        Case{"\"directory\" with a small d is a file line",
             {"Directory PUB/A/\n", "directory x 1 930101  y\n"},
             {File("PUB/A/", "directory", "x", "1", "930101", "y")}},
        Case{"fewer than four words give nothing", {"A.ZIP B 12345\n", "A.ZIP B\n"}, {}},
        Case{"nothing after the date gives an empty description",
             {"A.ZIP B 1 930101\n", "B.ZIP B 1 930101 \n", "C.ZIP B 1 930101"},
             {File("", "A.ZIP", "B", "1", "930101", ""), File("", "B.ZIP", "B", "1", "930101", ""),
              File("", "C.ZIP", "B", "1", "930101", "")}},
        Case{"the description stops at a carriage return",
             {"A.ZIP B 1 930101  desc\r\n"},
             {File("", "A.ZIP", "B", "1", "930101", "desc")}},
        Case{"tabs are ordinary characters of a word",
             {"A.ZIP\tB C 1 930101  x\n"},
             {File("", "A.ZIP\tB", "C", "1", "930101", "x")}}));

// A directory isn't cut to its field of 20 here. "PUB/ABCDEFGHIJKLMNOP/" has 4 + 16 + 1 = 21
// characters, and the one too many moves all later columns along. Two file lines show that this
// lasts as long as the directory does.
TEST(DiscLines, DirectoryOf21CharactersMakesEveryRecordUnderIt119Long) {
  std::vector<std::string> records =
      Feed({"Directory PUB/ABCDEFGHIJKLMNOP/\n", "A.ZIP B 1 930101  x\n", "B.ZIP B 1 930101  y\n"});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].size(), std::size_t(FILTER_RECORD_LENGTH + 1));
  EXPECT_EQ(records[1].size(), std::size_t(FILTER_RECORD_LENGTH + 1));
}

}  // namespace
