// The file-list line rules: which lines are entries, the columns a list has (decided from the
// list as a whole), the forms of sizes and dates, continuation lines, headings, rulers and titles
// that give nothing, the headings that name areas, long names, when an entry's record comes out,
// and the folder that names the directory.
#include "filters/bbs/bbs_lines.h"
#include "filters/common/filter_contract.h"
#include "record_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Both readings of `lines`, then the end of the listing: the records and the number of lines read
// when each came out (the size of `lines` for the one that the end delivers).
std::vector<std::pair<std::size_t, std::string>> FeedTimed(const std::vector<std::string>& lines) {
  // The whole list goes through the survey before the first line is taken, because one line alone
  // can't tell its columns: "FOO.ARC  350 point version" gives size 350 in a list where the other
  // lines have sizes, and no size where they have none. The braces start the survey empty, so that
  // nothing but these lines weighs in the decision.
  BbsSurvey survey{};
  for (const std::string& line : lines) BbsSurveyLine(survey, line.data(), line.size());
  // make_unique value-initialises the state, so a case starts with no open entry and no area left
  // over from the case before it.
  auto state = std::make_unique<BbsState>();
  // The layout has to be in the state before the first BbsTakeLine, since the reading of every
  // line's columns depends on it.
  state->layout = BbsDecide(survey);
  // This plays the part of the folder that names the directory. It holds until a heading or a path
  // in the list names another area. Entry() has the same text as its default, so the two have to
  // change together.
  std::strcpy(state->directory, "AREA7");
  std::vector<std::pair<std::size_t, std::string>> out;
  // One buffer serves all calls. Each record is copied into a string by emplace_back before the
  // next call can write over it.
  char record[FILTER_RECORD_BUFFER];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A true return hands out the entry that was open before this line, not one that this line
    // starts, so i is the index of the line that ended the entry. The line itself may be the next
    // entry, a heading or a blank.
    if (BbsTakeLine(*state, lines[i].data(), lines[i].size(), record)) out.emplace_back(i, record);
  }
  // An entry still open after the last line has no later line to push it out, so it is asked for
  // here. It is stamped with lines.size(), one past the last index, which no real line can have.
  // When a blank line or a heading has already closed the last entry, nothing is added.
  if (BbsFinish(*state, record)) out.emplace_back(lines.size(), record);
  // A second call has to find nothing, which shows that the first one closed the entry. EXPECT is
  // used because ASSERT returns without a value and so can't stand in a function that returns a
  // vector.
  EXPECT_FALSE(BbsFinish(*state, record)) << "the last entry came out twice";
  return out;
}

// For the tables only the records and their order matter, so the line numbers from FeedTimed are
// dropped here. The checks inside FeedTimed still run for every case.
std::vector<std::string> Feed(const std::vector<std::string>& lines) {
  std::vector<std::string> records;
  // The range-for keeps the returned vector alive for the whole loop, so the references into it
  // stay valid.
  for (auto& [when, record] : FeedTimed(lines)) records.push_back(record);
  return records;
}

// Builds the expected fields of one entry. The size is given as bare digits and the date as
// YYMMDD, whatever form the line had: "5,248" is expected as 5248 and "15.03.94" as 940315. An
// empty string means that the field stays blank. The directory comes last so that cases without an
// area heading can leave it out.
Fields Entry(std::string name, std::string size, std::string date, std::string desc,
             std::string dir = "AREA7") {
  // The values go in by position, and two strings in exchanged places would still compile. The
  // sixth one, the file type, stays empty for every BBS entry, even where the list has a type
  // letter: "A.ZIP     B   12345" gives no B in the record.
  return Fields{"", std::move(dir),  std::move(name), "", std::move(size),
                "", std::move(date), std::move(desc)};
}

// One list and what it gives. The lines keep their ends, \n or \r\n, because stripping them
// belongs to the rules under test. The records stand in the order they come out, and a line that
// gives nothing has no counterpart there, so the two vectors often differ in length.
struct Case {
  const char* what;
  std::vector<std::string> lines;
  std::vector<Fields> records;
};

// GoogleTest finds this function through the argument's type, which is why it stands in the same
// namespace as Case. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

// The fixture holds nothing: the state is made anew inside FeedTimed, so the cases can run in any
// order or alone.
class BbsLines : public ::testing::TestWithParam<Case> {};

// Runs once for each Case of the suites instantiated below. A new rule for lines needs only a new
// row in the table that fits it.
TEST_P(BbsLines, GiveTheseRecords) {
  const Case& c = GetParam();
  std::vector<std::string> expected;
  // The expected fields are turned into full records, so the comparison also covers padding and
  // the place of each column, not just the values.
  for (const Fields& f : c.records) expected.push_back(Record(f));
  // Whole vectors are compared: a missing record, one too many or two in the wrong order fail just
  // as a wrong field does.
  EXPECT_EQ(Feed(c.lines), expected) << c.what;
}

// Exactly as long as the description field. Alone it fits to the last character, and anything put
// after it has to be cut, so it serves to test both sides of the limit.
const std::string k64(64, 'd');

