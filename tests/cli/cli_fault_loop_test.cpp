// The batch program with a fault injected at every I/O call in turn (the file layer's test seam,
// armed through VANTRO_IO_FAULT): each operation runs with the Nth call failing, for N = 1, 2, ...
// until a run in which the fault no longer fires, and after each run what must hold is checked. A
// run either gives exactly what a run without the fault gives, or fails with a non-zero status and
// a message naming the cause, never claims success, leaves no stray file, and leaves its files as
// the operation promises (an old catalog byte for byte, or a new one whose count covers exactly
// its whole records and whose directory list names their directories).
#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr long kHeader = 289;
constexpr long kRecord = 118;

// How the Nth call fails: the kinds of call counted, and the error.
struct Fault {
  const char* kinds;
  const char* error;
  const char* cause;  // the text the message names it by; null: any (a short count or a signal)
};
const Fault kFaults[] = {
    {"all", "EIO", "Input/output error"},
    {"write,sync", "ENOSPC:each", "No space left on device"},
    {"all", "short", nullptr},
    {"all", "EINTR", nullptr},
};

void PrintTo(const Fault& f, std::ostream* os) {
  *os << f.kinds << ":" << f.error;
}

// The files in a folder, but for the search index beside a catalog (cat.trg), which an import may
// make or leave: it checks itself against its catalog and is never used for another state of it.
std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && name != "cat.trg") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

// The directory field of each counted record, and the lines a directory list of them holds.
std::vector<std::string> ListLinesFor(const std::string& catalog) {
  const std::string bytes = ReadAll(catalog);
  std::vector<std::string> lines;
  const unsigned long count = HeaderCount(catalog);
  for (unsigned long i = 0; count != ~0ul && i < count; ++i) {
    const size_t at = size_t(kHeader + long(i) * kRecord + 5);
    if (at + 20 > bytes.size()) break;
    const std::string directory = bytes.substr(at, 20) + "\r\n";
    if (lines.empty() || lines.back() != directory) lines.push_back(directory);
  }
  return lines;
}

// A catalog of our layout whose count covers exactly its whole records.
void ExpectWhole(const std::string& catalog) {
  const unsigned long count = HeaderCount(catalog);
  ASSERT_NE(count, ~0ul) << catalog;
  EXPECT_EQ(long(ReadAll(catalog).size()), kHeader + long(count) * kRecord) << catalog;
}

// The list names the directory of the last counted record at its end (it may name more before).
void ExpectListCovers(const std::string& catalog, const std::string& list) {
  const std::vector<std::string> wanted = ListLinesFor(catalog);
  if (wanted.empty()) return;
  const std::string text = ReadAll(list);
  EXPECT_TRUE(text.size() >= wanted.back().size() &&
              text.compare(text.size() - wanted.back().size(), wanted.back().size(), wanted.back()) == 0)
      << list;
}

class FaultLoop : public ::testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    listing_ = SourceFolder() + "/samples/listings/INDEX";
    filter_ = BinFolder() + "/meraimp.so";
    // The run without a fault, to compare with.
    const CliRun run = RunCli({"import", "--filter", filter_, listing_, work_.File("good.dbf")});
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // Runs `operation` with the fault at call 1, 2, ... and checks each run; `prepare` sets the
  // scratch folder up before each run.
  void ForEachCall(const std::function<void()>& prepare, const std::function<CliRun()>& operation,
                   const std::function<void(const CliRun&)>& check) {
    const Fault& fault = GetParam();
    const std::string log = work_.File("fault.log");
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 2000) << "the fault still fires";
      prepare();
      unlink(log.c_str());
      const std::string armed = std::string(fault.kinds) + ":" + std::to_string(n) + ":" + fault.error;
      setenv("VANTRO_IO_FAULT", armed.c_str(), 1);
      setenv("VANTRO_IO_FAULT_LOG", log.c_str(), 1);
      const CliRun run = operation();
      unsetenv("VANTRO_IO_FAULT");
      unsetenv("VANTRO_IO_FAULT_LOG");
      const std::string fired = ReadAll(log);
      SCOPED_TRACE(armed + " " + fired + run.err);
      if (fired.empty()) {
        EXPECT_EQ(run.status, 0);  // the loop is over: nothing was left to fail
        return;
      }
      check(run);
      if (run.status != 0) {
        EXPECT_FALSE(run.err.empty());
        if (fault.cause != nullptr && !Contains(run.err, "not read to its end")) {
          EXPECT_TRUE(Contains(run.err, fault.cause));
        }
      }
      if (HasFailure()) return;
    }
  }

  // A fresh folder holding the given files copied from the clean runs' folder.
  void Fresh(const std::vector<std::pair<std::string, std::string>>& copies) {
    ASSERT_EQ(std::system(("rm -rf '" + run_.path() + "'/* '" + run_.path() + "'/.[!.]*").c_str()), 0);
    for (const auto& [from, to] : copies) run_.Write(to, ReadAll(work_.File(from)));
  }

  std::string listing_;
  std::string filter_;
  ScratchFolder work_;  // the clean runs' files
  ScratchFolder run_;   // where each faulty run works
};

