// vantro-cli under the faults a user meets: an import killed mid-way, a full disk, files that are
// one another, a listing or catalog that cannot be had, standard output that cannot be written,
// a report aimed at its own catalog or script, and a script that never ends. Each runs the
// program as a child process against real files.
#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr long kHeader = 289;
constexpr long kRecord = 118;

// The Name field of every whole record in the file.
std::vector<std::string> Names(const std::string& catalog) {
  const std::string bytes = ReadAll(catalog);
  std::vector<std::string> names;
  for (size_t at = kHeader; at + kRecord <= bytes.size(); at += kRecord) {
    std::string name = bytes.substr(at + 25, 12);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

// Runs the child held by file and folder modes as any other user is: as root, without the two
// capabilities that let root past them (it stays root, so it reaches the program wherever the
// checkout lies). Status 77 where root has no setpriv; a first line "setpriv: ..." where it cannot
// give them up.
CliRun RunCliHeldByModes(const std::vector<std::string>& args) {
  std::vector<std::string> all{CliPath()};
  all.insert(all.end(), args.begin(), args.end());
  return RunPython(
      "import os, shutil, sys\n"
      "if os.geteuid() == 0:\n"
      "    setpriv = shutil.which('setpriv')\n"
      "    if setpriv is None:\n"
      "        sys.exit(77)\n"
      "    caps = '-dac_override,-dac_read_search'\n"
      "    os.execv(setpriv, [setpriv, '--inh-caps=' + caps, '--bounding-set=' + caps, '--'] + "
      "sys.argv[1:])\n"
      "os.execv(sys.argv[1], sys.argv[1:])\n",
      all);
}

// Runs the child with a file-size limit, as a disk that holds only so many bytes more.
CliRun RunCliWithFileLimit(const std::vector<std::string>& args, rlim_t limit) {
  rlimit old = {};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &small);
  const CliRun run = RunCli(args);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  return run;
}

class CliFaults : public ::testing::Test {
 protected:
  CliRun Import(const std::string& listing, const std::string& catalog, bool append = false) {
    std::vector<std::string> args{"import", "--filter", TEST_FILTER_PATH};
    if (append) args.push_back("--append");
    args.push_back(listing);
    args.push_back(catalog);
    return RunCli(args);
  }
  // The first name in the folder that starts with prefix, or "".
  std::string NameStartingWith(const std::string& prefix) {
    std::string found;
    DIR* dir = opendir(folder_.path().c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = readdir(dir)) {
      if (std::string(entry->d_name).rfind(prefix, 0) == 0) found = entry->d_name;
    }
    closedir(dir);
    return found;
  }

  // An import that runs long enough to be killed: a record every millisecond.
  pid_t StartSlowImport(const std::string& catalog) {
    const std::string listing = folder_.Write("slow.tst", "SLOW 1\nN 100000 KILLED\n");
    return StartCli({"import", "--filter", TEST_FILTER_PATH, listing, catalog}, out_, err_);
  }
  ScratchFolder folder_;
  std::string catalog_ = folder_.File("cat.dbf");
  std::string out_ = folder_.File("child.out");
  std::string err_ = folder_.File("child.err");
};

// A run killed with SIGKILL leaves a catalog whose count covers the records that reached it (all
// but the block it was filling), and the next append starts right after them.
TEST_F(CliFaults, ImportKilledMidWayThenAppended) {
  const pid_t child = StartSlowImport(catalog_);
  ASSERT_TRUE(WaitFor([&] { return HeaderCount(catalog_) != ~0ul && HeaderCount(catalog_) > 0; }));
  kill(child, SIGKILL);
  EXPECT_EQ(FinishCli(child, out_, err_).status, 128 + SIGKILL);

  const unsigned long kept = HeaderCount(catalog_);
  EXPECT_GE(long(ReadAll(catalog_).size()), kHeader + long(kept) * kRecord);
  // The directory list reached its file with the count: it names the counted records' directory.
  const std::string killedLine = "KILLED" + std::string(14, ' ') + "\r\n";
  EXPECT_EQ(ReadAll(folder_.File("cat.dir")), killedLine);
  const CliRun append = Import(folder_.Write("more.tst", "N 3 MORE\n"), catalog_, true);
  EXPECT_EQ(append.status, 0) << append.err;

  EXPECT_EQ(HeaderCount(catalog_), kept + 3);
  EXPECT_EQ(long(ReadAll(catalog_).size()), kHeader + long(kept + 3) * kRecord);
  const std::vector<std::string> names = Names(catalog_);
  ASSERT_EQ(names.size(), kept + 3);
  for (unsigned long i = 0; i < kept; ++i) ASSERT_EQ(names[i], "F" + std::to_string(i + 1));
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"F1", "F2", "F3"}));
  EXPECT_EQ(ReadAll(folder_.File("cat.dir")), killedLine + "MORE" + std::string(16, ' ') + "\r\n");
}