// How one line is read often depends on its neighbours. No month is 25, so "25-12-94" puts the day
// first, and "03-04-94" in the same list then means 3 April, 940403. A size has to be exact:
// "5,248" and "5.248" both give 5248, but "12K" is rounded and "123,456,789" has too many digits,
// so both leave the size blank and move to the front of the description. A date that can't exist
// does the same: 1995 has no 29 February, so "02-29-95 d" stays whole as text.
INSTANTIATE_TEST_SUITE_P(
    Columns, BbsLines,
    ::testing::Values(
        Case{"name, size, date and description; a size missing here and there; tabs as gaps",
             {"FOO.ZIP      12345 03-15-94  A small tool\r\n", "BAR.ZIP            03/16/94  No size\n",
              "A.ZIP\t1\t12-31-99\t\tdesc\t\r\n"},
             {Entry("FOO.ZIP", "12345", "940315", "A small tool"), Entry("BAR.ZIP", "", "940316", "No size"),
              Entry("A.ZIP", "1", "991231", "desc")}},
        Case{"sizes with separators, with a word for bytes, rounded or too big for the field",
             {"A.ZIP 5,248 01-01-94 a\n", "B.ZIP 5.248 01-01-94 b\n", "C.ZIP 11258 Bytes 01-01-94 c\n",
              "D.ZIP 12K 01-01-94 d\n", "E.ZIP 1.2M 01-01-94 e\n", "F.ZIP 123,456,789 01-01-94 f\n",
              "G.ZIP 1,234,567 01-01-94 g\n", "H.ZIP 12 KB 01-01-94 h\n", "I.ZIP 007 01-01-94 i\n"},
             {Entry("A.ZIP", "5248", "940101", "a"), Entry("B.ZIP", "5248", "940101", "b"),
              Entry("C.ZIP", "11258", "940101", "c"), Entry("D.ZIP", "", "940101", "12K d"),
              Entry("E.ZIP", "", "940101", "1.2M e"), Entry("F.ZIP", "", "940101", "123,456,789 f"),
              Entry("G.ZIP", "1234567", "940101", "g"), Entry("H.ZIP", "", "940101", "12 KB h"),
              Entry("I.ZIP", "7", "940101", "i")}},
        Case{"dates of many forms, with a time after them or none",
             {"A.ZIP 1 03-15-94 a\n", "B.ZIP 1 03/15/94 b\n", "C.ZIP 1 03/15/1994 c\n",
              "D.ZIP 1 1994-03-15 d\n", "E.ZIP 1 15.03.94 e\n", "F.ZIP 1 15.03.1994 f\n",
              "G.ZIP 1 03-15-94 06:34 PM g\n", "H.ZIP 1 03-15-94 18:34 h\n", "I.ZIP 1 15-Mar-94 i\n",
              "J.ZIP 1 3/5/94 6:34p j\n", "K.ZIP 1 02-29-96 k\n", "L.ZIP 1 01-01-05 l\n"},
             {Entry("A.ZIP", "1", "940315", "a"), Entry("B.ZIP", "1", "940315", "b"),
              Entry("C.ZIP", "1", "940315", "c"), Entry("D.ZIP", "1", "940315", "d"),
              Entry("E.ZIP", "1", "940315", "e"), Entry("F.ZIP", "1", "940315", "f"),
              Entry("G.ZIP", "1", "940315", "g"), Entry("H.ZIP", "1", "940315", "h"),
              Entry("I.ZIP", "1", "940315", "i"), Entry("J.ZIP", "1", "940305", "j"),
              Entry("K.ZIP", "1", "960229", "k"), Entry("L.ZIP", "1", "050101", "l")}},
        Case{"days that do not exist, a month past 12 and mixed separators are description",
             {"A.ZIP 1 02-30-94 a\n", "B.ZIP 1 13/13/94 b\n", "C.ZIP 1 03-15/94 c\n", "D.ZIP 1 02-29-95 d\n",
              "E.ZIP 1 01-01-94 e\n", "F.ZIP 1 01-01-94 f\n", "G.ZIP 1 01-01-94 g\n", "H.ZIP 1 01-01-94 h\n",
              "I.ZIP 1 01-01-94 i\n"},
             {Entry("A.ZIP", "1", "", "02-30-94 a"), Entry("B.ZIP", "1", "", "13/13/94 b"),
              Entry("C.ZIP", "1", "", "03-15/94 c"), Entry("D.ZIP", "1", "", "02-29-95 d"),
              Entry("E.ZIP", "1", "940101", "e"), Entry("F.ZIP", "1", "940101", "f"),
              Entry("G.ZIP", "1", "940101", "g"), Entry("H.ZIP", "1", "940101", "h"),
              Entry("I.ZIP", "1", "940101", "i")}},
        Case{"dates written YY-MM-DD",
             {"A.ZIP 1 94-03-15 a\n", "B.ZIP 2 95/12/01 b\n"},
             {Entry("A.ZIP", "1", "940315", "a"), Entry("B.ZIP", "2", "951201", "b")}},
        Case{"a list whose dates put the day first reads 03-04-94 as the 3rd of April",
             {"A.ZIP 1 25-12-94 a\n", "B.ZIP 1 03-04-94 b\n"},
             {Entry("A.ZIP", "1", "941225", "a"), Entry("B.ZIP", "1", "940403", "b")}},
        Case{"in a list without sizes a number starting a description stays there",
             {"FOO.ARC  350 point version\n", "BAR.ARC  A game\n", "BAZ.ARC  Another game\n"},
             {Entry("FOO.ARC", "", "", "350 point version"), Entry("BAR.ARC", "", "", "A game"),
              Entry("BAZ.ARC", "", "", "Another game")}},
        Case{"in a list with sizes the same number is the size",
             {"FOO.ARC  350 point version\n", "BAR.ARC  2000 A game\n", "BAZ.ARC  1 Another game\n"},
             {Entry("FOO.ARC", "350", "", "point version"), Entry("BAR.ARC", "2000", "", "A game"),
              Entry("BAZ.ARC", "1", "", "Another game")}},
        Case{"the same for dates; a number right before a date is a size all the same",
             {"A.ZIP 01-02-94 a\n", "B.ZIP 12/24/93 Christmas\n", "C.ZIP 1200 03-15-94 c\n", "D.ZIP        d\n"},
             {Entry("A.ZIP", "", "940102", "a"), Entry("B.ZIP", "", "931224", "Christmas"),
              Entry("C.ZIP", "1200", "940315", "c"), Entry("D.ZIP", "", "", "d")}},
        Case{"a date alone in one list of descriptions is part of its description",
             {"A.ZIP a\n", "B.ZIP 12/24/93 Christmas demo\n", "C.ZIP c\n"},
             {Entry("A.ZIP", "", "", "a"), Entry("B.ZIP", "", "", "12/24/93 Christmas demo"),
              Entry("C.ZIP", "", "", "c")}},
        Case{"size and date after the description",
             {"A.ZIP  First tool          12345  03-15-94\n", "B.ZIP  Second tool 2        1,200  12/01/93\n",
              "C.ZIP  Third 4711 03-16-94 06:34pm\n"},
             {Entry("A.ZIP", "12345", "940315", "First tool"),
              Entry("B.ZIP", "1200", "931201", "Second tool 2"), Entry("C.ZIP", "4711", "940316", "Third")}},
        Case{"the columns on the line below a name that stands alone",
             {"A_LONG_NAME.ZIP\n", "             12345 03-15-94  The description\n", "B.ZIP 1 03-16-94 b\n"},
             {Entry("A_LONG_N.ZIP", "12345", "940315", "A_LONG_NAME.ZIP The description"),
              Entry("B.ZIP", "1", "940316", "b")}},
        Case{"download counts in brackets are no part of the description",
             {"A.ZIP [12] a\n", "B.ZIP [ 3] b\n", "C.ZIP [0] c [1]\n"},
             {Entry("A.ZIP", "", "", "a"), Entry("B.ZIP", "", "", "b"), Entry("C.ZIP", "", "", "c [1]")}},
        Case{"dates in words; a page break before a line; a dash between the columns and the text",
             {"A.ZIP 1 Jan 12 1994 a\n", "B.ZIP 2 12 Feb 94 b\n", "C.ZIP 3 Mar 5, 1995 - c\n",
              "\fD.ZIP 1.2 MB d\n"},
             {Entry("A.ZIP", "1", "940112", "a"), Entry("B.ZIP", "2", "940212", "b"),
              Entry("C.ZIP", "3", "950305", "c"), Entry("D.ZIP", "", "", "1.2 MB d")}},
        Case{"a CD-ROM index's type letter before the size, and its date of six digits",
             {"A.ZIP     B   12345  940315  a\n", "B.TXT     A    2000  931201  b\n", "C.ZIP     B     300  991301  c\n"},
             {Entry("A.ZIP", "12345", "940315", "a"), Entry("B.TXT", "2000", "931201", "b"),
              Entry("C.ZIP", "300", "", "991301  c")}},
        Case{"dates with a day of the week in front or behind",
             {"A.ZIP 1 Tue 03-15-94 a\n", "B.ZIP 2 Tuesday, March 15, 1994 b\n", "C.ZIP 3 03-15-94 Tue c\n",
              "D.ZIP 4 Mon Jan 02 1995 6:34p d\n", "E.ZIP 5 03-15-94 So what\n"},
             {Entry("A.ZIP", "1", "940315", "a"), Entry("B.ZIP", "2", "940315", "b"),
              Entry("C.ZIP", "3", "940315", "c"), Entry("D.ZIP", "4", "950102", "d"),
              Entry("E.ZIP", "5", "940315", "So what")}},
        Case{"the same at the end of the line",
             {"A.ZIP  First tool   12345  Tue 03-15-94\n", "B.ZIP  Second tool  1,200  12/01/93 Wed\n"},
             {Entry("A.ZIP", "12345", "940315", "First tool"), Entry("B.ZIP", "1200", "931201", "Second tool")}},
        Case{"DOS's directory listing: name and extension in columns, folders and its counts give nothing",
             {" Volume in drive C is UTILDISK\r\n", " Volume Serial Number is 1A2B-3C4D\r\n",
              " Directory of C:\\UTILS\\ARC\r\n", "\r\n", ".            <DIR>        01-01-94  12:00a\r\n",
              "..           <DIR>        01-01-94  12:00a\r\n", "PKZ204G  EXE       202574 02-01-93   6:34p\r\n",
              "ARJ      EXE       117,538 03-15-94  12:00p\r\n", "README            1234 03-16-94   1:00a\r\n",
              "OLD          <DIR>        01-01-94  12:00a\r\n", "LHA213   EXE        47276 04-01-92  2:13a\r\n",
              "        4 file(s)     368622 bytes\r\n", "                   12345678 bytes free\r\n", "\r\n",
              " Directory of C:\\UTILS\\DISK\r\n", "\r\n", "sd       exe        31234 05-05-93  5:05a\r\n"},
             {Entry("PKZ204G.EXE", "202574", "930201", "", "ARC"), Entry("ARJ.EXE", "117538", "940315", "", "ARC"),
              Entry("README", "1234", "940316", "", "ARC"), Entry("LHA213.EXE", "47276", "920401", "", "ARC"),
              Entry("sd.exe", "31234", "930505", "", "DISK")}},
        Case{"a list made from DOS's listing, with a description after the columns",
             {"PKZ204G  EXE   202574 02-01-93  6:34p  PKZip 2.04g, the archiver\n",
              "LIST     COM    12345 02-02-93  List files\n", "                                 | more of it\n",
              "GAMES    TXT      300 02-03-93  Games for kids\n"},
             {Entry("PKZ204G.EXE", "202574", "930201", "PKZip 2.04g, the archiver"),
              Entry("LIST.COM", "12345", "930202", "List files more of it"),
              Entry("GAMES.TXT", "300", "930203", "Games for kids")}},
        Case{"a version with a letter after it is no rounded size",
             {"PKZ204G.EXE  PKZip 2.04g\n", "LIST.COM  File lister\n"},
             {Entry("PKZ204G.EXE", "", "", "PKZip 2.04g"), Entry("LIST.COM", "", "", "File lister")}},
        Case{"marks of new files after the name, counts in parentheses, a description that says there is none",
             {"PKZ204G.EXE    202574  02-01-93  PKZip\n", "ARJ241A.EXE*   117538  03-15-94  ARJ\n",
              "LHA213.EXE+     47276  04-01-92  LHA\n", "SCREEN.ZIP       3000  05-06-94  [no description]\n",
              "TOOLS.ZIP (12)   4000  05-07-94  Tools\n", "NONE.ZIP         5000  05-08-94  No Description\n"},
             {Entry("PKZ204G.EXE", "202574", "930201", "PKZip"), Entry("ARJ241A.EXE", "117538", "940315", "ARJ"),
              Entry("LHA213.EXE", "47276", "920401", "LHA"), Entry("SCREEN.ZIP", "3000", "940506", ""),
              Entry("TOOLS.ZIP", "4000", "940507", "Tools"), Entry("NONE.ZIP", "5000", "940508", "")}},
        Case{"a list of counts in parentheses",
             {"FOO.ZIP (12) 1234 01-01-94 Foo\n", "BAR.ZIP (3)  2222 01-02-94 Bar\n", "BAZ.ZIP (0)   333 01-03-94 (1) Baz\n"},
             {Entry("FOO.ZIP", "1234", "940101", "Foo"), Entry("BAR.ZIP", "2222", "940102", "Bar"),
              Entry("BAZ.ZIP", "333", "940103", "(1) Baz")}},
        Case{"a mark of a new file set apart from the name",
             {"FOO.ZIP  *  1234 01-01-94 Foo\n", "BAR.ZIP     2222 01-02-94 * Bar\n"},
             {Entry("FOO.ZIP", "1234", "940101", "Foo"), Entry("BAR.ZIP", "2222", "940102", "* Bar")}},
        Case{"a description is cut at 64 characters",
             {"A.ZIP 1 01-01-90 " + k64 + "tail\n"},
             {Entry("A.ZIP", "1", "900101", k64)}}));

