// vantro-cli `search` and `report` over a small catalog imported through the test filter.
#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The Name column of a tsv result, header row left out.
std::vector<std::string> NamesOf(const std::string& tsv) {
  // Callers have to ask for the default tsv columns with the header row, since the name is taken
  // by place and not by heading. Empty output gives an empty list.
  std::vector<std::string> names;
  std::istringstream lines(tsv);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream cells(line);
    std::string cell;
    // Drive and Directory are read and overwritten, so cell ends up holding the third column. For
    // "\tUTIL\tARJ.EXE\t241" it is "", then UTIL, then ARJ.EXE. Splitting at tabs works because a
    // tab inside a value is written as a backslash and a t.
    for (int i = 0; i < 3; ++i) std::getline(cells, cell, '\t');
    names.push_back(cell);
  }
  return names;
}

// Counts newline characters, so a last line without one is not counted. A tsv result with its
// header gives one more than the number of hits.
size_t LineCount(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class CliSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder;
    // The rows come back in this order and are numbered from 0, so ARJ.EXE is index 1 and EDIT.ZIP
    // index 4. They differ on purpose-bearing points: zip in upper and lower case, a quoted word
    // after a comma, a missing date, a date in 2000, and a tab and backslash inside values.
    const std::string listing = folder_->Write("fixture.tst",
                                               "R UTIL|PKZIP.EXE|204|42000|B|930115|PKZIP archiver\n"
                                               "R UTIL|ARJ.EXE|241|50000|B|940301|ARJ archiver, \"fast\"\n"
                                               "R GAMES|CHESS.ZIP||9000|B|920610|Chess with pkzip inside\n"
                                               "R GAMES|ZIPPER.ZIP||100|B||no date at all\n"
                                               "R TEXT|EDIT.ZIP||800|B|000101|Editor from 2000\n"
                                               "R TEXT|T\tB.TXT||1|B|950505|back\\slash and\ttab\n");
    catalog_ = folder_->File("fixture.dbf");
    ASSERT_EQ(RunCli({"import", "--filter", TEST_FILTER_PATH, listing, catalog_}).status, 0);
    many_ = folder_->File("many.dbf");
    // This one line makes the test filter produce 600 records named F1 to F600, enough to pass the
    // default limit of 500.
    ASSERT_EQ(
        RunCli({"import", "--filter", TEST_FILTER_PATH, folder_->Write("many.tst", "N 600 MANY\n"), many_})
            .status,
        0);
  }
  static void TearDownTestSuite() { delete folder_; }

  static CliRun Search(std::vector<std::string> options) {
    std::vector<std::string> args{"search", catalog_};
    args.insert(args.end(), options.begin(), options.end());
    return RunCli(args);
  }

  // Static because SetUpTestSuite runs before any test object exists. CliReport inherits these
  // members and the set-up, so its suite fills them again with a fresh folder and fresh catalogs.
  static ScratchFolder* folder_;
  static std::string catalog_;
  static std::string many_;
};
ScratchFolder* CliSearch::folder_ = nullptr;
std::string CliSearch::catalog_;
std::string CliSearch::many_;