// A new catalog over an old one is written beside it: killing the run leaves the old one whole.
TEST_F(CliFaults, NewImportKilledLeavesTheOldCatalogWhole) {
  ASSERT_EQ(Import(folder_.Write("old.tst", "N 40 OLD\n"), catalog_).status, 0);
  const std::string before = ReadAll(catalog_);
  const std::string listBefore = ReadAll(folder_.File("cat.dir"));

  const pid_t child = StartSlowImport(catalog_);
  // The replacement grows beside the old catalog, under a name no one could guess, until the run
  // is killed.
  const std::string prefix = "cat.dbf.new-" + std::to_string(child) + "-";
  std::string beside;
  ASSERT_TRUE(WaitFor([&] {
    beside = NameStartingWith(prefix);
    return !beside.empty() && HeaderCount(folder_.File(beside)) != ~0ul &&
           HeaderCount(folder_.File(beside)) > 0;
  }));
  EXPECT_EQ(beside.size(), prefix.size() + 6);
  kill(child, SIGKILL);
  FinishCli(child, out_, err_);

  EXPECT_EQ(ReadAll(catalog_), before);
  EXPECT_EQ(ReadAll(folder_.File("cat.dir")), listBefore);
  // The next import of that catalog removes what the killed one left.
  ASSERT_EQ(Import(folder_.Write("next.tst", "N 5 NEXT\n"), catalog_).status, 0);
  EXPECT_EQ(NameStartingWith("cat.dbf.new-"), "");
  EXPECT_EQ(HeaderCount(catalog_), 5u);
}

// A disk that fills up: one message that names the cause, a catalog whose count matches its whole
// records, and exit status 1.
TEST_F(CliFaults, FullDiskDuringAnImport) {
  const std::string listing = folder_.Write("big.tst", "N 3000 BIG\n");
  const CliRun run = RunCliWithFileLimit({"import", "--filter", TEST_FILTER_PATH, listing, catalog_},
                                         kHeader + 1000 * kRecord + 50);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantro-cli: Cannot write database file: " + catalog_ +
                         ": File too large\nvantro-cli: import stopped: 1000 records imported, 0 skipped\n");
  EXPECT_EQ(HeaderCount(catalog_), 1000u);
  EXPECT_EQ(long(ReadAll(catalog_).size()), kHeader + 1000 * kRecord);
}

// A listing that exists but cannot be read costs the catalog of that name nothing. Root reads every
// file, so as root the import runs without the two capabilities that let it (it stays root, so it
// reaches the program wherever the checkout lies).
TEST_F(CliFaults, UnreadableListingOverAnExistingCatalog) {
  ASSERT_EQ(Import(folder_.Write("old.tst", "N 30 OLD\n"), catalog_).status, 0);
  const std::string before = ReadAll(catalog_);
  const std::string listing = folder_.Write("INDEX", "N 5 NEW\n");
  ASSERT_EQ(chmod(listing.c_str(), 0), 0);
  const CliRun run = RunCliHeldByModes({"import", "--filter", TEST_FILTER_PATH, listing, catalog_});
  if (run.status == 77)
    GTEST_SKIP() << "running as root without setpriv, so the listing cannot be made unreadable";
  if (run.err.starts_with("setpriv:"))
    GTEST_SKIP() << "root here cannot give up its capabilities: " << run.err;
  EXPECT_EQ(run.status, 1);
  // (Where the settings cannot be kept, that is said on a line before.)
  EXPECT_TRUE(run.err.ends_with("vantro-cli: Cannot open input file: " + listing + ": Permission denied\n"))
      << run.err;
  EXPECT_EQ(ReadAll(catalog_), before);
}