// The name field takes twelve characters. "thisisalongname.zip" keeps its first eight and its
// extension, "thisisal.zip", and the full name opens the description so that it isn't lost. "My
// Long File.zip" is cut after "My Long " and drops the space before ".zip". An ending as long as
// that of "a.verylongext" is no extension to save, so the name is simply cut to twelve. A name
// without extension needs the list's support: "README" counts where it has the columns, or where
// its text is set apart as the list's columns are, and "Games for kids" doesn't.
INSTANTIATE_TEST_SUITE_P(
    Names, BbsLines,
    ::testing::Values(
        Case{"a name alone is an entry; small letters and signs kept; ! and - may start it",
             {"README.TXT\n", "go-fast.zip 1 x\n", "!READ.ME 2 y\n", "-INFO-.TXT 3 z\n", "%&'()9.A 4 w\n"},
             {Entry("README.TXT", "", "", ""), Entry("go-fast.zip", "1", "", "x"),
              Entry("!READ.ME", "2", "", "y"), Entry("-INFO-.TXT", "3", "", "z"),
              Entry("%&'()9.A", "4", "", "w")}},
        Case{"a number or a new-file mark in front of the name",
             {" 1  WINZIP55.ZIP  WinZip 5.5\n", " 2. PKZ204G.EXE   PKZip\n", "* ARJ241A.EXE   ARJ\n",
              "12 files in this area\n"},
             {Entry("WINZIP55.ZIP", "", "", "WinZip 5.5"), Entry("PKZ204G.EXE", "", "", "PKZip"),
              Entry("ARJ241A.EXE", "", "", "ARJ")}},
        Case{"bytes above 127 in a name",
             {"M\x9aLLER.ZIP 1 x\n", "\x84\x94\x81.TXT 2 y\n"},
             {Entry("M\x9aLLER.ZIP", "1", "", "x"), Entry("\x84\x94\x81.TXT", "2", "", "y")}},
        Case{"a name without extension is an entry where it carries the list's columns",
             {"FOO.ZIP 12345 01-01-94 a\n", "README 200 01-02-94 Read this first\n", "Games for kids\n",
              "MAKEFILE 300 b\n"},
             {Entry("FOO.ZIP", "12345", "940101", "a"), Entry("README", "200", "940102", "Read this first"),
              Entry("MAKEFILE", "300", "", "b")}},
        Case{"where it has no size or date, with its description set apart as the list's columns are",
             {"FOO.ZIP        12345 01-01-94 a\n", "BAR.ZIP          200 01-02-94 b\n",
              "README                         Read this first\n", "Total 12 files\n", "Games for kids\n"},
             {Entry("FOO.ZIP", "12345", "940101", "a"), Entry("BAR.ZIP", "200", "940102", "b"),
              Entry("README", "", "", "Read this first")}},
        Case{"in a list of descriptions, where its description stands where the list's do",
             {"FOO.ZIP     a\n", "BAR.ZIP     b\n", "README      Read this first\n", "Games for kids\n",
              "Note that  this is no entry\n"},
             {Entry("FOO.ZIP", "", "", "a"), Entry("BAR.ZIP", "", "", "b"),
              Entry("README", "", "", "Read this first")}},
        Case{"a long name keeps its extension and starts the description whole",
             {"thisisalongname.zip 1 x\n", "verylongnamewithoutdot 2 y\n", "\"My Long File.zip\" 3 z\n",
              "index.html 4 w\n", "a.verylongext 5 v\n"},
             {Entry("thisisal.zip", "1", "", "thisisalongname.zip x"),
              Entry("verylongname", "2", "", "verylongnamewithoutdot y"),
              Entry("My Long.zip", "3", "", "My Long File.zip z"), Entry("index.html", "4", "", "w"),
              Entry("a.verylongex", "5", "", "a.verylongext v")}}));

