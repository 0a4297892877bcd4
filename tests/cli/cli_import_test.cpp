// vantro-cli's command line, `filters`, `import` and `info`, run as a child process.
#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long RecordsInFile(const std::string& catalog) {
  return (long(ReadAll(catalog).size()) - 289) / 118;
}

TEST(CliUsage, UsageErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* errPart;
  };
  const Case cases[] = {
      {{}, 2, "A subcommand is required"},
      {{"frobnicate"}, 2, "vantro-cli: Unknown subcommand: frobnicate\n"},
      {{"--ini", "x.ini", "frobnicate", "c.dbf"}, 2, "Unknown subcommand: frobnicate"},
      {{"--bogus", "filters"}, 2, "vantro-cli: Unknown option: --bogus\n"},
      {{"info", "a.dbf", "b.dbf"}, 2, "Unexpected argument: b.dbf"},
      {{"info", "a.dbf", "--format", "jsonl"}, 2, "jsonl"},
      {{"search", "c.dbf"}, 2, "at least one of --dir, --name and --desc"},
      {{"search", "c.dbf", "--from", "930101", "--to", "931231"}, 2, "a search without one finds nothing"},
      {{"search", "c.dbf", "--name", ""}, 2, "at least one of --dir, --name and --desc"},
      {{"report", "s.rpt", "c.dbf"}, 2, "at least one of --dir, --name and --desc"},
      {{"import", "a.tst", "b.dbf"}, 2, "--filter"},
      {{"import", "--filter", "x", "a.tst"}, 2, "CATALOG"},
      {{"import", "--filter", "x", "--on-bad", "maybe", "a", "b"}, 2, "maybe"},
      {{"search"}, 2, "CATALOG"},
      {{"search", "c.dbf", "--format", "xml"}, 2, "xml"},
      {{"search", "c.dbf", "--limit", "-1"}, 2, "--limit"},
      {{"search", "c.dbf", "--limit", "many"}, 2, "--limit: expected a number of hits, 0 or more, got many"},
      {{"report", "s.rpt", "c.dbf", "--mark", "100000000000000000000"}, 2, "--mark"},
      {{"report", "s.rpt", "c.dbf", "--mark", "3-"}, 2, "--mark"},
      {{"search", "c.dbf", "--name", "x", "--bogus"}, 2, "vantro-cli: Unknown option: --bogus\n"},
      {{"report", "s.rpt", "c.dbf", "--mark", "5-2"}, 2, "--mark"},
      {{"report", "s.rpt", "c.dbf", "--mark", "1,,2"}, 2, "--mark"},
      {{"report", "s.rpt", "c.dbf", "--time", "yesterday"}, 2, "--time"},
      {{"info"}, 2, "CATALOG"},
      // An unknown option before the subcommand is named, not taken for a missing subcommand.
      {{"--bogus"}, 2, "vantro-cli: Unknown option: --bogus\n"},
      {{"--ini", "x.ini", "-z"}, 2, "vantro-cli: Unknown option: -z\n"},
      {{"import", "--filter", "x", "a.tst", "-"}, 2,
       "vantro-cli: a catalog cannot be written to standard output: name a file (./- for one named -)\n"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(Contains(run.err, c.errPart)) << run.err;
    EXPECT_EQ(run.out, "");
  }
  for (const char* sub : {"filters", "import", "search", "export", "report", "info"}) {
    const CliRun run = RunCli({sub, "--help"});
    EXPECT_EQ(run.status, 0) << sub;
    EXPECT_TRUE(Contains(run.out, "Usage:")) << sub;
  }
  for (const char* flag : {"-V", "--version"}) {
    const CliRun run = RunCli({flag});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("vantro-cli ", 0), 0u) << run.out;
  }
  EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST(CliFilters, ListsTheIniFiltersInFileOrder) {
  ScratchFolder folder;
  const std::string ini = folder.Write("vantro.ini",
                                       "[Settings]\r\nCase=off\r\n[Filters]\r\nzeta.so=Last letter first\r\n"
                                       "alpha.so=Alpha listings\r\nempty.so=\r\n");
  const CliRun run = RunCli({"filters", "--ini", ini});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "zeta.so   Last letter first\nalpha.so  Alpha listings\nempty.so  \n");

  const CliRun none = RunCli({"--ini", folder.Write("none.ini", "[Settings]\n"), "filters"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "vantro-cli: No filters are installed See the vantro.ini file.\n");

  const CliRun missing = RunCli({"filters", "--ini", folder.File("absent.ini")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Contains(missing.err, "cannot read the INI file: ")) << missing.err;
  EXPECT_TRUE(Contains(missing.err, "absent.ini: No such file or directory\n")) << missing.err;
}

class CliImport : public ::testing::Test {
 protected:
  CliRun Import(const std::string& listingText, std::vector<std::string> extra = {}) {
    const std::string listing = folder_.Write("listing.tst", listingText);
    std::vector<std::string> args{"import", "--filter", TEST_FILTER_PATH, listing, catalog_};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }
  ScratchFolder folder_;
  std::string catalog_ = folder_.File("cat.dbf");
};

TEST_F(CliImport, ListingReadToItsEndSucceedsAndSkippedRecordsAreOnlyReported) {
  const CliRun run = Import("N 30 A\nR A|BAD|||||" + std::string(70, 'x') + "\nN 3 B\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.err,
      "vantro-cli: Error in Record 31 Choose OK to ignore this record Choose Cancel to abort the import\n"
      "vantro-cli: Import Completed: 33 records imported, 1 skipped\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(HeaderCount(catalog_), 33u);
  EXPECT_EQ(ReadAll(folder_.File("cat.dir")), "A                   \r\nB                   \r\n");
}

TEST_F(CliImport, EachWayOfStoppingEarlyFailsWithItsMessage) {
  struct Case {
    const char* name;
    std::string listing;
    std::vector<std::string> extra;
    const char* message;
    unsigned long count;
  };
  const Case cases[] = {
      {"abort at a rejected record",
       "N 40 A\nR A|BAD|||||" + std::string(70, 'x') + "\nN 5 A\n",
       {"--on-bad", "abort"},
       "Error in Record 41",
       40},
      {"the filter's fault", "N 3 A\nFAULT\nN 3 A\n", {}, "Severe ERROR in index file", 3},
      {"a read error of the listing", "N 3 A\nREADERROR\nN 3 A\n", {}, "Cannot read input file: ", 3},
      {"append to a missing catalog", "N 3 A\n", {"--append"}, "Cannot open database file: ", ~0ul},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(catalog_.c_str());
    const CliRun run = Import(c.listing, c.extra);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, std::string("vantro-cli: ") + c.message)) << run.err;
    EXPECT_EQ(HeaderCount(catalog_), c.count);
  }
}