// A catalog that may be written in a folder that may not: the new catalog cannot be made beside
// it, and the message names the folder and why it must be writable. (Run without the capabilities
// that let root past a folder's permissions.)
TEST_F(CliFaults, ReimportIntoAFolderThatCannotBeWritten) {
  const std::string locked = folder_.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  const std::string catalog = locked + "/cat.dbf";
  ASSERT_EQ(Import(folder_.Write("old.tst", "N 30 OLD\n"), catalog).status, 0);
  const std::string before = ReadAll(catalog);
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  const CliRun run = RunCliHeldByModes(
      {"import", "--filter", TEST_FILTER_PATH, folder_.Write("new.tst", "N 5 NEW\n"), catalog});
  chmod(locked.c_str(), 0755);
  if (run.status == 77) GTEST_SKIP() << "running as root without setpriv";
  if (run.err.starts_with("setpriv:"))
    GTEST_SKIP() << "root here cannot give up its capabilities: " << run.err;
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err,
                       "vantro-cli: The database file's folder cannot be written. The new database file is "
                       "written beside the old one: " +
                           locked + ": Permission denied\n"))
      << run.err;
  EXPECT_EQ(ReadAll(catalog), before);
}

// Ended at once (a second signal) while a new catalog was to replace an old one: the new files
// go, the old catalog and its list stay byte for byte, and the message says so.
TEST_F(CliFaults, ImportOverACatalogEndedAtOnceKeepsTheOldOne) {
  ASSERT_EQ(Import(folder_.Write("old.tst", "N 40 OLD\n"), catalog_).status, 0);
  const std::string before = ReadAll(catalog_);
  const std::string listBefore = ReadAll(folder_.File("cat.dir"));
  const pid_t child = StartSlowImport(catalog_);
  const std::string prefix = "cat.dbf.new-" + std::to_string(child) + "-";
  ASSERT_TRUE(WaitFor([&] {
    const std::string beside = NameStartingWith(prefix);
    return !beside.empty() && HeaderCount(folder_.File(beside)) != ~0ul &&
           HeaderCount(folder_.File(beside)) > 0;
  }));
  // Two different signals, so that the second is not merged into the first while it waits.
  kill(child, SIGINT);
  kill(child, SIGTERM);
  const CliRun run = FinishCli(child, out_, err_);
  EXPECT_TRUE(run.status == 128 + SIGINT || run.status == 128 + SIGTERM) << run.status;
  EXPECT_TRUE(Contains(run.err, "vantro-cli: ended at once: the old catalog was kept\n")) << run.err;
  EXPECT_EQ(ReadAll(catalog_), before);
  EXPECT_EQ(ReadAll(folder_.File("cat.dir")), listBefore);
  EXPECT_EQ(NameStartingWith("cat.dbf.new-"), "");
  EXPECT_EQ(NameStartingWith("cat.dir.new-"), "");
}

// A catalog that cannot be read (its first read fails, as on a bad sector) is named with that
// cause by info, never as "not a catalog this program can read".
TEST_F(CliFaults, InfoNamesAReadErrorAsSuch) {
  ASSERT_EQ(Import(folder_.Write("five.tst", "N 5 A\n"), catalog_).status, 0);
  setenv("VANTRO_IO_FAULT", "read:1:EIO", 1);
  const CliRun run = RunCli({"info", catalog_});
  unsetenv("VANTRO_IO_FAULT");
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(Contains(run.err, catalog_ + ": Input/output error\n")) << run.err;
  EXPECT_FALSE(Contains(run.err, "not a catalog")) << run.err;
}

// An append ended at once is undone, so that the recovery (append the listing again) adds each
// record once.
TEST_F(CliFaults, AnAppendEndedAtOnceIsUndone) {
  ASSERT_EQ(Import(folder_.Write("old.tst", "N 40 OLD\n"), catalog_).status, 0);
  const std::string before = ReadAll(catalog_);
  const std::string listing = folder_.Write("slow.tst", "SLOW 1\nN 100000 MORE\n");
  const pid_t child =
      StartCli({"import", "--append", "--filter", TEST_FILTER_PATH, listing, catalog_}, out_, err_);
  // A block of the append has been counted.
  ASSERT_TRUE(WaitFor([&] { return HeaderCount(catalog_) != ~0ul && HeaderCount(catalog_) > 40; }));
  kill(child, SIGINT);
  kill(child, SIGTERM);
  const CliRun run = FinishCli(child, out_, err_);
  EXPECT_TRUE(run.status == 128 + SIGINT || run.status == 128 + SIGTERM) << run.status;
  EXPECT_TRUE(
      Contains(run.err, "vantro-cli: ended at once: the append was undone, the catalog is as it was\n"))
      << run.err;
  EXPECT_EQ(ReadAll(catalog_), before);
  ASSERT_EQ(Import(folder_.Write("more.tst", "N 3 MORE\n"), catalog_, true).status, 0);
  EXPECT_EQ(HeaderCount(catalog_), 43u);
  EXPECT_EQ(ReadAll(folder_.File("cat.dir")), "OLD                 \r\nMORE                \r\n");
}

