// The MERA INDEX line rules: which lines give records, which folder they get, and how a file line
// is split. Each case feeds lines, as the stream delivers them, to a fresh reader.
#include "filters/common/filter_contract.h"
#include "filters/mera/mera_lines.h"
#include "record_fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the lines in order through one MeraState, so a folder named by a marker still applies to
// the file lines after it. Lines for which MeraTakeLine returns false add nothing, so the result
// can be shorter than the input, or empty.
std::vector<std::string> Feed(const std::vector<std::string>& lines) {
  // Zeroed for each call, so no folder leaks from one case into the next: a file line before any
  // marker gets an empty directory.
  MeraState state = {};
  std::vector<std::string> records;
  for (const std::string& line : lines) {
    // Left uninitialised, so it may be read only after MeraTakeLine has returned true.
    char record[FILTER_RECORD_BUFFER];
    if (MeraTakeLine(state, line.c_str(), record)) records.emplace_back(record);
  }
  return records;
}

// Drive, version, size and type stay empty because a MERA file line supplies only a name, a date
// and a description, and the folder comes from a marker.
Fields File(std::string directory, std::string name, std::string date, std::string descript) {
  return Fields{"", std::move(directory), std::move(name), "", "", "", std::move(date), std::move(descript)};
}

struct Case {
  const char* what;
  std::vector<std::string> lines;
  // In delivery order; an empty list means that none of the lines may give a record.
  std::vector<Fields> records;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

class MeraLines : public ::testing::TestWithParam<Case> {};

TEST_P(MeraLines, GiveTheseRecords) {
  const Case& c = GetParam();
  std::vector<std::string> expected;
  // Record pads but does not cut, so a case must list values already cut: "abcdefghijklmnop.zip"
  // is expected as "abcdefghijkl".
  for (const Fields& f : c.records) expected.push_back(Record(f));
  EXPECT_EQ(Feed(c.lines), expected) << c.what;
}

// In the run-of-markers case, the line of asterisks names no folder and so leaves the choice open,
// util is taken, the blank line does not end the run, and other is therefore ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, MeraLines,
    ::testing::Values(
        Case{"name cut to 12, date and description taken whole",
             {"abcdefghijklmnop.zip 930512 A tool\n"},
             {File("", "abcdefghijkl", "930512", "A tool")}},
        Case{"aligned columns and inner spaces of the description",
             {"clock.zip     930101  Desk  clock, for VGA\n"},
             {File("", "clock.zip", "930101", "Desk  clock, for VGA")}},
        Case{"three characters give nothing, four give a record with empty date and description",
             {"abc\n", "abcd\n", "abcd 930101\n"},
             {File("", "abcd", "", ""), File("", "abcd", "930101", "")}},
        Case{"blank lines and lines beginning with a space give nothing",
             {"\n", " indented note about uploads\n"},
             {}},
        Case{"marker with a path and more text after it",
             {"*** /pub/win3/desktop (older) ***\n", "a.zip 930101 x\n"},
             {File("desktop", "a.zip", "930101", "x")}},
        Case{"marker ending right after the folder",
             {"*win3/games\n", "a.zip 930101 x\n"},
             {File("games", "a.zip", "930101", "x")}},
        Case{"folder cut to 20 characters",
             {"* win3/abcdefghijklmnopqrstuvwxy\n", "a.zip 930101 x\n"},
             {File("abcdefghijklmnopqrst", "a.zip", "930101", "x")}},
        Case{"only the lower-case spelling names a folder",
             {"*** /pub/WIN3/UTIL ***\n", "a.zip 930101 x\n"},
             {File("", "a.zip", "930101", "x")}},
        Case{"within a run of markers only the first that names a folder counts",
             {"**********\n", "*** /pub/win3/util ***\n", "\n", "*** /pub/win3/other ***\n",
              "a.zip 930101 x\n"},
             {File("util", "a.zip", "930101", "x")}},
        Case{"a file line between markers lets the next marker count",
             {"*** win3/util ***\n", "a.zip 930101 x\n", "*** win3/other ***\n", "b.zip 930102 y\n"},
             {File("util", "a.zip", "930101", "x"), File("other", "b.zip", "930102", "y")}},
        Case{"a file line too short for a record still ends the run of markers",
             {"*** win3/util ***\n", "abc\n", "*** win3/other ***\n", "b.zip 930102 y\n"},
             {File("other", "b.zip", "930102", "y")}},
        Case{"a marker without a folder keeps the current one",
             {"*** win3/util ***\n", "a.zip 930101 x\n", "******\n", "b.zip 930102 y\n"},
             {File("util", "a.zip", "930101", "x"), File("util", "b.zip", "930102", "y")}},
        Case{"a tab separates name and date", {"tab.zip\t930101 x\n"}, {File("", "tab.zip", "930101", "x")}},
        Case{"a line beginning with a tab has an empty name and its first word is the date",
             {"\t930101 rest of it\n"},
             {File("", "", "930101", "rest of it")}}));

// Date and description are not cut as name and folder are, so each extra character lengthens the
// record beyond 1+4+20+12+3+7+1+6+64 = 118.
TEST(MeraLines, ValuesOneTooLongMakeA119CharacterRecord) {
  std::string desc64(64, 'd');
  EXPECT_EQ(Feed({"a.zip 930101 " + desc64 + "\n"})[0].size(), std::size_t(FILTER_RECORD_LENGTH));
  EXPECT_EQ(Feed({"a.zip 930101 " + desc64 + "e\n"})[0].size(), std::size_t(FILTER_RECORD_LENGTH + 1));
  // The seventh date digit moves the description from offset 54 to 55.
  EXPECT_EQ(Feed({"a.zip 9301011 x\n"})[0].size(), std::size_t(FILTER_RECORD_LENGTH + 1));
}

}  // namespace