// A line that gives no record can still matter to the entry above it. In the box case the frame
// and the dashes add no text but leave A.ZIP open, so "| carried" still joins and the result is
// "Foo 1.0 carried". The indented column heading closes B.ZIP, and "| not carried" is lost. An
// indented count such as "12 files, 1,234 bytes" looks like a continuation but must not become
// part of C.ZIP's description.
INSTANTIATE_TEST_SUITE_P(
    Skipped, BbsLines,
    ::testing::Values(
        Case{"blank lines, rulers, comments, column headings and titles give nothing",
             {"\n", " \t \r\n", std::string(78, '=') + "\r\n", std::string(78, '-') + "\n", "_____\n",
              "*****\n", "\xc4\xc4\xc4\xc4\xc4\xc4\n", "  \xcd\xcd\xcd\xcd\n", "; comment\n", "* comment *\n",
              "Filename     Size   Date     Description\n", "File Name  Bytes  Uploaded  Description\n",
              "Filename.Ext  Size  Date  Description\n", "============ ====== ======== ===========\n",
              "Utilities for the Z80\n", "Name\n", "-----\n", "A.ZIP 1 01-01-94 x\n"},
             {Entry("A.ZIP", "1", "940101", "x")}},
        Case{"first words that are no file name",
             {"A.ZIP 1 x\n", "A+B.ZIP 1 x\n", "A/P 1 x\n", "A,B 1 x\n", ".ZIP 1 x\n", "1.2 1 x\n",
              "1994 1 x\n"},
             {Entry("A.ZIP", "1", "", "x")}},
        Case{"a banner that starts with a name, in a list of columns",
             {"FILES.BBS created by FileMgr 2.1 for The Attic\n", "A.ZIP        1200 03-15-94 a\n",
              "B.ZIP        1300 03-16-94 b\n"},
             {Entry("A.ZIP", "1200", "940315", "a"), Entry("B.ZIP", "1300", "940316", "b")}},
        Case{"column headings in words we do not know, over a ruler",
             {"Fichier          Octets  Jour      Remarque\n", "=============== ======= ========= ========\n",
              "A.ZIP             1200  03-15-94  a\n", "README            1300  03-16-94  b\n",
              "=========================================\n"},
             {Entry("A.ZIP", "1200", "940315", "a"), Entry("README", "1300", "940316", "b")}},
        Case{"a text that is no file list gives nothing",
             {"This is a letter to the sysop.\n", "It has no files in it at all, only words\n",
              "and a few lines of them.\n", "\n", "Regards, John\n"},
             {}},
        Case{"an indented ruler or box in a description is left out of it; headings and counts end it",
             {"A.ZIP 1 01-01-94 \xda\xc4\xc4\xc4\xc4\xc4\xc4\xbf\n", "    \xb3 Foo 1.0 \xb3\n",
              "    \xc0\xc4\xc4\xc4\xc4\xc4\xc4\xd9\n", "    ------------------\n", "   | carried\n",
              "B.ZIP 2 01-02-94 b\n", "    Filename   Size   Date\n", "   | not carried\n",
              "C.ZIP 3 01-03-94 c\n", "       12 files, 1,234 bytes\n"},
             {Entry("A.ZIP", "1", "940101", "Foo 1.0 carried"), Entry("B.ZIP", "2", "940102", "b"),
              Entry("C.ZIP", "3", "940103", "c")}}));