// A filter that ends the program itself (exit() from inside the library) does not end the import
// as a success: status 1 and a message, and a catalog it was to replace is kept.
TEST_F(CliFaults, AFilterThatEndsTheProgramFailsTheImport) {
  const std::string listing = folder_.Write("exit.tst", "N 30 NEW\nEXIT\nN 3 NEW\n");
  CliRun run = Import(listing, catalog_);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err,
                       "the program was ended from inside the filter during the import: the import "
                       "failed\n"))
      << run.err;
  ASSERT_EQ(Import(folder_.Write("old.tst", "N 40 OLD\n"), catalog_).status, 0);
  const std::string before = ReadAll(catalog_);
  run = Import(listing, catalog_);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "the import failed; the old catalog was kept\n")) << run.err;
  EXPECT_EQ(ReadAll(catalog_), before);
  EXPECT_EQ(NameStartingWith("cat.dbf.new-"), "");
}

// A filter that delivers only records the catalog refuses still lets Ctrl-C stop the import at once.
TEST_F(CliFaults, CtrlCStopsAFilterOfRefusedRecords) {
  const std::string listing = folder_.Write("bad.tst", "SLOW 1\nBAD 1000000\n");
  const pid_t child = StartCli({"import", "--filter", TEST_FILTER_PATH, listing, catalog_}, out_, err_);
  ASSERT_TRUE(WaitFor([&] { return Contains(ReadAll(err_), "Error in Record 3"); }));
  kill(child, SIGINT);
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_TRUE(Contains(ReadAll(err_), "import cancelled")) << ReadAll(err_);
}