TEST_F(CliImport, MissingListingOrFilterLeavesAnExistingCatalogAlone) {
  ASSERT_EQ(Import("N 5 A\n").status, 0);
  const std::string before = ReadAll(catalog_);

  CliRun run = RunCli({"import", "--filter", TEST_FILTER_PATH, folder_.File("gone.tst"), catalog_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: Cannot open input file: " + folder_.File("gone.tst") +
                         ": No such file or directory\n");
  run = RunCli({"import", "--filter", folder_.File("nofilter.so"), folder_.File("listing.tst"), catalog_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: Cannot Load Filter DLL: " + folder_.File("nofilter.so") +
                         ": No such file or directory\n");
  run = RunCli({"import", "--filter", folder_.File("listing.tst"), folder_.File("listing.tst"), catalog_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: Cannot Load Filter DLL: " + folder_.File("listing.tst") +
                         ": file too short\n");
  EXPECT_EQ(ReadAll(catalog_), before);
}

TEST_F(CliImport, AppendAddsToTheCountAndTheDirectoryList) {
  ASSERT_EQ(Import("N 5 A\n").status, 0);
  // -- ends the options, so an operand may begin with a dash.
  folder_.Write("-second.tst", "N 4 A\n");
  const CliRun ok = RunCli(
      {"import", "--filter", TEST_FILTER_PATH, "--append", "--", "-second.tst", catalog_}, folder_.path());
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(HeaderCount(catalog_), 9u);
  EXPECT_EQ(RecordsInFile(catalog_), 9);
  EXPECT_EQ(ReadAll(folder_.File("cat.dir")), "A                   \r\nA                   \r\n");
}

TEST_F(CliImport, FilterChosenByItsIniKey) {
  const std::string ini =
      folder_.Write("v.ini", std::string("[Filters]\n") + TEST_FILTER_PATH + "=Test records\n");
  const std::string listing = folder_.Write("l.tst", "N 2 A\n");
  const CliRun run = RunCli({"--ini", ini, "import", "--filter", TEST_FILTER_PATH, listing, catalog_});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(HeaderCount(catalog_), 2u);
}

// The sample listings through the real plug-ins: every entry becomes a record, and the directory
// list holds one line per change of directory in the catalog's records.
TEST_F(CliImport, SampleListingsThroughTheirPlugins) {
  struct Case {
    const char* plugin;
    const char* listing;
    unsigned long entries;
  };
  const Case cases[] = {{"meraimp.so", "INDEX", 330},
                        {"discimp.so", "INDEX.TXT", 320},
                        {"halvimp.so", "HALVEX.IDX", 340},
                        {"bbsimp.so", "FILES.BBS", 312},
                        {"imgimp.so", "SHAREWARE.ZIP", 27}};
  const std::string bin = BinFolder();
  const std::string samples = SourceFolder() + "/samples/listings/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    if (access((bin + "/" + c.plugin).c_str(), F_OK) != 0) {
      ADD_FAILURE() << c.plugin << " is not built";
      continue;
    }
    const CliRun run = RunCli({"import", "--filter", c.plugin, samples + c.listing, catalog_});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(HeaderCount(catalog_), c.entries);
    EXPECT_EQ(RecordsInFile(catalog_), long(c.entries));

    const std::string bytes = ReadAll(catalog_);
    std::string expected, previous;
    for (size_t at = 289; at + 118 <= bytes.size(); at += 118) {
      const std::string directory = bytes.substr(at + 5, 20);
      if (at == 289 || directory != previous) expected += directory + "\r\n";
      previous = directory;
    }
    EXPECT_EQ(ReadAll(folder_.File("cat.dir")), expected);
  }
}

// A FILES.BBS in a folder named in UTF-8: the directory is its name in code page 437, as the
// criteria of a search are, so that the search finds it.
TEST_F(CliImport, AFoldersNameIsStoredInCodePage437) {
  const std::string folder = folder_.File("caf\xc3\xa9");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string listing = folder + "/FILES.BBS";
  {
    std::ofstream(listing, std::ios::binary) << "CHESS.ZIP  1200  03-15-94  Chess\r\n";
  }
  const CliRun run = RunCli({"import", "--filter", "bbsimp.so", listing, catalog_});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string bytes = ReadAll(catalog_);
  ASSERT_GE(bytes.size(), 289u + 118u);
  EXPECT_EQ(bytes.substr(289 + 5, 20), "caf\x82" + std::string(16, ' '));
  const CliRun search = RunCli({"search", catalog_, "--dir", "caf\xc3\xa9", "--format", "tsv", "--no-header"});
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_NE(search.out.find("CHESS.ZIP"), std::string::npos) << search.out;
}

// A text that is no file list imports nothing and says so, as a failure.
// Over a catalog that exists, such a text empties nothing: the old catalog and its list stay.
TEST_F(CliImport, ATextWithoutEntriesSaysSoAndFails) {
  const std::string text = folder_.Write("WELCOME.TXT", "Welcome to the board!\r\n\r\nCall us any time.\r\n");
  const CliRun run = RunCli({"import", "--filter", "bbsimp.so", text, catalog_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vantro-cli: import stopped: 0 records imported, 0 skipped\nvantro-cli: no file entries found\n");
  EXPECT_EQ(HeaderCount(catalog_), 0u);

  ASSERT_EQ(RunCli({"import", "--filter", "bbsimp.so", SourceFolder() + "/samples/listings/FILES.BBS", catalog_}).status, 0);
  const std::string list = catalog_.substr(0, catalog_.rfind('.')) + ".dir";
  const std::string before = ReadAll(catalog_), listBefore = ReadAll(list);
  const CliRun over = RunCli({"import", "--filter", "bbsimp.so", text, catalog_});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err, "vantro-cli: import stopped: the old catalog was kept\nvantro-cli: no file entries found\n");
  EXPECT_EQ(ReadAll(catalog_), before);
  EXPECT_EQ(ReadAll(list), listBefore);
}

// Several listings in one call go into the catalog one after the other, each with its own
// summary; the first that fails ends the run, unless --keep-going.
TEST_F(CliImport, SeveralListingsInOneCall) {
  const std::string sample = ReadAll(SourceFolder() + "/samples/listings/HALVEX.IDX");
  const std::string a = folder_.Write("a.idx", sample);
  const std::string b = folder_.Write("b.idx", sample);
  const std::string missing = folder_.File("missing.idx");
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> listings;
    int status;
    unsigned long records;
    std::vector<std::string> summaries;  // in order
  };
  const Case cases[] = {
      {{}, {a, b}, 0, 680, {a + ": Import Completed: 340", b + ": Import Completed: 340"}},
      {{}, {a, missing, b}, 1, 340, {a + ": Import Completed: 340", "Cannot open input file: " + missing}},
      {{"--keep-going"}, {a, missing, b}, 1, 680,
       {a + ": Import Completed: 340", "Cannot open input file: " + missing, b + ": Import Completed: 340"}},
      // A first listing that cannot be read makes no catalog: the next one makes it.
      {{"--keep-going"}, {missing, a}, 1, 340, {"Cannot open input file: " + missing, a + ": Import Completed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listings.size());
    std::remove(catalog_.c_str());
    std::vector<std::string> args = {"import", "--filter", "halvimp.so"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), c.listings.begin(), c.listings.end());
    args.push_back(catalog_);
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(HeaderCount(catalog_), c.records);
    std::size_t at = 0;
    for (const std::string& summary : c.summaries) {
      const std::size_t found = run.err.find(summary, at);
      EXPECT_NE(found, std::string::npos) << summary << " after offset " << at << " in\n" << run.err;
      if (found != std::string::npos) at = found + summary.size();
    }
  }
  // A replacing run that fails keeps the old catalog: the next listing replaces it in its turn,
  // and is not appended to the old one.
  // (A faulty line before the end: the listing is not read to its end.)
  const std::string broken =
      folder_.Write("broken.idx", sample.substr(0, sample.find('\n') + 1) + "no values here\n" + sample);
  ASSERT_EQ(RunCli({"import", "--filter", "halvimp.so", a, catalog_}).status, 0);
  const CliRun replaced = RunCli({"import", "--filter", "halvimp.so", "--keep-going", broken, b, catalog_});
  EXPECT_EQ(replaced.status, 1) << replaced.err;
  EXPECT_EQ(HeaderCount(catalog_), 340ul) << replaced.err;
  // --append appends every one of them to what is there.
  ASSERT_EQ(RunCli({"import", "--filter", "halvimp.so", "--append", a, b, catalog_}).status, 0);
  EXPECT_EQ(HeaderCount(catalog_), 340ul * 3);
}

TEST_F(CliImport, InfoShowsTheDatabaseInformationAndTheSchema) {
  const std::string listing = folder_.Write("dated.tst", "N 1234 A\n");
  ASSERT_TRUE(SetModifiedDate(listing, 1994, 3, 15));
  ASSERT_EQ(RunCli({"import", "--filter", TEST_FILTER_PATH, listing, catalog_}).status, 0);

  const CliRun run = RunCli({"info", catalog_});
  EXPECT_EQ(run.status, 0) << run.err;
  const time_t now = time(nullptr);
  struct tm today {};
  localtime_r(&now, &today);
  char fileDate[48];
  snprintf(fileDate, sizeof fileDate, "%02d/%02d/%02d", today.tm_mon + 1, today.tm_mday, today.tm_year);
  EXPECT_EQ(run.out, "Filename:    " + catalog_ + "\nDate:        " + fileDate +
                         "\nIndex date:  03/15/94\n# records:   1234\nRecord size: 118\nFields:\n"
                         "  Drive        4\n  Directory   20\n  Name        12\n  Version      3\n"
                         "  Size         7\n  Type         1\n  Date         6\n  Descript    64\n");

  const CliRun bad = RunCli({"info", listing});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "vantro-cli: cannot open the catalog: " + listing + ": not a catalog this program can read\n");
  // A path is the user's own UTF-8 text, shown as typed.
  const std::string accented = folder_.File("caf\u00e9.dbf");
  EXPECT_EQ(RunCli({"info", accented}).err,
            "vantro-cli: cannot open the catalog: " + accented + ": No such file or directory\n");
}

// Standard error into a pipe that nobody reads (`2>&1 | head -1` once head has its line): the
// record prompts are lost, but the import still reads its listing and writes the record count.
TEST_F(CliImport, ABrokenPipeOnStandardErrorDoesNotCutTheImportShort) {
  const std::string listing =
      folder_.Write("listing.tst", "N 30 A\nR A|BAD|||||" + std::string(70, 'x') + "\nN 30 B\n");
  const CliRun run = RunCliIntoBrokenPipe({"import", "--filter", TEST_FILTER_PATH, listing, catalog_});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(HeaderCount(catalog_), 60u);
  EXPECT_EQ(RecordsInFile(catalog_), 60);
}

// The first Ctrl-C is the import dialog's Cancel: the loop stops at a multiple of 25 and the
// header counts exactly the records in the file.
// Ctrl-C, SIGTERM (a shutdown, a service stopped) and SIGHUP (a closed terminal) stop an import
// alike: catalog and directory list whole.
TEST_F(CliImport, CtrlCAndTheOtherStopSignalsStopTheImportWithACompleteCatalog) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string listing = folder_.Write("slow.tst", "SLOW 1\nR DIR" + std::to_string(signal) + "|A.ZIP||1|B||x\nN 100000 A\n");
    const std::string out = folder_.File("out"), err = folder_.File("err");
    unlink(catalog_.c_str());
    const pid_t child = StartCli({"import", "--filter", TEST_FILTER_PATH, listing, catalog_}, out, err);
    // Interrupted once the loop is writing records, which it does only after the handler is set.
    (void)WaitFor([&] {
      struct stat info {};
      return stat(catalog_.c_str(), &info) == 0 && info.st_size >= 289 + 118;
    });
    kill(child, signal);
    const CliRun run = FinishCli(child, out, err);

    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "import cancelled:")) << run.err;
    const unsigned long count = HeaderCount(catalog_);
    EXPECT_GT(count, 0u);
    EXPECT_LT(count, 100001u);
    EXPECT_EQ(count % 25, 0u);
    EXPECT_EQ(long(count), RecordsInFile(catalog_));
    std::string directories = ReadAll(folder_.File("cat.dir"));
    EXPECT_TRUE(Contains(directories, "DIR" + std::to_string(signal))) << directories;
  }
}