TEST_F(CliSearch, HitsAndTheirOrderForEachCriterion) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> names;
  };
  // Hits are expected in catalog order. With --from 930101, CHESS.ZIP (920610) drops out, while
  // ZIPPER.ZIP stays for want of a date. GAMES with 15 blanks is 20 characters, the full width of
  // the Directory field. No name shows a blank, yet " " finds all six: the raw form has names
  // padded with blanks to 12 characters.
  const Case cases[] = {
      {{"--desc", "zip"}, {"PKZIP.EXE", "CHESS.ZIP"}},
      {{"--desc", "zip", "--case"}, {"CHESS.ZIP"}},
      {{"--name", "zip"}, {"PKZIP.EXE", "CHESS.ZIP", "ZIPPER.ZIP", "EDIT.ZIP"}},
      {{"--name", "zip", "--from", "930101"}, {"PKZIP.EXE", "ZIPPER.ZIP", "EDIT.ZIP"}},  // no date passes
      {{"--name", ".", "--to", "931231"}, {"PKZIP.EXE", "CHESS.ZIP", "ZIPPER.ZIP"}},
      // Two-digit years 00 to 39 are 2000 to 2039: a range across 2000 holds both sides.
      {{"--name", ".", "--from", "950101", "--to", "000131"}, {"ZIPPER.ZIP", "EDIT.ZIP", "T\\tB.TXT"}},
      {{"--name", ".", "--from", "000101"}, {"ZIPPER.ZIP", "EDIT.ZIP"}},
      {{"--name", ".", "--from", "991201", "--to", "391231"}, {"ZIPPER.ZIP", "EDIT.ZIP"}},
      {{"--dir", "UTIL", "--name", "arj"}, {"ARJ.EXE"}},
      {{"--dir", "GAMES               "}, {"CHESS.ZIP", "ZIPPER.ZIP"}},
      {{"--dir", "GAMES                "}, {}},  // one space more than the field holds
      {{"--name", " "}, {"PKZIP.EXE", "ARJ.EXE", "CHESS.ZIP", "ZIPPER.ZIP", "EDIT.ZIP", "T\\tB.TXT"}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.options) joined += "[" + a + "] ";
    SCOPED_TRACE(joined);
    std::vector<std::string> options = c.options;
    // NamesOf can split this form only, so it is forced here and not repeated in each case.
    options.insert(options.end(), {"--format", "tsv"});
    const CliRun run = Search(options);
    EXPECT_EQ(run.status, c.names.empty() ? 1 : 0) << run.err;  // 1: nothing found, as grep
    EXPECT_EQ(NamesOf(run.out), c.names);
  }
}

TEST_F(CliSearch, DatesAsTheDesktopTakesThemOrIso) {
  struct Case {
    std::string from, to;
    std::vector<std::string> names;  // the hits; empty with status 2: refused
    int status;
  };
  // Six digits need not name a real day: 400000 is accepted and falls in 1940, before every dated
  // record, which leaves the undated ZIPPER.ZIP. The ISO form is checked against the calendar and
  // must lie in 1940 to 2039, the years two digits can express. Other lengths, a colon or a
  // one-digit month are refused.
  const Case cases[] = {
      {"940101", "", {"ARJ.EXE", "ZIPPER.ZIP", "EDIT.ZIP", "T\\tB.TXT"}, 0},
      {"1994-01-01", "", {"ARJ.EXE", "ZIPPER.ZIP", "EDIT.ZIP", "T\\tB.TXT"}, 0},
      {"2000-01-01", "", {"ZIPPER.ZIP", "EDIT.ZIP"}, 0},
      {"1993-01-15", "1994-03-01", {"PKZIP.EXE", "ARJ.EXE", "ZIPPER.ZIP"}, 0},
      {"", "1992-06-10", {"CHESS.ZIP", "ZIPPER.ZIP"}, 0},
      {"", "", {"PKZIP.EXE", "ARJ.EXE", "CHESS.ZIP", "ZIPPER.ZIP", "EDIT.ZIP", "T\\tB.TXT"}, 0},
      {"", "400000", {"ZIPPER.ZIP"}, 0},
      {"391231", "", {"ZIPPER.ZIP"}, 0},  // 2039
      {"0:0000", "", {}, 2},
      {"9401", "", {}, 2},
      {"", "1234567", {}, 2},
      {"1994-02-30", "", {}, 2},  // no such day
      {"1996-02-29", "", {"ZIPPER.ZIP", "EDIT.ZIP"}, 0},  // a leap day
      {"1995-02-29", "", {}, 2},
      {"1939-12-31", "", {}, 2},  // six characters cannot name it
      {"2040-01-01", "", {}, 2},
      {"1994-3-15", "", {}, 2},
      {"94-03-15", "", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + "/" + c.to);
    // Both options are passed even when their text is empty. An empty date sets no bound, as the
    // row with two empty dates shows by finding all six records.
    const CliRun run = Search({"--name", " ", "--from", c.from, "--to", c.to, "--format", "tsv"});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 2) {
      // A refused case fills in one of the two dates, so the one that is not empty tells which
      // option the message must name. A new case with two dates and status 2 would need a
      // different rule here.
      const bool from = !c.from.empty();
      EXPECT_EQ(run.err, std::string("vantro-cli: ") + (from ? "--from" : "--to") +
                             ": expected a date as YYMMDD or YYYY-MM-DD, got " + (from ? c.from : c.to) + "\n");
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(NamesOf(run.out), c.names);
    }
  }
}