// A disk that is really full: a small tmpfs, which root mounts (and takes off again) and any other
// user mounts in a mount namespace of a user namespace of its own; skipped only where the system
// allows neither (a chroot allows no user namespaces). The import stops with the cause and a
// counted catalog; a report to the same disk fails with it. The catalog is copied out first.
TEST_F(CliFaults, FullTmpfsForAnImportAndAReport) {
  const std::string disk = folder_.File("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  const std::string catalog = disk + "/cat.dbf";
  const std::string copy = folder_.File("copy.dbf");
  const std::string reportOut = disk + "/report.txt";
  ASSERT_EQ(Import(folder_.Write("five.tst", "N 5 A\n"), catalog_).status, 0);
  const std::string script = folder_.Write(
      "r2.rpt", "device " + reportOut + "\nrecord %filename " + std::string(400, 'x') + "\\n\nclose\n");
  const std::string inner =
      "set -u\n"
      "mount -t tmpfs -o size=200k vantro-test \"$1\" 2>&1 || exit 77\n"
      "\"$3\" import --filter \"$4\" \"$5\" \"$1/cat.dbf\" 2>\"$8.import\"; echo $? >\"$8.import-status\"\n"
      "cp \"$1/cat.dbf\" \"$2\"\n"
      "\"$3\" report \"$6\" \"$7\" --name F 2>\"$8.report\"; echo $? >\"$8.report-status\"\n"
      "umount \"$1\"\n";
  const CliRun run = RunPython(
      "import os, subprocess, sys\n"
      "unshare = [] if os.geteuid() == 0 else ['unshare', '-r', '-m']\n"
      "sys.exit(subprocess.run(unshare + ['/bin/sh', '-c'] + sys.argv[1:]).returncode)\n",
      {inner, "sh", disk, copy, CliPath(), TEST_FILTER_PATH, folder_.Write("big.tst", "N 5000 BIG\n"), script,
       catalog_, folder_.File("run")});
  if (run.status != 0)
    GTEST_SKIP() << "a tmpfs cannot be mounted here, not even in a namespace: " << run.out << run.err;

  EXPECT_EQ(ReadAll(folder_.File("run.import-status")), "1\n");
  const std::string importErr = ReadAll(folder_.File("run.import"));
  EXPECT_TRUE(Contains(importErr, "Cannot write database file: " + catalog + ": No space left on device\n"))
      << importErr;
  const unsigned long count = HeaderCount(copy);
  EXPECT_GT(count, 0u);
  EXPECT_EQ(long(ReadAll(copy).size()), kHeader + long(count) * kRecord);
  EXPECT_EQ(ReadAll(folder_.File("run.report-status")), "10\n");
  const std::string reportErr = ReadAll(folder_.File("run.report"));
  EXPECT_TRUE(Contains(reportErr, "cannot write file at line 3: " + reportOut + ": No space left on device"))
      << reportErr;
}

// Every message about a file names the file and, where the system gave one, the cause.
TEST_F(CliFaults, ImportMessagesNameTheFileAndTheCause) {
  const std::string listing = folder_.Write("INDEX", "N 3 A\n");
  ASSERT_EQ(mkdir(folder_.File("folder").c_str(), 0755), 0);
  folder_.Write("files.dir", "N 3 A\n");
  ASSERT_EQ(symlink(listing.c_str(), folder_.File("link.dbf").c_str()), 0);
  const struct {
    const char* name;
    std::string listing;
    std::string catalog;
    bool append;
    std::string line;
  } cases[] = {
      {"missing listing", folder_.File("gone"), catalog_, false,
       "Cannot open input file: " + folder_.File("gone") + ": No such file or directory"},
      {"a folder as listing", folder_.File("folder"), catalog_, false,
       "Cannot open input file: " + folder_.File("folder") + ": Is a directory"},
      {"append to a folder", listing, folder_.File("folder"), true,
       "Cannot open database file: " + folder_.File("folder") + ": Is a directory"},
      {"a new catalog over a folder", listing, folder_.File("folder"), false,
       "Cannot create new database file: " + folder_.File("folder") + ": Is a directory"},
      {"append to a missing catalog", listing, folder_.File("none.dbf"), true,
       "Cannot open database file: " + folder_.File("none.dbf") + ": No such file or directory"},
      {"a new catalog in a missing folder", listing, folder_.File("no/cat.dbf"), false,
       "Cannot create new database file: " + folder_.File("no/cat.dbf") + ": No such file or directory"},
      {"append to a file that is no catalog", listing, folder_.Write("text.dbf", "just text, long enough"),
       true,
       "Cannot open database file: " + folder_.File("text.dbf") + ": not a catalog this program can read"},
      {"the directory list as listing", folder_.File("files.dir"), folder_.File("files.dbf"), false,
       "The input file cannot be the directory list of the database: " + folder_.File("files.dir")},
      {"a catalog that links to the listing", listing, folder_.File("link.dbf"), false,
       "The input file cannot be the database file: " + folder_.File("link.dbf")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Import(c.listing, c.catalog, c.append);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vantro-cli: " + c.line + "\n");
  }
  EXPECT_EQ(ReadAll(listing), "N 3 A\n");
  EXPECT_EQ(ReadAll(folder_.File("files.dir")), "N 3 A\n");
}

// A catalog of five hits, F1 to F5, for the report and search runs.
class CliOutputFaults : public CliFaults {
 protected:
  void SetUp() override {
    ASSERT_EQ(Import(folder_.Write("five.tst", "N 5 A\n"), catalog_).status, 0);
    catalog_bytes_ = ReadAll(catalog_);
  }
  std::string Script(const std::string& text) { return folder_.Write("s.rpt", text); }
  std::string catalog_bytes_;
};

// Standard output that cannot be written fails the run, as GNU tools do, whatever the work gave.
TEST_F(CliOutputFaults, StandardOutputOnAFullDevice) {
  // Enough hits that the output fills the stream's buffer more than once, so the first write
  // fails before the end (and its cause is the one named).
  const std::string many = folder_.File("many.dbf");
  ASSERT_EQ(Import(folder_.Write("many.tst", "N 3000 MANY\n"), many).status, 0);
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"search", {"search", catalog_, "--name", "F"}, 2},
      {"search as JSON", {"search", catalog_, "--name", "F", "--format", "json"}, 2},
      {"search, nothing found", {"search", catalog_, "--name", "nothing-like-this", "--format", "csv"}, 2},
      {"export", {"export", catalog_}, 1},
      {"many hits as csv", {"search", many, "--name", "F", "--format", "csv", "--limit", "0"}, 2},
      {"the help", {"--help"}, 1},
      {"a subcommand's help", {"search", "--help"}, 1},
      {"info", {"info", catalog_}, 1},
      {"a clipboard report",
       {"report", Script("device clipboard\nrecord %filename\\n\nclose\n"), catalog_, "--name", "F"},
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunCliWithOutput(c.args, "/dev/full");
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(Contains(run.err, "vantro-cli: write error: No space left on device\n")) << run.err;
    EXPECT_FALSE(Contains(run.err, "succesful")) << run.err;
  }
}

// A catalog whose lock another program holds (an open of it for update) is named as in use, not as
// "Resource temporarily unavailable", by an append and by a new import over it.
TEST_F(CliOutputFaults, ACatalogInUseElsewhereIsNamedSo) {
  const int held = open(catalog_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
  const std::string listing = folder_.Write("more.tst", "N 3 MORE\n");
  for (const bool append : {true, false}) {
    SCOPED_TRACE(append ? "append" : "new import");
    const CliRun run = Import(listing, catalog_, append);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, catalog_ + ": in use by another program (it holds the file's lock)\n"))
        << run.err;
  }
  close(held);
  EXPECT_EQ(ReadAll(catalog_), catalog_bytes_);
}