// Each piece is trimmed, loses one leading marker at most and is joined with one space. So "  ||
// y" leaves "| y", and the description becomes "x | y". Joining stops at 64 characters: sixty
// letters and the space make 61, which leaves room for "abc" out of "abcdefgh", and the later
// "more" finds none. A blank line or a comment closes the entry, and continuations after it are
// skipped until the next entry.
INSTANTIATE_TEST_SUITE_P(
    Continuations, BbsLines,
    ::testing::Values(
        Case{"with a | marker, a + marker or none, indented by spaces or tabs",
             {"A.ZIP 1 01-01-90 First\n", "                  | second\r\n", "   +\tthird  \n", "\t\tfourth\n",
              "B.ZIP 2 next\n"},
             {Entry("A.ZIP", "1", "900101", "First second third fourth"), Entry("B.ZIP", "2", "", "next")}},
        Case{"marks in the first column",
             {"A.ZIP 1 01-01-90 First\n", "+second\n", "|third\n", "| fourth\n", "B.ZIP 2 next\n"},
             {Entry("A.ZIP", "1", "900101", "First second third fourth"), Entry("B.ZIP", "2", "", "next")}},
        Case{"only one marker is dropped, and a marker with nothing after it adds nothing",
             {"A.ZIP x\n", "  || y\n", "  |\n", "  +   \r\n", "  | \t\n"},
             {Entry("A.ZIP", "", "", "x | y")}},
        Case{"a description made of continuation lines only",
             {"A.ZIP 1 01-01-90\n", "   | text\n", "   | more\n", "B.ZIP 2 01-01-90\n", "   b\n"},
             {Entry("A.ZIP", "1", "900101", "text more"), Entry("B.ZIP", "2", "900101", "b")}},
        Case{"a continuation reaches as far as the field and is cut there",
             {"A.ZIP " + std::string(60, 'd') + "\n", "  | abcdefgh\n", "  | more\n", "B.ZIP " + k64 + "\n",
              "  | lost\n"},
             {Entry("A.ZIP", "", "", std::string(60, 'd') + " abc"), Entry("B.ZIP", "", "", k64)}},
        Case{"a continuation with no entry right above it is skipped",
             {"   | at the top\n", "A.ZIP x\n", "\n", "   | after a blank line\n", "B.ZIP y\n", "; note\n",
              "   | after a comment\n"},
             {Entry("A.ZIP", "", "", "x"), Entry("B.ZIP", "", "", "y")}},
        Case{"a list whose entries are all indented by one space",
             {" A.ZIP 1 01-01-90 a\n", "      | more\n", " B.ZIP 2 01-01-90 b\n", " C.ZIP 3 01-01-90 c\n"},
             {Entry("A.ZIP", "1", "900101", "a more"), Entry("B.ZIP", "2", "900101", "b"),
              Entry("C.ZIP", "3", "900101", "c")}}));

