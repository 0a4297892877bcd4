// vantro-cli and the index beside a catalog: made by an import, extended by an append, made anew
// by `index`; every search gives the same output with the index, without it, and with a stale
// one, which is named in one line on standard error.
#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

using testsupport::WriteAll;

const char* const kListing =
    "R UTIL|PKZIP.EXE|204|42000|B|930115|PKZIP archiver\n"
    "R UTIL|ARJ.EXE|241|50000|B|940301|ARJ archiver, quaternion inside\n"
    "R GAMES|CHESS.ZIP||9000|B|920610|Chess with pkzip inside\n"
    "R GAMES|ZIPPER.ZIP||100|B||no date at all\n"
    "N 700 MANY\n"
    "R TEXT|EDIT.ZIP||800|B|000101|Editor from 2000, Quaternions\n";

// Searches that go through the index (three bytes or more, rare), that it leaves to the scan, and
// one that stops at the 500-hit limit.
const std::vector<std::vector<std::string>> kSearches = {
    {"--desc", "quaternion"},
    {"--desc", "QUATERNION", "--case"},
    {"--desc", "Quaternion", "--case", "--from", "990101"},
    {"--name", "zip", "--desc", "pkzip"},
    {"--dir", "GAMES", "--name", ".ZIP"},
    {"--name", "ip"},
    {"--dir", "MANY", "--limit", "500"},
    {"--dir", "MANY", "--limit", "0"},
    {"--desc", "nowhere at all"},
};

std::vector<CliRun> SearchAll(const std::string& catalog) {
  std::vector<CliRun> runs;
  for (std::vector<std::string> options : kSearches) {
    options.insert(options.begin(), {"search", catalog, "--format", "tsv"});
    runs.push_back(RunCli(options));
  }
  return runs;
}

// Each search gave what the same search gave in `expected`: the output, the messages, the status.
void ExpectSameRuns(const std::vector<CliRun>& runs, const std::vector<CliRun>& expected) {
  for (size_t i = 0; i < kSearches.size(); ++i) {
    SCOPED_TRACE(kSearches[i][1]);
    EXPECT_EQ(runs[i].out, expected[i].out);
    EXPECT_EQ(runs[i].err, expected[i].err);
    EXPECT_EQ(runs[i].status, expected[i].status);
  }
}

}  // namespace

TEST(CliIndex, ImportMakesItAppendExtendsItAndSearchesGiveTheScansOutput) {
  ScratchFolder folder;
  const std::string catalog = folder.File("cat.dbf");
  const std::string index = folder.File("cat.trg");
  ASSERT_EQ(RunCli({"import", "--filter", TEST_FILTER_PATH, folder.Write("a.tst", kListing), catalog}).status, 0);
  ASSERT_TRUE(Exists(index));
  ASSERT_EQ(RunCli({"import", "--append", "--filter", TEST_FILTER_PATH,
                    folder.Write("b.tst", "R NEW|LATE.ZIP||1|B|950101|late quaternion\n"), catalog})
                .status,
            0);
  const std::vector<CliRun> indexed = SearchAll(catalog);
  EXPECT_NE(indexed[0].out.find("LATE.ZIP"), std::string::npos) << "the appended record is found";
  for (const CliRun& run : indexed) EXPECT_EQ(run.err.find("index"), std::string::npos) << run.err;

  // The same bytes without the index, and with one made anew by `index`.
  std::remove(index.c_str());
  const std::vector<CliRun> scanned = SearchAll(catalog);
  const CliRun made = RunCli({"index", catalog});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, index + ": 706 records indexed\n");
  const std::vector<CliRun> remade = SearchAll(catalog);
  ExpectSameRuns(scanned, indexed);
  ExpectSameRuns(remade, indexed);
  EXPECT_NE(indexed[6].err.find("only the first 500"), std::string::npos) << indexed[6].err;
}

