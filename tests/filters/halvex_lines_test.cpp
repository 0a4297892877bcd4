// The .IDX line rules: eight values cut with their own delimiters, the name cut to its field, and
// the lines that lack a value.
#include "filters/common/filter_contract.h"
#include "filters/halvex/halvex_lines.h"
#include "record_fields.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Passes the length along with the characters, so a NUL inside the string reaches HalvexTakeLine
// together with the bytes after it. A refused line gives nullopt, which equals no expected record.
std::optional<std::string> Take(const std::string& line) {
  // The marker shows whether a refused line wrote to the buffer.
  char record[FILTER_RECORD_BUFFER] = "untouched";
  if (!HalvexTakeLine(line.c_str(), line.size(), record)) {
    EXPECT_STREQ(record, "untouched") << "a faulty line must leave the record alone";
    return std::nullopt;
  }
  return std::string(record);
}

// Takes the values in the order the line has them after its first one; that one is dropped, so the
// leading field stays empty.
Fields Idx(std::string dir, std::string name, std::string ver, std::string size, std::string type,
           std::string date, std::string desc) {
  return Fields{"",
                std::move(dir),
                std::move(name),
                std::move(ver),
                std::move(size),
                std::move(type),
                std::move(date),
                std::move(desc)};
}

struct Case {
  const char* what;
  std::string line;
  Fields record;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

class HalvexLines : public ::testing::TestWithParam<Case> {};

TEST_P(HalvexLines, GiveThisRecord) {
  const Case& c = GetParam();
  EXPECT_EQ(Take(c.line), Record(c.record)) << c.what;
}

// A run of commas counts as one delimiter, so an empty value vanishes instead of staying blank. In
// the last case 12 becomes the version, B the size and 930101 the type; the date then runs to the
// next comma, opening quote included, and the description gets the rest.
INSTANTIATE_TEST_SUITE_P(
    Table, HalvexLines,
    ::testing::Values(Case{"quoted first three and description; the first value is dropped",
                           "\"1\",\"msdos/util\",\"TOOL.ZIP\",1.0,12345,B,930512,\"A tool\"\n",
                           Idx("msdos/util", "TOOL.ZIP", "1.0", "12345", "B", "930512", "A tool")},
                      Case{"the first three without quotes",
                           "1,msdos/util,TOOL.ZIP,1.0,12345,B,930512,\"A tool\"\n",
                           Idx("msdos/util", "TOOL.ZIP", "1.0", "12345", "B", "930512", "A tool")},
                      Case{"a name of 16 characters is cut to 12 and the values after it stay",
                           "\"1\",\"d\",\"ABCDEFGHIJKL.ZIP\",2.1,99,B,940101,\"x\"\n",
                           Idx("d", "ABCDEFGHIJKL", "2.1", "99", "B", "940101", "x")},
                      Case{"a name of 12 characters is taken whole",
                           "\"1\",\"d\",\"ABCDEFGH.ZIP\",2.1,99,B,940101,\"x\"\n",
                           Idx("d", "ABCDEFGH.ZIP", "2.1", "99", "B", "940101", "x")},
                      Case{"a description holding commas is taken whole",
                           "\"1\",\"d\",\"N.ZIP\",1,2,B,930101,\"one, two, three\"\n",
                           Idx("d", "N.ZIP", "1", "2", "B", "930101", "one, two, three")},
                      Case{"a double quote inside the description ends it",
                           "\"1\",\"d\",\"N.ZIP\",1,2,B,930101,\"say \"hi\" now\"\n",
                           Idx("d", "N.ZIP", "1", "2", "B", "930101", "say ")},
                      Case{"spaces between the commas are part of the values",
                           "\"1\",\"d\",\"N.ZIP\", 1,2 ,B,930101,\"x\"\n",
                           Idx("d", "N.ZIP", " 1", "2 ", "B", "930101", "x")},
                      Case{"an empty version shifts the values when the description holds a comma",
                           "\"1\",\"d\",\"N.ZIP\",,12,B,930101,\"first, second\"\n",
                           Idx("d", "N.ZIP", "12", "B", "930101", "\"first", " second")}));

// Leading quotes are skipped, then the description runs to the next quote or the end of the line.
// Without a closing quote the newline is kept; of two quotes in a row both are skipped, and the
// newline alone is the description.
TEST(HalvexLines, LineEndsBecomePartOfAnUnclosedOrEmptyDescription) {
  std::string prefix = "\"1\",\"d\",\"N.ZIP\",1,2,B,930101,";
  EXPECT_EQ(Take(prefix + "\"no closing quote\n"),
            Record(Idx("d", "N.ZIP", "1", "2", "B", "930101", "no closing quote\n")));
  EXPECT_EQ(Take(prefix + "\"\"\n"), Record(Idx("d", "N.ZIP", "1", "2", "B", "930101", "\n")));
}

// Unlike the name, the directory is not cut: its 21 characters in a field of 20 push the rest one
// place on. The quoted type takes three places instead of one, hence two more.
TEST(HalvexLines, OverlongValuesLengthenTheRecord) {
  EXPECT_EQ(Take("\"1\",\"msdos/abcdefghijklmno\",\"N.ZIP\",1,2,B,930101,\"x\"\n")->size(),
            std::size_t(FILTER_RECORD_LENGTH + 1));
  // A type written in quotes keeps them.
  std::optional<std::string> quotedType = Take("\"1\",\"d\",\"N.ZIP\",1,2,\"B\",930101,\"x\"\n");
  ASSERT_TRUE(quotedType);
  EXPECT_EQ(quotedType->size(), std::size_t(FILTER_RECORD_LENGTH + 2));
  EXPECT_NE(quotedType->find("\"B\"930101"), std::string::npos);
}

// Values are found eight bytes at a time where the line holds eight more: every length of the
// directory and the size puts their ends at every place in such a block, and the line ends at its
// first NUL even where bytes follow it.
TEST(HalvexLines, ValuesEndWhereverTheyStandAndANulEndsTheLine) {
  // The bounds are the widths of the two fields, so no record outgrows its fixed length. The
  // directory starts at offset 5, so its closing quote moves from offset 6 to 25.
  for (std::size_t d = 1; d <= 20; ++d) {
    for (std::size_t z = 1; z <= 7; ++z) {
      const std::string dir = std::string("abcdefghijklmnopqrst").substr(0, d);
      const std::string size = std::string("1234567").substr(0, z);
      const std::string line = "\"1\",\"" + dir + "\",\"N.ZIP\",1.0," + size + ",B,930101,\"A tool\"\n";
      EXPECT_EQ(Take(line), Record(Idx(dir, "N.ZIP", "1.0", size, "B", "930101", "A tool"))) << line;
    }
  }
  const std::string line = "\"1\",\"msdos/util\",\"TOOL.ZIP\",1.0,12345,B,930512,\"A tool\"\n";
  // Offsets 5 and 9 lie in the directory, 20 in the name and 33 in the size, so each cut leaves
  // later values missing.
  for (std::size_t at : {std::size_t(5), std::size_t(9), std::size_t(20), std::size_t(33)}) {
    std::string cut = line;
    cut[at] = '\0';
    EXPECT_EQ(Take(cut), std::nullopt) << "NUL at " << at;
  }
  // The search is case-sensitive and passes over TOOL.ZIP. All eight values have begun before this
  // NUL, so the line is accepted.
  std::string inDescription = line;
  inDescription[inDescription.find("tool")] = '\0';
  EXPECT_EQ(Take(inDescription), Record(Idx("msdos/util", "TOOL.ZIP", "1.0", "12345", "B", "930512", "A ")));
}

// After the doubled comma the quoted text is taken as the date and nothing is left for the
// description. The line ending in two quotes has not even a newline to serve as one.
TEST(HalvexLines, LinesLackingAValueAreFaulty) {
  for (const char* line :
       {"\n", "", "\"1\",\"d\",\"N.ZIP\",,12,B,930101,\"no comma\"\n",
        "\"1\",\"d\",\"N.ZIP\",1,2,B,930101,\"\"", "\"1\",\"d\",\"N.ZIP\",1,2,B,930101\n", "\"1\",\"d\"\n"}) {
    EXPECT_EQ(Take(line), std::nullopt) << '[' << line << ']';
  }
}

}  // namespace