TEST_P(FaultLoop, NewImport) {
  const std::string catalog = run_.File("cat.dbf");
  ForEachCall([&] { Fresh({}); }, [&] { return RunCli({"import", "--filter", filter_, listing_, catalog}); },
              [&](const CliRun& run) {
                if (run.status == 0) {
                  EXPECT_EQ(ReadAll(catalog), ReadAll(work_.File("good.dbf")));
                  EXPECT_EQ(ReadAll(run_.File("cat.dir")), ReadAll(work_.File("good.dir")));
                  return;
                }
                EXPECT_FALSE(Contains(run.err, "Import Completed"));
                const std::set<std::string> names = FolderNames(run_.path());
                for (const std::string& name : names) EXPECT_TRUE(name == "cat.dbf" || name == "cat.dir") << name;
                if (names.count("cat.dbf") != 0) {
                  ExpectWhole(catalog);
                  if (!Contains(run.err, "directory list")) ExpectListCovers(catalog, run_.File("cat.dir"));
                }
              });
}

TEST_P(FaultLoop, ReplacingImport) {
  const std::string catalog = run_.File("cat.dbf");
  // The old catalog: the sample's first lines only, so that old and new differ.
  const std::string old = work_.Write("old.idx", ReadAll(listing_).substr(0, 2000));
  ASSERT_EQ(RunCli({"import", "--filter", filter_, old, work_.File("old.dbf")}).status, 0);
  ForEachCall([&] { Fresh({{"old.dbf", "cat.dbf"}, {"old.dir", "cat.dir"}}); },
              [&] { return RunCli({"import", "--filter", filter_, listing_, catalog}); },
              [&](const CliRun& run) {
                EXPECT_EQ(FolderNames(run_.path()), (std::set<std::string>{"cat.dbf", "cat.dir"}));
                const bool isNew = ReadAll(catalog) == ReadAll(work_.File("good.dbf"));
                if (run.status == 0) {
                  EXPECT_TRUE(isNew);
                  EXPECT_EQ(ReadAll(run_.File("cat.dir")), ReadAll(work_.File("good.dir")));
                  return;
                }
                EXPECT_FALSE(Contains(run.err, "Import Completed"));
                if (isNew) {
                  // Only a list that could not take its place beside the new catalog leaves it so;
                  // the next append rebuilds it.
                  EXPECT_TRUE(Contains(run.err, "directory list"));
                } else {
                  EXPECT_EQ(ReadAll(catalog), ReadAll(work_.File("old.dbf")));
                  EXPECT_EQ(ReadAll(run_.File("cat.dir")), ReadAll(work_.File("old.dir")));
                }
              });
}