// A system that gives the program no thread (a limit on the user's or the container's processes
// reached): each search, on the threads it asks for, gives the same output as where threads are
// to be had; an import makes the same catalog without its index, and `index` says why it made none.
TEST(CliIndex, WithNoThreadToBeHadEachCommandDoesItsWorkOrSaysWhy) {
  ScratchFolder folder;
  const std::string catalog = folder.File("cat.dbf");
  const std::string listing = folder.Write("a.tst", std::string(kListing) + "N 3000 BULK\n");
  ASSERT_EQ(RunCli({"import", "--filter", TEST_FILTER_PATH, listing, catalog}).status, 0);
  const std::vector<CliRun> indexed = SearchAll(catalog);
  std::remove(folder.File("cat.trg").c_str());
  const std::vector<CliRun> scanned = SearchAll(catalog);
  ASSERT_EQ(RunCli({"index", catalog}).status, 0);

  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanBefore = asan != nullptr ? asan : "";
  setenv("LD_PRELOAD", NO_THREADS_PATH, 1);
  // A sanitizer's runtime would otherwise insist on coming first.
  setenv("ASAN_OPTIONS", (asanBefore + ":verify_asan_link_order=0").c_str(), 1);
  const char* threads = std::getenv("VANTRO_SCAN_THREADS");
  const std::string threadsBefore = threads != nullptr ? threads : "";
  setenv("VANTRO_SCAN_THREADS", "4", 1);
  const std::vector<CliRun> indexedAlone = SearchAll(catalog);
  std::remove(folder.File("cat.trg").c_str());
  const std::vector<CliRun> scannedAlone = SearchAll(catalog);
  const CliRun imported = RunCli({"import", "--filter", TEST_FILTER_PATH, listing, folder.File("new.dbf")});
  const CliRun made = RunCli({"index", catalog});
  unsetenv("LD_PRELOAD");
  setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
  if (threads != nullptr) {
    setenv("VANTRO_SCAN_THREADS", threadsBefore.c_str(), 1);
  } else {
    unsetenv("VANTRO_SCAN_THREADS");
  }

  ExpectSameRuns(indexedAlone, indexed);
  ExpectSameRuns(scannedAlone, scanned);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_TRUE(ReadAll(folder.File("new.dbf")).substr(32) == ReadAll(catalog).substr(32));
  EXPECT_FALSE(Exists(folder.File("new.trg")));
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.err, "vantro-cli: cannot write the index: " + folder.File("cat.trg") +
                          ": Resource temporarily unavailable\n");
  EXPECT_FALSE(Exists(folder.File("cat.trg")));
}

TEST(CliIndex, AStaleOrDamagedIndexIsNamedAndTheScanAnswers) {
  ScratchFolder folder;
  const std::string catalog = folder.File("cat.dbf");
  const std::string index = folder.File("cat.trg");
  ASSERT_EQ(RunCli({"import", "--filter", TEST_FILTER_PATH, folder.Write("a.tst", kListing), catalog}).status, 0);
  const std::string good = ReadAll(index);
  // Another program changes a description in place: same size, same count.
  std::string bytes = ReadAll(catalog);
  const size_t at = bytes.find("ARJ archiver");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 3, "XYZ");
  WriteAll(catalog, bytes);
  const std::vector<CliRun> stale = SearchAll(catalog);
  std::remove(index.c_str());
  const std::vector<CliRun> scanned = SearchAll(catalog);
  for (size_t i = 0; i < kSearches.size(); ++i) {
    SCOPED_TRACE(kSearches[i][1]);
    EXPECT_EQ(stale[i].out, scanned[i].out);
    EXPECT_EQ(stale[i].err, "vantro-cli: the index beside the catalog is out of date; searched without it "
                            "(vantro-cli index " + catalog + " makes it)\n" + scanned[i].err);
  }
  // A small catalog without an index says nothing about it.
  EXPECT_EQ(scanned[0].err, "");

  // Damaged: the index of the catalog as it is now, with bytes spoiled.
  ASSERT_EQ(RunCli({"index", catalog}).status, 0);
  std::string spoiled = ReadAll(index);
  for (size_t i = 130; i < spoiled.size(); i += 97) spoiled[i] = char(spoiled[i] ^ 0x5A);
  WriteAll(index, spoiled);
  const CliRun damaged = RunCli({"search", catalog, "--desc", "quaternion", "--format", "tsv"});
  EXPECT_EQ(damaged.out, scanned[0].out);
  EXPECT_EQ(damaged.err, "vantro-cli: the index beside the catalog is damaged; searched without it "
                         "(vantro-cli index " + catalog + " makes it)\n");
  (void)good;
}

TEST(CliIndex, IndexRefusesWhatIsNotACatalog) {
  ScratchFolder folder;
  const std::string listing = folder.Write("a.tst", kListing);
  const CliRun run = RunCli({"index", listing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: cannot open the catalog: " + listing + ": not a catalog this program can read\n");
  EXPECT_FALSE(Exists(folder.File("a.trg")));
  const CliRun missing = RunCli({"index", folder.File("none.dbf")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(Exists(folder.File("none.trg")));
}