TEST_F(CliSearch, ExitStatusIsZeroForHitsOneForNoneTwoForAnError) {
  const std::string none = folder_->File("none.dbf");
  const std::string folder = folder_->File("folder.dbf");
  // A path that exists but is a folder must be reported with its own reason, apart from the
  // missing file none.dbf.
  mkdir(folder.c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Finding nothing is an outcome and not an error, so status 1 comes with empty standard error,
  // with and without --count. Status 2 takes precedence over hits: the search of none.dbf and the
  // fixture together finds ARJ.EXE and still ends with 2.
  const Case cases[] = {
      {{"search", catalog_, "--name", "ARJ"}, 0, ""},
      {{"search", catalog_, "--name", "nothing-like-this"}, 1, ""},
      {{"search", catalog_, "--name", "nothing-like-this", "--count"}, 1, ""},
      {{"search", none, "--name", "X"}, 2, "vantro-cli: cannot open the catalog: " + none + ": No such file or directory\n"},
      {{"search", folder, "--name", "X"}, 2, "vantro-cli: cannot open the catalog: " + folder + ": Is a directory\n"},
      // Hits in one catalog do not hide the error of another.
      {{"search", none, catalog_, "--name", "ARJ", "--count"}, 2,
       "vantro-cli: cannot open the catalog: " + none + ": No such file or directory\n"},
      {{"search", catalog_}, 2, "vantro-cli: give at least one of --dir, --name and --desc: a search without one finds nothing\n"},
      {{"search", catalog_, "--name", "X", "--bogus"}, 2, "vantro-cli: Unknown option: --bogus\nRun with --help for more information.\n"},
      {{"search", catalog_, "--name", "X", "--fields", "Name,Bogus"}, 2,
       "vantro-cli: --fields: no field Bogus (the fields are catalog, Drive, Directory, Name, Version, Size, Type, Date, "
       "Descript, index, status, record)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(CliSearch, NoLimitIntoAPipeFiveHundredOnATerminal) {
  // Into a pipe or a file every hit is written.
  CliRun run = RunCli({"search", many_, "--name", "F", "--format", "tsv"});
  EXPECT_EQ(run.status, 0);
  // The header row and 600 hits.
  EXPECT_EQ(LineCount(run.out), 601u);
  EXPECT_EQ(NamesOf(run.out).back(), "F600");
  EXPECT_EQ(run.err, "");
  // A limit given holds, and the last line on standard error says what it cut.
  run = RunCli({"search", many_, "--name", "F", "--format", "tsv", "--limit", "500"});
  EXPECT_EQ(LineCount(run.out), 501u);
  EXPECT_EQ(run.err, "vantro-cli: only the first 500 of 600 hits shown; --limit 0 shows them all\n");
  run = RunCli({"search", many_, "--limit", "7", "--name", "F", "--format", "jsonl"});
  // JSON Lines has no header row, so the limit of 7 gives exactly 7 lines. Here --limit stands
  // before --name, which must make no difference.
  EXPECT_EQ(LineCount(run.out), 7u);
  EXPECT_EQ(run.err, "vantro-cli: only the first 7 of 600 hits shown; --limit 0 shows them all\n");
  // Where a person reads, 500 unless told otherwise.
  run = RunCliOnTerminal({"search", many_, "--name", "F", "--format", "tsv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(LineCount(run.out), 501u);
  EXPECT_EQ(run.err, "vantro-cli: only the first 500 of 600 hits shown; --limit 0 shows them all\n");
  run = RunCliOnTerminal({"search", many_, "--name", "F", "--format", "tsv", "--limit", "0"});
  EXPECT_EQ(LineCount(run.out), 601u);
  EXPECT_EQ(run.err, "");
  // --count counts every hit, on a terminal too, unless a limit is given.
  run = RunCliOnTerminal({"search", many_, "--name", "F", "--count"});
  // The exact comparison relies on the pseudo-terminal being raw; otherwise it would turn the
  // newline into a carriage return and newline.
  EXPECT_EQ(run.out, "600\n");
  run = RunCli({"search", many_, "--name", "F", "--count", "--limit", "20"});
  // A limit caps the number printed as well, and the note then says counted where a listing says
  // shown.
  EXPECT_EQ(run.out, "20\n");
  EXPECT_EQ(run.err, "vantro-cli: only the first 20 of 600 hits counted\n");
}

TEST_F(CliSearch, FieldsAndNoHeaderChooseTheColumns) {
  // Field names are accepted in any case and the columns follow the order asked for, not the
  // catalog's. ZIPPER.ZIP has no date, so its line starts with an empty cell. Lines in csv end in
  // a carriage return and newline.
  CliRun run = Search({"--name", "zip", "--format", "csv", "--fields", "date,Name", "--no-header"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "930115,PKZIP.EXE\r\n920610,CHESS.ZIP\r\n,ZIPPER.ZIP\r\n000101,EDIT.ZIP\r\n");
  run = Search({"--name", "ARJ", "--format", "tsv", "--fields", "index,Name,status"});
  // The status of this record is a single blank, and it is kept: the line ends in a tab and a
  // space.
  EXPECT_EQ(run.out, "index\tName\tstatus\n1\tARJ.EXE\t \n");
  // A repeated --fields adds to the list and does not replace it.
  run = Search({"--name", "ARJ", "--format", "jsonl", "--fields", "Name", "--fields", "Size"});
  EXPECT_EQ(run.out, "{\"Name\":\"ARJ.EXE\",\"Size\":\"50000\"}\n");
  run = Search({"--name", "ARJ", "--fields", "Name,Type", "--no-header"});
  // Without --format the text form is used. The name is padded to its 12 characters and one blank
  // separates the columns, so six blanks follow the seven letters of ARJ.EXE.
  EXPECT_EQ(run.out, "ARJ.EXE      B\n");
  // One catalog has its catalog column too when it is asked for.
  run = Search({"--name", "ARJ", "--format", "csv", "--fields", "catalog,Name", "--no-header"});
  // The path is expected without csv quotes, and below without JSON escapes, so the scratch
  // folder's path must hold no comma, quote or backslash.
  EXPECT_EQ(run.out, catalog_ + ",ARJ.EXE\r\n");
  run = RunCli({"export", catalog_, "--format", "jsonl", "--fields", "Name,catalog"});
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "{\"Name\":\"PKZIP.EXE\",\"catalog\":\"" + catalog_ + "\"}");
}

TEST_F(CliSearch, WildcardsAreMatchedAsCharacters) {
  // Four names end in .ZIP, so a pattern match would find hits. None holds an asterisk, hence
  // status 1 and a hint on standard error.
  const CliRun run = Search({"--name", "*.ZIP"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: --name: * and ? are matched as themselves; the text is found anywhere in the name\n");
}

TEST_F(CliSearch, OnATerminalControlBytesAreEscapedAndMatchesColoured) {
  // The description holds an escape sequence, a bell and a delete byte. The blank after \x07 is
  // needed: a hex escape in a C++ string takes in all hex digits that follow, so the b and e of
  // bell would become part of it.
  const std::string listing = folder_->Write("controls.tst", "R UTIL|BELL.EXE||1|B|930115|ring \x1b[2J\x07 bell\x7f\n");
  const std::string catalog = folder_->File("controls.dbf");
  ASSERT_EQ(RunCli({"import", "--filter", TEST_FILTER_PATH, listing, catalog}).status, 0);
  // BELL is searched in capitals while the description has bell, so the coloured output also shows
  // that the record's own spelling is kept.
  const std::vector<std::string> args{"search", catalog, "--desc", "BELL", "--fields", "Name,Descript", "--no-header"};
  // Into a pipe the bytes are the catalog's.
  CliRun run = RunCli(args);
  EXPECT_EQ(run.out, "BELL.EXE     ring \x1b[2J\x07 bell\x7f\n");
  run = RunCliOnTerminal(args, {"NO_COLOR=1"});
  EXPECT_EQ(run.out, "BELL.EXE     ring \\x1b[2J\\x07 bell\\x7f\n");
  // By the NO_COLOR convention an empty value counts as not set. Giving it explicitly also
  // overrides a value the test itself may have been started with.
  run = RunCliOnTerminal(args, {"NO_COLOR="});
  // The colour codes written by the program reach the terminal as real escape bytes, while those
  // stored in the record become visible text. The two must not be mixed up by escaping after
  // colouring.
  EXPECT_EQ(run.out, "BELL.EXE     ring \\x1b[2J\\x07 \x1b[1;31mbell\x1b[m\\x7f\n");
  // In every form.
  std::vector<std::string> tsv = args;
  tsv.insert(tsv.end(), {"--format", "tsv"});
  EXPECT_EQ(RunCliOnTerminal(tsv).out, "BELL.EXE\tring \\x1b[2J\\x07 bell\\x7f\n");
  std::vector<std::string> json = args;
  json.insert(json.end(), {"--format", "jsonl"});
  // JSON requires bytes below 0x20 to be escaped wherever the output goes. The delete byte 0x7f is
  // allowed as it is, so it is escaped on a terminal and left alone in a pipe.
  EXPECT_EQ(RunCliOnTerminal(json).out, "{\"Name\":\"BELL.EXE\",\"Descript\":\"ring \\u001b[2J\\u0007 bell\\u007f\"}\n");
  EXPECT_EQ(RunCli(json).out, "{\"Name\":\"BELL.EXE\",\"Descript\":\"ring \\u001b[2J\\u0007 bell\x7f\"}\n");
}

TEST_F(CliSearch, TextFormAlignsTheFieldsUnderTheirNames) {
  const CliRun run = Search({"--name", "ARJ"});
  EXPECT_EQ(run.status, 0);
  // A column is as wide as its field or its heading, whichever is longer, plus one blank. Drive
  // holds 4 characters but its heading has 5, so UTIL starts after 6 blanks; Version holds 3 under
  // a heading of 7, so 241 is followed by 5. The last column is not padded.
  EXPECT_EQ(run.out,
            "Drive Directory            Name         Version Size    Type Date   Descript\n"
            "      UTIL                 ARJ.EXE      241     50000   B    940301 ARJ archiver, \"fast\"\n");
}

TEST_F(CliSearch, TsvEscapesAndRawAddsTheStoredBytes) {
  // The search text holds a real tab and is compared with the stored name; the escape appears in
  // the output only.
  CliRun run = Search({"--name", "T\tB", "--format", "tsv"});
  EXPECT_EQ(run.out,
            "Drive\tDirectory\tName\tVersion\tSize\tType\tDate\tDescript\n"
            "\tTEXT\tT\\tB.TXT\t\t1\tB\t950505\tback\\\\slash and\\ttab\n");

  run = Search({"--name", "EDIT", "--format", "jsonl", "--raw"});
  // The stored record, piece by piece: status 1, Drive 4, Directory 20, Name 12, Version 3, Size
  // 7, Type 1, Date 6 and Descript 64, together 118 bytes. The size check below catches a
  // miscounted blank before it shows up as a puzzling difference in the hex text.
  const std::string record = " " + std::string(4, ' ') + "TEXT" + std::string(16, ' ') + "EDIT.ZIP    " +
                             "   " + "800    " + "B" + "000101" + "Editor from 2000" + std::string(48, ' ');
  ASSERT_EQ(record.size(), 118u);
  std::string hex;
  // Unsigned, so that a byte of 0x80 or more would not be sign-extended into more than two hex
  // digits.
  for (unsigned char c : record) {
    char pair[3];
    snprintf(pair, sizeof pair, "%02x", c);
    hex += pair;
  }
  // With --raw the values keep their padding, and index, status and the whole record in hex follow
  // the fields. The index is a JSON number and the others are strings.
  EXPECT_EQ(run.out,
            "{\"Drive\":\"    \",\"Directory\":\"TEXT                \",\"Name\":\"EDIT.ZIP    \","
            "\"Version\":\"   \",\"Size\":\"800    "
            "\",\"Type\":\"B\",\"Date\":\"000101\",\"Descript\":\"Editor from 2000" +
                std::string(48, ' ') + "\",\"index\":4,\"status\":\" \",\"record\":\"" + hex + "\"}\n");
}

// Python's csv module reads back exactly the values that the JSON Lines form gives.
TEST_F(CliSearch, CsvParsedByPythonEqualsJson) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "plain");
    std::vector<std::string> csvArgs{"--name", " ", "--format", "csv"},
        jsonArgs{"--name", " ", "--format", "jsonl"};
    if (raw) {
      csvArgs.push_back("--raw");
      jsonArgs.push_back("--raw");
    }
    const std::string csvPath = folder_->Write("hits.csv", Search(csvArgs).out);
    const std::string jsonPath = folder_->Write("hits.json", Search(jsonArgs).out);
    // Opening with newline='' leaves line ends to the csv module, as it requires. The str() call
    // is needed because --raw gives index as a number in JSON, while csv yields text. Comparing
    // dictionaries checks the headings along with the values, and the row count rules out two
    // empty lists being equal.
    const CliRun check = RunPython(
        "import csv, json, sys\n"
        "rows = list(csv.DictReader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
        "objs = [json.loads(l) for l in open(sys.argv[2], encoding='utf-8')]\n"
        "objs = [{k: str(v) for k, v in o.items()} for o in objs]\n"
        "print(len(rows), rows == objs)\n",
        {csvPath, jsonPath});
    EXPECT_EQ(check.out, "6 True\n") << check.err;
  }
}

class CliReport : public CliSearch {
 protected:
  static CliRun Report(const std::string& script, std::vector<std::string> options,
                       const std::string& cwd = "") {
    // The script file is written anew on each call, so a test can run several scripts in turn but
    // cannot go back to an earlier one by name.
    std::vector<std::string> args{"report", folder_->Write("script.rpt", script), catalog_};
    args.insert(args.end(), options.begin(), options.end());
    return RunCli(args, cwd);
  }
};

TEST_F(CliReport, ClipboardGoesToStandardOutputAndTheOutcomeToStandardError) {
  // A doubled backslash puts a backslash and an n into the script, which the report turns into a
  // line end. The single \n ends the script's own line.
  const std::string script = "device clipboard\nheader List\\n\nrecord %filename|\\n\nclose\n";
  CliRun run = Report(script, {"--name", "zip"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "List\nPKZIP.EXE|\nCHESS.ZIP|\nZIPPER.ZIP|\nEDIT.ZIP|\n");
  EXPECT_EQ(run.err, "vantro-cli: script succesful\n");

  // Marks count hits from 0, and the order in which they are given does not matter: 2,0 reports
  // PKZIP.EXE (0) before ZIPPER.ZIP (2).
  run = Report(script, {"--name", "zip", "--mark", "2,0"});
  EXPECT_EQ(run.out, "List\nPKZIP.EXE|\nZIPPER.ZIP|\n");
}

TEST_F(CliReport, MarksAndHitsThatGiveNothingToReport) {
  const std::string script = "device clipboard\nrecord %filename\\n\nclose\n";
  // With no hits at all, the range 0-3 gets the same message as all, not the one about a missing
  // hit.
  for (const char* mark : {"all", "0-3"}) {
    const CliRun run = Report(script, {"--name", "nothing-like-this", "--mark", mark});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vantro-cli: No records were marked for output\n");
  }
  // Four hits are numbered 0 to 3, so 4 is missing. Hit 1 exists but is not reported either: the
  // marks are checked before anything is written.
  CliRun run = Report(script, {"--name", "zip", "--mark", "1,4"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: --mark: there is no hit 4; the search found 4\n");
  EXPECT_EQ(run.out, "");
  // The hit named is the first one missing, also for ranges past what a results list holds.
  const std::pair<const char*, const char*> cases[] = {
      {"2-9", "4"}, {"600-700", "600"}, {"3,99999", "99999"}};
  for (const auto& [mark, missing] : cases) {
    SCOPED_TRACE(mark);
    run = Report(script, {"--name", "zip", "--mark", mark});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              std::string("vantro-cli: --mark: there is no hit ") + missing + "; the search found 4\n");
  }
}

// A report runs over the results list (500 hits) unless asked for more: --limit 0 reports on every
// hit, read again from the catalog, in the hit list's order, marks past 500 included; a limit
// that cut the hits is the last line on standard error.
TEST_F(CliReport, LimitZeroReportsOnEveryHit) {
  const std::string script =
      folder_->Write("count.rpt", "device clipboard\nrecord %record %filename\\n\nclose\n");
  // The expected text is built from what search prints, so the two commands are held to the same
  // order. Without the header, line i is hit i.
  const CliRun tsv = RunCli({"search", many_, "--name", "F", "--format", "tsv", "--no-header", "--fields", "name"});
  ASSERT_EQ(tsv.status, 0) << tsv.err;
  std::string expected;
  {
    std::istringstream lines(tsv.out);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
      char place[16];
      // %record prints the hit's place from 0, right-aligned in three columns, so the first line
      // is "  0 F1" and the last "599 F600".
      std::snprintf(place, sizeof place, "%3d", i);
      expected += std::string(place) + " " + line + "\n";
    }
  }
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 600);
  CliRun run = RunCli({"report", script, many_, "--name", "F", "--limit", "0"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Compared as a truth value so that a failure prints the first 400 characters and not all 600
  // lines.
  EXPECT_TRUE(run.out == expected) << run.out.substr(0, 400);
  EXPECT_EQ(run.err, "vantro-cli: script succesful\n");

  // Marks past what the results list holds pick those hits; one past the last is named.
  const std::string names = folder_->Write("names.rpt", "device clipboard\nrecord %filename\\n\nclose\n");
  // Places count from 0 and names from 1, so 599 is F600 and 550-551 are F551 and F552.
  run = RunCli({"report", names, many_, "--name", "F", "--limit", "0", "--mark", "599,0,550-551"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "F1\nF551\nF552\nF600\n");
  run = RunCli({"report", names, many_, "--name", "F", "--limit", "0", "--mark", "598-700"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: --mark: there is no hit 600; the search found 600\n");

  // The text is found anywhere in a name, so F59 gives itself and F590 to F599, eleven hits.
  run = RunCli({"report", names, many_, "--name", "F59", "--limit", "0"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "F59\nF590\nF591\nF592\nF593\nF594\nF595\nF596\nF597\nF598\nF599\n");
  run = RunCli({"report", names, many_, "--name", "F", "--limit", "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "F1\nF2\nF3\n");
  EXPECT_EQ(run.err, "vantro-cli: script succesful\nvantro-cli: only the first 3 of 600 hits reported\n");
  run = RunCli({"report", names, many_, "--name", "F", "--limit", "550"});
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 550);
  EXPECT_EQ(run.err, "vantro-cli: script succesful\nvantro-cli: only the first 550 of 600 hits reported\n");
  // The default of 500 applies here although standard output is not a terminal, unlike search,
  // which writes every hit into a pipe.
  run = RunCli({"report", names, many_, "--name", "F"});
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 500);
  EXPECT_EQ(run.err, "vantro-cli: script succesful\nvantro-cli: only the first 500 of 600 hits reported\n");
}

// "-" is standard input as the script and standard output as an output; --quiet leaves out
// "script succesful" but never an error.
TEST_F(CliReport, StandardInputAndOutputAndQuiet) {
  const std::string script = folder_->Write("piped.rpt", "device ask\nrecord %filename|\\n\nclose\n");
  // The child runs in the scratch folder so that, if "-" were taken for a file name, the file
  // would appear where the check below looks for it.
  CliRun run = RunCliWithInput({"report", "-", catalog_, "--name", "zip", "--out", "-", "-q"}, script,
                               folder_->path());
  EXPECT_EQ(run.status, 0) << run.err;
  // What goes through a device ask output has a carriage return before each newline, even on
  // standard output; clipboard text has the newline alone.
  EXPECT_EQ(run.out, "PKZIP.EXE|\r\nCHESS.ZIP|\r\nZIPPER.ZIP|\r\nEDIT.ZIP|\r\n");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(std::filesystem::exists(folder_->File("-")));
  // Without --out there is no answer for device ask, so the script fails at its first line. The
  // option --quiet is also accepted before the command's name.
  run = RunCliWithInput({"--quiet", "report", "-", catalog_, "--name", "zip"}, script);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "vantro-cli: Error in script: cannot open file at line 1\n");
}

TEST_F(CliReport, EachOutAnswersOneSaveDialog) {
  const std::string script =
      "device ask Text files (*.txt)|*.txt|\nheader first\\n\nclose\n"
      "device ask\nrecord %filename\\n\nclose\n";
  const std::string first = folder_->File("first.txt"), second = folder_->File("second.txt");
  CliRun run = Report(script, {"--name", "ARJ", "--out", first, "--out", second});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadAll(first), "first\r\n");
  EXPECT_EQ(ReadAll(second), "ARJ.EXE\r\n");

  run = Report(script, {"--name", "ARJ", "--out", first});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "vantro-cli: Error in script: cannot open file at line 4\n");
}

TEST_F(CliReport, TimeFixesTheRunStartThatRdateShows) {
  const CliRun run = Report("device clipboard\nheader %rdate\\n\nclose\n",
                            {"--name", "ARJ", "--time", "1994-03-15T10:20:30"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Tue Mar 15 10:20:30 1994\n");
}

TEST_F(CliReport, ScriptErrorsBecomeTheExitStatus) {
  struct Case {
    std::string script;
    int status;
    const char* message;
  };
  // The status depends on the kind of error. An unclosed device is noticed at the end of the
  // script, so its line is one past the last: 3 for a script of two lines.
  const Case cases[] = {
      {"header X\n", 3, "Error in script: file not open at line 1"},
      {"device clipboard\nheaders X\n", 1, "Error in script: unknown command at line 2"},
      {"device clipboard\nrecord %filename\n", 9, "Error in script: device was not closed at line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const CliRun run = Report(c.script, {"--name", "ARJ"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, std::string("vantro-cli: ") + c.message + "\n");
    EXPECT_EQ(run.out, "");  // an unclosed clipboard's text is discarded
  }
  const CliRun run = RunCli({"report", folder_->File("none.rpt"), catalog_, "--name", "ARJ"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "vantro-cli: Error in script: cannot open script file: " + folder_->File("none.rpt") +
                         ": No such file or directory\n");
}

TEST_F(CliReport, SampleScripts) {
  const std::string scripts = SourceFolder() + "/samples/scripts/";
  CliRun run = RunCli({"report", scripts + "list.rpt", catalog_, "--name", "zip"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "Marked files\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "ZIPPER.ZIP")) << run.out;

  const std::string paged = folder_->File("paged.txt");
  run = RunCli({"report", scripts + "paged.rpt", many_, "--name", "F", "--out", paged});
  EXPECT_EQ(run.status, 0) << run.err;
  // F500 is the last hit within the default limit, so finding it shows that the report ran to its
  // end.
  EXPECT_TRUE(Contains(ReadAll(paged), "F500")) << ReadAll(paged).substr(0, 400);

  // This script names its output file itself, without a folder, so the working folder decides
  // where vantro-export.txt lands.
  run = RunCli({"report", scripts + "export.rpt", catalog_, "--desc", "archiver"}, folder_->path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(ReadAll(folder_->File("vantro-export.txt")), "PKZIP.EXE"))
      << ReadAll(folder_->File("vantro-export.txt"));
}

}  // namespace

namespace {

// A search stops on SIGTERM as on Ctrl-C: here it is held writing into a pipe that the test
// reads only after the signal, so the signal surely comes in the middle.
TEST(CliSearchSignals, SigtermStopsASearchAsCtrlCDoes) {
  ScratchFolder folder;
  const std::string catalog = folder.File("big.dbf");
  // A line has at least its seven tabs, a name and a newline, so 100000 of them come to about a
  // megabyte, far more than a pipe holds by default on Linux. The search cannot finish before the
  // signal.
  ASSERT_EQ(
      RunCli({"import", "--filter", TEST_FILTER_PATH, folder.Write("big.tst", "N 100000 BIG\n"), catalog}).status,
      0);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string fifo = folder.File("hits");
    // The fifo of the previous round is still there, and mkfifo fails on an existing name.
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string err = folder.File("err");
    const pid_t child = StartCli({"search", catalog, "--name", "F", "--format", "tsv"}, fifo, err);
    // Opening a fifo waits until the other end is opened too, so the child must already have been
    // started, and by a call that does not wait for it to end.
    const int hits = open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(hits, 0);
    char buffer[65536];
    ASSERT_GT(read(hits, buffer, 1000), 0);  // the search is writing; the pipe fills behind it
    kill(child, signal);
    std::string out;
    // Emptying the pipe has to come before waitpid: the child may be blocked in a write and could
    // not exit while nobody reads. The loop ends when the child closes its end.
    for (ssize_t n; (n = read(hits, buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(hits);
    int status = 0;
    waitpid(child, &status, 0);
    // The program must end by itself and not be killed by the signal. The raw status from waitpid
    // tells the two apart, and WEXITSTATUS has a meaning only in the first case.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadAll(err), "vantro-cli: search cancelled\n");
    EXPECT_LT(LineCount(out), 100000u);
  }
}

}  // namespace