// "-" is standard input for a listing, read through a private copy (the filters read by name);
// --quiet drops the line that reports success and keeps every other.
TEST_F(CliImport, ListingFromStandardInputAndQuiet) {
  const std::string listing = folder_.Write("piped.tst", "R UTIL|ONE.ZIP||1|B||one\nR GAMES|TWO.ZIP||2|B||two\n");
  CliRun run = RunCliWithInput({"import", "--filter", TEST_FILTER_PATH, "-", catalog_}, listing, folder_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "vantro-cli: Import Completed: 2 records imported, 0 skipped\n");
  EXPECT_EQ(HeaderCount(catalog_), 2u);
  EXPECT_FALSE(std::filesystem::exists(folder_.File("-")));
  run = RunCliWithInput({"--quiet", "import", "--append", "--filter", TEST_FILTER_PATH, "-", catalog_}, listing);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(HeaderCount(catalog_), 4u);
  // Among several listings, standard input is named "-" in its summary, not by its copy.
  run = RunCliWithInput({"import", "--append", "--filter", TEST_FILTER_PATH, listing, "-", catalog_}, listing);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "vantro-cli: " + listing + ": Import Completed: 2 records imported, 0 skipped\n"
                     "vantro-cli: -: Import Completed: 2 records imported, 0 skipped\n");
  run = RunCli({"import", "-q", "--filter", TEST_FILTER_PATH, folder_.File("gone.tst"), catalog_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: Cannot open input file: " + folder_.File("gone.tst") + ": No such file or directory\n");
}

}  // namespace