// A heading replaces the directory for the entries below it. The name is cut to twenty characters,
// and a pattern at the end of a path is passed over, so "C:\DOS\*.*" gives DOS. Plain titles count
// only in a list that has several: one banner or one numbered line over the whole list leaves
// AREA7. A path written in front of a name holds for that line alone, so PKZ204G.EXE, which has
// none, falls back to AREA7 after the two entries with paths.
INSTANTIATE_TEST_SUITE_P(
    Areas, BbsLines,
    ::testing::Values(
        Case{"path lines name the area by their last component",
             {"b:\\games\\arcade:\n", "A.ZIP 1 a\n", "/pub/utils:\n", "B.ZIP 2 b\n",
              "Directory of C:\\DOS\\*.*\n", "C.ZIP 3 c\n", "\\a_folder_of_25_characters\n", "D.ZIP 4 d\n"},
             {Entry("A.ZIP", "1", "", "a", "arcade"), Entry("B.ZIP", "2", "", "b", "utils"),
              Entry("C.ZIP", "3", "", "c", "DOS"), Entry("D.ZIP", "4", "", "d", "a_folder_of_25_chara")}},
        Case{"area headings by number, with a title or without",
             {"Area 12: Games\n", "A.ZIP 1 a\n", "File Area #3 - Utilities for DOS\n", "B.ZIP 2 b\n",
              "AREA 4\n", "C.ZIP 3 c\n", "=== Area 5 : Fonts ===\n", "D.ZIP 4 d\n",
              "        Files in area #6 : Games\n", "E.ZIP 5 e\n"},
             {Entry("A.ZIP", "1", "", "a", "Games"), Entry("B.ZIP", "2", "", "b", "Utilities for DOS"),
              Entry("C.ZIP", "3", "", "c", "AREA 4"), Entry("D.ZIP", "4", "", "d", "Fonts"),
              Entry("E.ZIP", "5", "", "e", "Games")}},
        Case{"titles followed by rulers name the areas of a list of several",
             {"Games and puzzles\n", "-----------------\n", "A.ZIP 1 a\n", "\n", "   Utilities\n",
              "   =========\n", "B.ZIP 2 b\n", "\xcd\xcd\xcd\xcd\xcd\n", "\xba Fonts \xba\n",
              "\xcd\xcd\xcd\xcd\xcd\n", "C.ZIP 3 c\n"},
             {Entry("A.ZIP", "1", "", "a", "Games and puzzles"), Entry("B.ZIP", "2", "", "b", "Utilities"),
              Entry("C.ZIP", "3", "", "c", "Fonts")}},
        Case{"a centred area heading, a count after its title, titles ending with a colon",
             {"      Area 1 - Games (23 files)\n", "A.ZIP 1 a\n", "Windows tools:\n", "B.ZIP 2 b\n", "Fonts:\n",
              "C.ZIP 3 c\n"},
             {Entry("A.ZIP", "1", "", "a", "Games"), Entry("B.ZIP", "2", "", "b", "Windows tools"),
              Entry("C.ZIP", "3", "", "c", "Fonts")}},
        Case{"a name written with its path takes its folder as its area; a colon after a name",
             {"\\GAMES\\ARCADE\\PACMAN.ZIP 1234 01-01-94 Pac\n", "/pub/utils/list.zip 200 01-02-94 Lister\n",
              "PKZ204G.EXE: 300 01-03-94 PKZip\n"},
             {Entry("PACMAN.ZIP", "1234", "940101", "Pac", "ARCADE"), Entry("list.zip", "200", "940102", "Lister", "utils"),
              Entry("PKZ204G.EXE", "300", "940103", "PKZip")}},
        Case{"one banner over a list of one area leaves the folder's name",
             {"==========================\n", "   The Best BBS in Town\n", "==========================\n",
              "A.ZIP 1 a\n", "B.ZIP 2 b\n"},
             {Entry("A.ZIP", "1", "", "a"), Entry("B.ZIP", "2", "", "b")}},
        Case{"numbered titles and framed titles without a ruler name the areas of a list of several",
             {"[1] Utilities\n", "A.ZIP 1 a\n", "[2] Games (12 files)\n", "B.ZIP 2 b\n", "3. Fonts\n", "C.ZIP 3 c\n",
              "4) Disk tools\n", "D.ZIP 4 d\n", "--- Ham radio ---\n", "E.ZIP 5 e\n"},
             {Entry("A.ZIP", "1", "", "a", "Utilities"), Entry("B.ZIP", "2", "", "b", "Games"),
              Entry("C.ZIP", "3", "", "c", "Fonts"), Entry("D.ZIP", "4", "", "d", "Disk tools"),
              Entry("E.ZIP", "5", "", "e", "Ham radio")}},
        Case{"one numbered title over a list leaves the folder's name",
             {"1. Read the rules first\n", "A.ZIP 1 a\n", "B.ZIP 2 b\n"},
             {Entry("A.ZIP", "1", "", "a"), Entry("B.ZIP", "2", "", "b")}},
        Case{"a ruler after an entry's last line makes no title of it",
             {"Games\n", "-----\n", "A.ZIP 1 a\n", "    more of a\n", "--------------\n", "Tools\n",
              "-----\n", "B.ZIP 2 b\n"},
             {Entry("A.ZIP", "1", "", "a more of a", "Games"), Entry("B.ZIP", "2", "", "b", "Tools")}}));