// A report to a pipe that nobody reads neither waits for a reader nor claims success.
TEST_F(CliOutputFaults, ReportToAPipeNobodyReads) {
  const std::string fifo = folder_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const CliRun run = RunCli(
      {"report", Script("device ask\nrecord %filename\\n\nclose\n"), catalog_, "--name", "F", "--out", fifo});
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(Contains(run.err, "cannot open file")) << run.err;
  EXPECT_FALSE(Contains(run.err, "succesful")) << run.err;
}

// A report never writes over the catalog it reads or the script it runs; the message names the file.
TEST_F(CliOutputFaults, ReportOutputNamingItsCatalogOrScript) {
  const std::string ask = Script("device ask\nrecord %filename\\n\nclose\n");
  const std::string own = folder_.Write("own.rpt", "device " + folder_.File("own.rpt") + "\nclose\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {"--out naming the catalog", {"report", ask, catalog_, "--name", "F", "--out", catalog_}, catalog_},
      {"a device line naming the catalog",
       {"report", folder_.Write("cat.rpt", "device " + catalog_ + "\nclose\n"), catalog_, "--name", "F"},
       catalog_},
      {"a device line naming the script", {"report", own, catalog_, "--name", "F"}, own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, 11);
    EXPECT_EQ(run.err, "vantro-cli: Error in script: output file is the catalog or the script at line 1: " +
                           c.file + "\n");
  }
  EXPECT_EQ(ReadAll(catalog_), catalog_bytes_);
  EXPECT_EQ(ReadAll(own), "device " + own + "\nclose\n");
}

// A report cut short by a full disk ends with a script error, not "script succesful".
TEST_F(CliOutputFaults, ReportOnAFullDisk) {
  const std::string out = folder_.File("out.txt");
  const CliRun run = RunCliWithFileLimit(
      {"report", Script("device " + out + "\nrecord %filename " + std::string(300, 'x') + "\\n\nclose\n"),
       catalog_, "--name", "F"},
      600);
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.err,
            "vantro-cli: Error in script: cannot write file at line 3: " + out + ": File too large\n");
}

// A script of endless empty lines is stopped by Ctrl-C like any other.
TEST_F(CliOutputFaults, CtrlCStopsAScriptOfEndlessEmptyLines) {
  const pid_t child = StartCli({"report", "/dev/zero", catalog_, "--name", "F"}, out_, err_);
  // Ctrl-C once the script is being read: the child holds /dev/zero open.
  ASSERT_TRUE(WaitFor([&] {
    const std::string fds = "/proc/" + std::to_string(child) + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (dir == nullptr) return false;
    bool reading = false;
    while (dirent* entry = readdir(dir)) {
      char target[64] = {};
      const std::string link = fds + "/" + entry->d_name;
      if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target) == "/dev/zero")
        reading = true;
    }
    closedir(dir);
    return reading;
  }));
  kill(child, SIGINT);
  const CliRun run = FinishCli(child, out_, err_);
  EXPECT_EQ(run.status, 8);
  EXPECT_TRUE(Contains(run.err, "Error in script: Aborted by user at line")) << run.err;
}

}  // namespace