TEST_P(FaultLoop, AppendAndTheListsRebuild) {
  const std::string catalog = run_.File("cat.dbf");
  ASSERT_EQ(RunCli({"import", "--filter", filter_, "--append", listing_, work_.File("good.dbf")}).status, 0);
  // Each run appends to the one-listing catalog; the second form has lost its directory list,
  // which the append makes anew first.
  for (const bool listLost : {false, true}) {
    SCOPED_TRACE(listLost ? "list lost" : "list whole");
    ScratchFolder once;
    const std::string base = once.File("base.dbf");
    ASSERT_EQ(RunCli({"import", "--filter", filter_, listing_, base}).status, 0);
    work_.Write("base.dbf", ReadAll(base));
    work_.Write("base.dir", listLost ? std::string() : ReadAll(once.File("base.dir")));
    ForEachCall([&] { Fresh({{"base.dbf", "cat.dbf"}, {"base.dir", "cat.dir"}}); },
                [&] { return RunCli({"import", "--append", "--filter", filter_, listing_, catalog}); },
                [&](const CliRun& run) {
                  if (run.status == 0) {
                    EXPECT_EQ(ReadAll(catalog), ReadAll(work_.File("good.dbf")));
                    EXPECT_EQ(ReadAll(run_.File("cat.dir")), ReadAll(work_.File("good.dir")));
                    return;
                  }
                  EXPECT_FALSE(Contains(run.err, "Import Completed"));
                  EXPECT_EQ(FolderNames(run_.path()), (std::set<std::string>{"cat.dbf", "cat.dir"}));
                  ExpectWhole(catalog);
                  // Every record counted before is still there, byte for byte.
                  const std::string before = ReadAll(work_.File("base.dbf")).substr(32);
                  EXPECT_EQ(ReadAll(catalog).substr(32, before.size()), before);
                  // A run that appended nothing keeps the list it found, perhaps with lines of
                  // records that did not reach the disk after it (a lost list is made anew by the
                  // next append that gets that far).
                  if (ReadAll(catalog) == ReadAll(work_.File("base.dbf"))) {
                    EXPECT_EQ(ReadAll(run_.File("cat.dir")).rfind(ReadAll(work_.File("base.dir")), 0), 0u);
                  } else if (!Contains(run.err, "directory list")) {
                    ExpectListCovers(catalog, run_.File("cat.dir"));
                  }
                });
    if (HasFailure()) return;
  }
}

TEST_P(FaultLoop, SearchOverManyChunks) {
  // Some 5,000 records, several chunks of the scan and several reads.
  const std::string big = work_.File("big.dbf");
  ASSERT_EQ(RunCli({"import", "--filter", filter_, listing_, big}).status, 0);
  for (int i = 0; i < 15; ++i) ASSERT_EQ(RunCli({"import", "--append", "--filter", filter_, listing_, big}).status, 0);
  const CliRun clean = RunCli({"search", big, "--desc", "a", "--limit", "0"});
  ASSERT_EQ(clean.status, 0);
  ForEachCall([] {}, [&] { return RunCli({"search", big, "--desc", "a", "--limit", "0"}); },
              [&](const CliRun& run) {
                if (run.status == 0) {
                  EXPECT_EQ(run.out, clean.out);
                }
              });
}

TEST_P(FaultLoop, ReportToAFile) {
  const std::string out = run_.File("report.txt");
  const std::string script =
      work_.Write("r.rpt", "device " + out + "\nheader Files\\n\nrecord %filename %description\\n\nclose\n");
  const std::vector<std::string> args = {"report", script, work_.File("good.dbf"), "--desc", "a"};
  const CliRun clean = RunCli(args);
  ASSERT_EQ(clean.status, 0) << clean.err;
  const std::string cleanOut = ReadAll(out);
  ForEachCall([&] { unlink(out.c_str()); }, [&] { return RunCli(args); },
              [&](const CliRun& run) {
                if (run.status == 0) {
                  EXPECT_EQ(ReadAll(out), cleanOut);
                  return;
                }
                EXPECT_FALSE(Contains(run.err, "script succesful"));
              });
}

INSTANTIATE_TEST_SUITE_P(EachFault, FaultLoop, ::testing::ValuesIn(kFaults));

}  // namespace