// An entry is complete only when the line after it is not a continuation, or at the end.
TEST(BbsLines, AnEntryComesOutWithTheLineThatEndsIt) {
  auto out =
      FeedTimed({"A.ZIP a\n", "  | more\n", "B.ZIP b\n", "C.ZIP c\n", "\n", "D.ZIP d\n", "  | last\n"});
  std::vector<std::size_t> when;
  for (auto& [line, record] : out) when.push_back(line);
  EXPECT_EQ(when, (std::vector<std::size_t>{2, 3, 4, 7}));
  // ASSERT stops the test here if a record is missing, since out[3] below would otherwise be read
  // past the end of the vector.
  ASSERT_EQ(out.size(), 4u);
  // The entry that the end delivers must have its continuation too, not only its first line.
  EXPECT_EQ(out[3].second, Record(Entry("D.ZIP", "", "", "d last")));
}

// The records have a fixed length, so neither empty nor overlong input may change it.
TEST(BbsLines, EveryRecordIs118Long) {
  // The three lines go to the extremes. The first fills the name with twelve characters, the size
  // with seven digits and the description with 64. The second leaves all but the name blank. The
  // third has a quoted name of 154 characters, which has to be cut in the name field and again,
  // together with the text after it, in the description.
  for (const std::string& r : Feed({"ABCDEFGH.XYZ 1234567 12-31-99 " + k64 + "\n", "A.B\n",
                                    "\"" + std::string(150, 'n') + ".zip\" 1 " + k64 + "\n"})) {
    EXPECT_EQ(r.size(), std::size_t(FILTER_RECORD_LENGTH)) << r;
  }
}

