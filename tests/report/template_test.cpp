// Template expansion over a fixed set of hits: placeholders, description cuts, escapes, padding
// and the output limit.
#include "catalog/catalog.h"
#include "report/report.h"
#include "tests/report/report_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Slot 0 is a decoy: the marked positions 0 to 4 name slots 1 to 5, so a placeholder that read
// the results buffer by record position instead of through the selection list shows "DECOY".
const std::vector<HitFields> kHits = {
    {"Z:", "DECOY", "DECOY.ZIP", "9.9", "999", "X", "990909", "DECOY"},
    {"C:", "WIN3.UTIL", "ABC.ZIP", "1.0", "1234", "W", "940301",
     "Handy file manager with drag and drop support"},
    {"", "GAMES>", "Chess.ZIP", "", "0", "", "931224", "Go game   for two players"},
    {"", "DOCS<SUB\\X", "readme.txt", "", "abc", "", "930101", "Notes"},
    {"", "MISC/OLD", "BLANK.ZIP", "", "", "", "930101", "Blank size"},
    {"", "MISC", "BIG.ZIP", "", "1234567", "", "930101", "Big"},
};
constexpr int kMarked = 5;

class ReportTemplateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LoadHits(MakeTestFolder("template"), kHits);
    MarkHits({1, 2, 3, 4, 5});
  }
  static void TearDownTestSuite() { FreeWorkBlocks(); }
  void SetUp() override { ASSERT_EQ(g_markedCount, kMarked); }

  static std::string Expand(const std::string& text, DWORD position, short page = 1) {
    char out[kExpansionSize];
    ExpandTemplate(text.c_str(), out, ExpansionContext{position, page, MarchFirst1994()});
    return out;
  }
};

struct Case {
  const char* templateText;
  DWORD position;
  const char* expected;
};

TEST_F(ReportTemplateTest, ExpandsPlaceholdersAndEscapes) {
  const Case cases[] = {
      // Fields through the selection list, names without regard to case.
      {"%filename", 0, "ABC.ZIP"},
      {"%FILENAME|%Sfilename|%SFILENAME|%sFileName", 0, "ABC.ZIP|abc.zip|abc.zip|abc.zip"},
      {"%drive|%ver|%type|%date", 0, "C:|1.0|W|940301"},
      {"%dir|%dosdir|%unixdir", 0, "WIN3.UTIL|WIN3\\UTIL|win3/util"},
      {"[%dosdir][%unixdir]", 1, "[GAMES][games]"},
      {"%dosdir|%unixdir", 2, "DOCS\\SUB\\X|docs/sub/x"},
      {"%dosdir", 3, "MISC\\OLD"},
      // The record position counts from 0 in three columns; the page number as it is.
      {"%record", 0, "  0"},
      {"%record", 9, "  9"},
      {"Total: %record", 12, "Total:  12"},
      // Description cuts: %dNN with 1 <= NN <= 63, computed from character codes.
      {"%d05", 0, "Handy"},
      {"%d64|%d00", 0, "d64|d00"},
      {"%D05", 0, "D05"},
      {"x%d5", 0, "xHa"},
      {"%d5 x", 0, "Handy file manager with drag and dx"},
      {"[%d10]", 1, "[Go game]"},
      {"%d", 0, "d"},
      // Percent signs that start no placeholder vanish.
      {"100%", 0, "100"},
      {"%%desc", 0, "Handy file manager with drag and drop support"},
      {"%x", 0, "x"},
      {"%description", 0, "Handy file manager with drag and drop supportription"},
      {"[%desc]", 2, "[Notes]"},
      // Sizes: seven columns, blank when zero or not a number.
      {"%filename\\p15%size", 0, "ABC.ZIP           1234"},
      {"[%size]", 1, "[       ]"},
      {"[%size]", 2, "[       ]"},
      {"[%size]", 3, "[       ]"},
      {"[%size]", 4, "[1234567]"},
      // Escapes, and padding that never goes back.
      {"a\\nb\\rc\\td\\\\e", 0, "a\nb\rc\td\\e"},
      {"0123456789\\p05|", 0, "0123456789|"},
      {"ab\\p", 0, "ab"},
      {"ab\\p1", 0, "ab"},
      {"\\n\\p03x", 0, "\n  x"},
      // Unknown escapes put the character after the backslash; a final backslash stays.
      {"a\\qb", 0, "aqb"},
      {"C:\\DATA\\p10|", 0, "C:DATA    |"},
      {"end\\", 0, "end\\"},
      // Past the marked records (the footer `close` writes) fields are empty.
      {"[%filename][%desc][%size][%record]", kMarked, "[][][][  5]"},
      // The low 16 bits of the record position pick the record.
      {"%filename", 0x10000, "ABC.ZIP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Expand(c.templateText, c.position), c.expected) << "template: " << c.templateText;
  }
}

TEST_F(ReportTemplateTest, RunDateAndPageComeFromTheContext) {
  EXPECT_EQ(Expand("%rdate|%page", 0, 12), "Tue Mar 01 09:15:00 1994|12");
  EXPECT_EQ(Expand("%page", 0, -3), "-3");
}

TEST_F(ReportTemplateTest, OutputStopsAt1023CharactersWithoutPassingTheBuffer) {
  std::string manyDescriptions;
  for (int i = 0; i < 100; ++i) manyDescriptions += "%desc";
  const std::string templates[] = {manyDescriptions, "x\\p\xff\xff", std::string(1023, 'a') + "%desc",
                                   "%desc\\p99\\p99"};
  for (const std::string& text : templates) {
    char out[kExpansionSize + 32];
    std::memset(out, 0x7F, sizeof out);
    ExpandTemplate(text.c_str(), out, ExpansionContext{0, 1, 0});
    size_t length = std::strlen(out);
    EXPECT_LE(length, 1023u) << text.substr(0, 20);
    for (size_t i = kExpansionSize; i < sizeof out; ++i) ASSERT_EQ(out[i], 0x7F) << "written past the buffer";
  }
  char out[kExpansionSize];
  ExpandTemplate(manyDescriptions.c_str(), out, ExpansionContext{0, 1, 0});
  EXPECT_EQ(std::strlen(out), 1023u);
  ExpandTemplate("x\\p\xff\xff", out, ExpansionContext{0, 1, 0});
  EXPECT_EQ(std::string(out), "x" + std::string(1022, ' '));
}

TEST_F(ReportTemplateTest, PlaceholderValueReportsItsLength) {
  char value[kValueSize];
  ExpansionContext first{0, 1, 0};
  EXPECT_EQ(PlaceholderValue(first, 0, 0, value), 7);
  EXPECT_STREQ(value, "ABC.ZIP");
  EXPECT_EQ(PlaceholderValue(first, kPlaceholderDescriptionCut, 5, value), 5);
  EXPECT_STREQ(value, "Handy");
  EXPECT_EQ(PlaceholderValue(first, 9, 0, value), 7);  // size keeps its columns
  for (int number : {-1, 15, 99}) {
    EXPECT_EQ(PlaceholderValue(first, number, 0, value), 0);
    EXPECT_STREQ(value, "");
  }
}

}  // namespace