// A name needs a letter somewhere, before or after the dot: "1.A" is one, while "1.2" and "1994"
// are not, which keeps version numbers and years at the start of a line from being read as
// entries. Whether it has an extension is reported apart, because a name without one needs more
// proof from its line.
TEST(BbsFileNames, NeedALetterAndTellTheirExtension) {
  for (const char* with : {"A.B", "ABCDEFGH.XYZ", "a.b", "1.A", "~$A.{}", "long-name.html", "x.tar.gz"}) {
    // Starts as the opposite of what is expected, so the test fails if the function leaves it
    // untouched. The loop below does the same the other way round.
    bool extension = false;
    EXPECT_TRUE(BbsIsFileName(with, &extension)) << with;
    EXPECT_TRUE(extension) << with;
  }
  // These are names all the same, but what follows the dot is missing or too long to be an
  // extension: "TOOLONG" has seven letters, while the "html" above, with four, passes. Two dots in
  // a row don't make an extension either, though "x.tar.gz" with its dots apart has one.
  for (const char* without : {"A", "README", "README.", "Games", "A.TOOLONG", "etc..", "A..B"}) {
    bool extension = true;
    EXPECT_TRUE(BbsIsFileName(without, &extension)) << without;
    EXPECT_FALSE(extension) << without;
  }
  // Refused for one of three reasons: no letter at all, nothing in front of the only dot, or a
  // character that can't stand in a name, such as the space, the path separators, the wildcards
  // and the plus sign.
  for (const char* bad : {"", ".", ".A", "1.2", "1994", "-----", "A B", "A*B", "A?", "A/B", "A\\B", "A:B",
                          "A\"B", "A|B", "A<B", "A=B", "A[B]", "A;B", "A+B"}) {
    // The second argument can be left out when only the yes or no matters.
    EXPECT_FALSE(BbsIsFileName(bad)) << bad;
  }
}

// The image filter reads a FILES.BBS held in memory: names and descriptions whole.
TEST(BbsForEachEntry, GivesWholeNamesAndDescriptions) {
  // The text has what a real listing has around its entries: a comment, a column heading, a
  // continuation and a last line without a line end, which must still be delivered.
  const std::string text =
      "; a folder of a disc\r\n"
      "Filename     Size  Date      Description\r\n"
      "thisisalongname.zip 12K 01-01-94 " +
      k64 + "\r\n" + "                                | and on\r\n" +
      "SHORT.ZIP    1     01-02-94  Short\r\n"
      "NODESC.ZIP   2     01-03-94\n";
  std::vector<std::pair<std::string, std::string>> seen;
  // The lambda captures nothing and gets the vector through the context pointer, so it can be
  // passed as a plain function.
  BbsForEachEntry(text, &seen, [](void* context, std::string_view name, std::string_view description) {
    // The cast has to name the exact type of `seen`, because the compiler can't check it through
    // void*. The views are copied into strings, so the results don't depend on how long the text
    // behind them lasts.
    static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(name, description);
  });
  // The limits of a record don't apply here. The first name keeps all its nineteen characters and
  // isn't repeated in the description, which runs to 64 + 7 = 71 characters. The rounded size
  // "12K", which a record would put in front of the description, is left out.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"thisisalongname.zip", k64 + " and on"}, {"SHORT.ZIP", "Short"}, {"NODESC.ZIP", ""}};
  EXPECT_EQ(seen, expected);
  seen.clear();
  // An empty text must end without a single call, so the callback does nothing but fail.
  BbsForEachEntry("", &seen, [](void*, std::string_view, std::string_view) { ADD_FAILURE(); });
}

// The path of the listing as it was given, the folder it is relative to, and the directory name
// expected from both. An absolute path makes `current` irrelevant.
struct Folder {
  const char* path;
  const char* current;
  const char* directory;
};

TEST(BbsListingFolder, IsTheLastComponentOfTheListingsFolderInCodePage437) {
  // Dots are resolved before the last component is taken: "../FILES.BBS" in /srv/GAMES/old gives
  // GAMES, and "a/b/.." gives a. A listing in the root has no folder to name, so the result is
  // empty. The names are read as UTF-8: the two bytes c3 a9 become the single byte 82, a character
  // that code page 437 lacks becomes one question mark however many bytes it had, and so does a
  // byte that is not valid UTF-8.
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
      {"/srv/caf\xc3\xa9/FILES.BBS", "/", "caf\x82"},
      {"/srv/\xe6\x97\xa5\xe6\x9c\xac/FILES.BBS", "/", "??"},
      // Twenty characters of two bytes each: cut after the twentieth character, not the tenth.
      {"/srv/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9/FILES.BBS",
       "/", "\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82\x82"},
      {"/srv/bad\xff/FILES.BBS", "/", "bad?"},
  };
  for (const Folder& c : cases) {
    // Room for twenty characters and the terminator.
    char directory[21];
    // Filled with a letter first, so that a result left unwritten can't pass for the empty string
    // that the root cases expect.
    std::memset(directory, 'X', sizeof directory);
    BbsListingFolder(c.path, c.current, directory);
    EXPECT_STREQ(directory, c.directory) << c.path << " in " << c.current;
  }
}

}  // namespace
