// The import loop run directly, through a test filter whose listing says which records to
// deliver: the catalog and its record count, the directory list, the record prompt, the progress
// commands and the counter text, and Cancel through the running flag.
#include "catalog/catalog.h"
#include "import/filter_host.h"
#include "import/import_loop.h"
#include "platform/files.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// What the bar window was sent, and when to press Cancel (after that many position commands).
std::vector<std::pair<WPARAM, LPARAM>> g_barCommands;
int g_cancelAtPosition = 0;

LRESULT TestBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND) return DefWindowProc(window, message, wParam, lParam);
  g_barCommands.emplace_back(wParam, lParam);
  if (wParam == 11 && g_cancelAtPosition > 0) {
    int positions = 0;
    for (const auto& command : g_barCommands) positions += command.first == 11;
    if (positions == g_cancelAtPosition) g_importRunning = 0;
  }
  return 1;
}

using testsupport::ReadAll;

DWORD HeaderCount(const std::string& catalog) {
  const std::string bytes = ReadAll(catalog);
  if (bytes.size() < 8) return DWORD(-1);
  DWORD count = 0;
  for (int i = 3; i >= 0; --i) count = (count << 8) | BYTE(bytes[4 + i]);
  return count;
}

// The Name field of every record in the file.
std::vector<std::string> Names(const std::string& catalog) {
  const std::string bytes = ReadAll(catalog);
  std::vector<std::string> names;
  for (size_t at = kCatalogHeaderLength; at + kCatalogRecordLength <= bytes.size();
       at += kCatalogRecordLength) {
    std::string name = bytes.substr(at + 25, 12);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

std::string Padded(const std::string& directory) {
  return directory + std::string(20 - directory.size(), ' ');
}

std::string DirectoryList(const std::vector<std::string>& directories) {
  std::string text;
  for (const std::string& d : directories) text += Padded(d) + "\r\n";
  return text;
}

class ImportLoopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnableScriptedMode(TRUE);
    AllocateWorkBlocks();
    WNDCLASS barClass{};
    barClass.lpfnWndProc = TestBarProc;
    barClass.lpszClassName = "TestBar";
    RegisterClass(&barClass);
  }
  static void TearDownTestSuite() { FreeWorkBlocks(); }

  void SetUp() override {
    folder_ = std::make_unique<TempFolder>("vantro-import");
    dir_ = folder_->path().string();
    catalog_ = dir_ + "/cat.dbf";
    ClearScriptedQueues();
    ClearRecordedMessageBoxes();
    g_barCommands.clear();
    g_cancelAtPosition = 0;
    counter_ = CreateWindow("static", "0 records imported.", 0, 0, 0, 0, 0, nullptr, 101, nullptr, 0);
    bar_ = CreateWindow("TestBar", "", 0, 0, 0, 0, 0, nullptr, 500, nullptr, 0);
    ASSERT_NE(bar_, nullptr);
  }

  void TearDown() override {
    DestroyWindow(bar_);
    DestroyWindow(counter_);
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
    ASSERT_FALSE(error) << error.message();
    folder_.reset();
  }

  std::string Listing(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  ImportResult Run(const std::string& listing, bool append) {
    std::snprintf(g_indexPath, kPathSize, "%s", listing.c_str());
    std::snprintf(g_importCatalogPath, kPathSize, "%s", catalog_.c_str());
    EXPECT_EQ(LoadFilter(TEST_FILTER_PATH), 1);
    g_importRunning = 1;
    const ImportResult result = append ? AppendToCatalog(counter_, bar_) : ImportToNewCatalog(counter_, bar_);
    g_importRunning = 0;
    FreeFilter();
    return result;
  }

  std::string CounterText() {
    char text[64];
    GetWindowText(counter_, text, sizeof text);
    return text;
  }

  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : RecordedMessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  std::unique_ptr<TempFolder> folder_;
  std::string dir_;
  std::string catalog_;
  HWND counter_ = nullptr;
  HWND bar_ = nullptr;
};

TEST_F(ImportLoopTest, EveryRecordStoredAndEachChangeOfDirectoryListed) {
  const std::string listing = Listing("a.tst",
                                      "R A|ONE.ZIP|||||first\n"
                                      "R A|TWO.ZIP|||||second\n"
                                      "R B|THREE.ZIP|||||third\n"
                                      "R A|FOUR.ZIP|||||fourth\n");
  const ImportResult result = Run(listing, false);

  EXPECT_EQ(result.outcome, ImportOutcome::kCompleted);
  EXPECT_EQ(result.delivered, 4u);
  EXPECT_EQ(result.appended, 4u);
  EXPECT_TRUE(result.countWritten);
  EXPECT_EQ(HeaderCount(catalog_), 4u);
  EXPECT_EQ(ReadAll(catalog_).size(), size_t(kCatalogHeaderLength + 4 * kCatalogRecordLength));
  EXPECT_EQ(Names(catalog_), (std::vector<std::string>{"ONE.ZIP", "TWO.ZIP", "THREE.ZIP", "FOUR.ZIP"}));
  EXPECT_EQ(ReadAll(dir_ + "/cat.dir"), DirectoryList({"A", "B", "A"}));
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

TEST_F(ImportLoopTest, FewerThan25RecordsGiveARangeButNoPosition) {
  const std::string listing = Listing("small.tst", "N 24 SMALL\n");
  Run(listing, false);

  ASSERT_EQ(g_barCommands.size(), 1u);
  EXPECT_EQ(g_barCommands[0].first, 10u);
  EXPECT_EQ(g_barCommands[0].second, LPARAM(ReadAll(listing).size()));
  EXPECT_EQ(CounterText(), "0 records imported.");
  EXPECT_EQ(HeaderCount(catalog_), 24u);
}

TEST_F(ImportLoopTest, ProgressEvery25RecordsAndTheCounterStaysAtTheLastMultiple) {
  Run(Listing("many.tst", "N 60 MANY\n"), false);

  std::vector<WPARAM> commands;
  for (const auto& command : g_barCommands) commands.push_back(command.first);
  EXPECT_EQ(commands, (std::vector<WPARAM>{10, 11, 11}));
  EXPECT_EQ(CounterText(), "50 records imported");
  EXPECT_EQ(HeaderCount(catalog_), 60u);
}

TEST_F(ImportLoopTest, CancelThroughTheRunningFlagStopsAtAMultipleOf25) {
  g_cancelAtPosition = 2;
  const ImportResult result = Run(Listing("long.tst", "N 1000 LONG\n"), false);

  EXPECT_EQ(result.outcome, ImportOutcome::kCancelled);
  EXPECT_EQ(result.appended, 50u);
  EXPECT_EQ(HeaderCount(catalog_), 50u);
  EXPECT_EQ(Names(catalog_).size(), 50u);
}

TEST_F(ImportLoopTest, RejectedRecordIsSkippedAndCountedInTheNextPromptsNumber) {
  const std::string tooLong(65, 'x');
  const std::string listing = Listing("bad.tst",
                                      "R A|GOOD1|||||ok\n"
                                      "R A|BAD1|||||" +
                                          tooLong +
                                          "\n"
                                          "R B|GOOD2|||||ok\n"
                                          "R C|BAD2|||||" +
                                          tooLong +
                                          "\n"
                                          "R C|GOOD3|||||ok\n");
  const ImportResult result = Run(listing, false);

  EXPECT_EQ(result.outcome, ImportOutcome::kCompleted);
  EXPECT_EQ(result.delivered, 5u);
  EXPECT_EQ(result.appended, 3u);
  EXPECT_EQ(HeaderCount(catalog_), 3u);
  EXPECT_EQ(Names(catalog_), (std::vector<std::string>{"GOOD1", "GOOD2", "GOOD3"}));
  // The rejected C record is not in the directory list; the accepted one after it is.
  EXPECT_EQ(ReadAll(dir_ + "/cat.dir"), DirectoryList({"A", "B", "C"}));
  const char* prompt = "\nChoose OK to ignore this record\nChoose Cancel to abort the import";
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{std::string("Error in Record 2") + prompt,
                                                      std::string("Error in Record 4") + prompt}));
  ASSERT_EQ(RecordedMessageBoxes().size(), 2u);
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Index Import");
  EXPECT_EQ(RecordedMessageBoxes()[0].flags, MB_OKCANCEL);
  EXPECT_EQ(RecordedMessageBoxes()[0].owner, bar_);
}

// Cancel at the prompt after 40 appended records, into a new catalog and appended to one of 7.
TEST_F(ImportLoopTest, CancelAtThePromptKeepsTheRecordsSoFarCounted) {
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "new");
    DWORD initial = 0;
    if (append) {
      Run(Listing("seven.tst", "N 7 OLD\n"), false);
      initial = 7;
    }
    ClearRecordedMessageBoxes();
    QueueMessageBoxAnswer(IDCANCEL);
    const ImportResult result = Run(
        Listing("forty.tst", "N 40 NEW\nR NEW|BAD|||||" + std::string(70, 'y') + "\nN 5 AFTER\n"), append);

    EXPECT_EQ(result.outcome, ImportOutcome::kAbortedAtRecord);
    EXPECT_EQ(result.appended, 40u);
    EXPECT_EQ(HeaderCount(catalog_), initial + 40);
    EXPECT_EQ(Names(catalog_).size(), size_t(initial + 40));
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].caption, append ? "Import" : "Index Import");
  }
}

TEST_F(ImportLoopTest, AppendWritesItsFirstDirectoryEvenWhenItRepeatsTheLastLine) {
  Run(Listing("first.tst", "R A|ONE|||||\nR B|TWO|||||\n"), false);
  const ImportResult result =
      Run(Listing("second.tst", "R B|THREE|||||\nR B|FOUR|||||\nR C|FIVE|||||\n"), true);

  EXPECT_EQ(result.outcome, ImportOutcome::kCompleted);
  EXPECT_EQ(HeaderCount(catalog_), 5u);
  EXPECT_EQ(Names(catalog_), (std::vector<std::string>{"ONE", "TWO", "THREE", "FOUR", "FIVE"}));
  EXPECT_EQ(ReadAll(dir_ + "/cat.dir"), DirectoryList({"A", "B", "B", "C"}));
}

// A listing that cannot be read is found out before anything is written: an old catalog and
// its directory list of that name stay as they were, and no new catalog appears. The unreadable
// listing is opened as a user the file's permissions keep out (root reads everything), in a
// child process whose exit status tells what the loop did.
TEST_F(ImportLoopTest, ListingThatCannotBeReadCostsNoCatalog) {
  const struct {
    const char* name;
    bool unreadable;
    bool oldCatalog;
    bool folder = false;
  } cases[] = {
      {"missing listing, no catalog yet", false, false},
      {"missing listing over a catalog", false, true},
      {"a folder as listing", false, true, true},
      {"unreadable listing over a catalog", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::system(("rm -f '" + dir_ + "'/cat.*").c_str()), 0);
    std::string oldCatalog, oldList;
    if (c.oldCatalog) {
      Run(Listing("old.tst", "N 30 OLD\n"), false);
      oldCatalog = ReadAll(catalog_);
      oldList = ReadAll(dir_ + "/cat.dir");
    }
    ClearRecordedMessageBoxes();
    std::string listing = dir_ + "/gone.tst";
    int expectedError = ENOENT;
    if (c.folder) {
      listing = dir_ + "/folder.tst";
      mkdir(listing.c_str(), 0755);
      expectedError = EISDIR;
    }
    if (c.unreadable) {
      listing = Listing("locked.tst", "N 5 NEW\n");
      ASSERT_EQ(chmod(listing.c_str(), 0), 0);
      expectedError = EACCES;
    }
    int status = 0;
    if (c.unreadable) {
      ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
      ASSERT_EQ(chmod(catalog_.c_str(), 0666), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(99);
        const ImportResult result = Run(listing, false);
        const bool told = MessageTexts() == std::vector<std::string>{"Cannot open input file."} &&
                          LastImportFault().error == EACCES && listing == LastImportFault().path;
        _exit(result.outcome == ImportOutcome::kIndexFailed && told ? 0 : 1);
      }
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_EQ(Run(listing, false).outcome, ImportOutcome::kIndexFailed);
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot open input file."});
      EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Vantro");
      EXPECT_EQ(LastImportFault().error, expectedError);
    }
    if (c.oldCatalog) {
      EXPECT_EQ(ReadAll(catalog_), oldCatalog);
      EXPECT_EQ(ReadAll(dir_ + "/cat.dir"), oldList);
    } else {
      EXPECT_NE(access(catalog_.c_str(), F_OK), 0);
      EXPECT_NE(access((dir_ + "/cat.dir").c_str(), F_OK), 0);
    }
  }
}

// Bytes past the last record the header counts: the whole records of a run that was killed before
// it counted them, a partial record, the 0x1A end byte other dBase programs write, or a count the
// file falls short of. The append starts right after the last record both counted and whole.
TEST_F(ImportLoopTest, AppendStartsAfterTheLastCountedWholeRecord) {
  const std::string stale(2 * kCatalogRecordLength, 'S');
  const struct {
    const char* name;
    std::string tail;  // added after the two counted records
    DWORD count;       // the header's count
    DWORD kept;
  } cases[] = {
      {"records of a killed run", stale, 2, 2},
      // Longer than what is appended, so that only the cut-back keeps its last records out.
      {"a killed run longer than the append", std::string(5 * kCatalogRecordLength + 7, 'S'), 2, 2},
      {"a partial record", std::string(50, 'P'), 2, 2},
      {"the end-of-file byte", "\x1A", 2, 2},
      {"a record and a half, and 0x1A", std::string(kCatalogRecordLength + 60, 'Q') + "\x1A", 2, 2},
      {"a count past the end of the file", "", 5, 2},
      {"a count that leaves out a whole record", stale.substr(0, kCatalogRecordLength), 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(Listing("old.tst", "R A|OLD1|||||\nR A|OLD2|||||\n"), false);
    std::string bytes = ReadAll(catalog_) + c.tail;
    for (int i = 0; i < 4; ++i) bytes[4 + i] = char((c.count >> (8 * i)) & 0xFF);
    std::ofstream(catalog_, std::ios::binary) << bytes;

    const ImportResult result = Run(Listing("new.tst", "R B|NEW1|||||\nR B|NEW2|||||\n"), true);

    EXPECT_EQ(result.outcome, ImportOutcome::kCompleted);
    EXPECT_EQ(result.appended, 2u);
    EXPECT_EQ(HeaderCount(catalog_), c.kept + 2);
    EXPECT_EQ(ReadAll(catalog_).size(), size_t(kCatalogHeaderLength + (c.kept + 2) * kCatalogRecordLength));
    std::vector<std::string> expected{"OLD1", "OLD2"};
    expected.resize(c.kept);
    expected.push_back("NEW1");
    expected.push_back("NEW2");
    EXPECT_EQ(Names(catalog_), expected);
  }
}

// A new catalog over an old one is written beside it and takes its place when the loop ends,
// also when it ends early: the records appended before a Cancel are the new catalog.
TEST_F(ImportLoopTest, NewCatalogReplacesTheOldOneWhenTheLoopEnds) {
  Run(Listing("old.tst", "N 40 OLD\n"), false);
  ASSERT_EQ(chmod(catalog_.c_str(), 0640), 0);
  g_barCommands.clear();
  g_cancelAtPosition = 1;
  const ImportResult result = Run(Listing("new.tst", "N 1000 NEW\n"), false);

  EXPECT_EQ(result.outcome, ImportOutcome::kCancelled);
  EXPECT_EQ(HeaderCount(catalog_), 25u);
  EXPECT_EQ(Names(catalog_).size(), 25u);
  EXPECT_EQ(Names(catalog_)[0], "F1");
  EXPECT_EQ(ReadAll(dir_ + "/cat.dir"), DirectoryList({"NEW"}));
  struct stat info {};
  ASSERT_EQ(stat(catalog_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);  // the replacement takes the old catalog's mode
  // Nothing is left beside it.
  EXPECT_EQ(std::system(("test $(ls '" + dir_ + "' | wc -l) -eq 5").c_str()), 0);  // 2 listings, cat.dbf, .dir, .trg

  // A catalog held exclusively elsewhere is not replaced: the run is refused before it starts.
  const std::string before = ReadAll(catalog_);
  const HFILE held = OpenFile(catalog_.c_str(), OF_READWRITE | OF_SHARE_EXCLUSIVE);
  ASSERT_GE(held, 0);
  ClearRecordedMessageBoxes();
  EXPECT_EQ(Run(Listing("new.tst", "N 10 NEW\n"), false).outcome, ImportOutcome::kCatalogFailed);
  CloseFile(held);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot create new database file."});
  EXPECT_EQ(ReadAll(catalog_), before);
}

// Listing, catalog and directory list must be three files; any two that are one (by name, or
// through a link) are refused before anything is opened for writing, and the listing is kept.
TEST_F(ImportLoopTest, ListingCatalogAndDirectoryListMustBeThreeFiles) {
  const std::string listingText = "N 30 X\n";
  const struct {
    const char* name;
    const char* listing;  // in the folder
    const char* catalog;
    const char* link;  // made as a link to the listing first, if any
    bool append;
    const char* message;
  } cases[] = {
      {"the catalog's directory list as listing", "files.dir", "files.dbf", nullptr, false,
       "The input file cannot be the directory list of the database."},
      {"appending from the directory list", "files.dir", "files.dbf", nullptr, true,
       "The input file cannot be the directory list of the database."},
      {"the listing as catalog", "list.dbf", "list.dbf", nullptr, false,
       "The input file cannot be the database file."},
      {"a link from the catalog to the listing", "INDEX", "link.dbf", "link.dbf", false,
       "The input file cannot be the database file."},
      {"a link from the directory list to the listing", "INDEX", "other.dbf", "other.dir", false,
       "The input file cannot be the directory list of the database."},
      {"a catalog that is its own directory list", "INDEX", "cat.dir", nullptr, false,
       "The database file cannot be its own directory list."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::system(("rm -f '" + dir_ + "'/*").c_str()), 0);
    const std::string listing = Listing(c.listing, listingText);
    if (c.link != nullptr) {
      ASSERT_EQ(symlink(listing.c_str(), (dir_ + "/" + c.link).c_str()), 0);
    }
    if (c.append) Run(Listing("seed.tst", "N 1 S\n"), false);  // catalog_ is cat.dbf; remade below
    catalog_ = dir_ + "/" + c.catalog;
    if (c.append) {
      std::ofstream(catalog_, std::ios::binary) << ReadAll(dir_ + "/cat.dbf");
    }
    ClearRecordedMessageBoxes();

    EXPECT_EQ(Run(listing, c.append).outcome, ImportOutcome::kFilesClash);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(ReadAll(listing), listingText);
    if (!c.append && std::strcmp(c.listing, c.catalog) != 0 && c.link == nullptr) {
      EXPECT_NE(access(catalog_.c_str(), F_OK), 0);
    }
    catalog_ = dir_ + "/cat.dbf";
  }
}

// The directory list takes the extension of the file name only: a dotted folder keeps its name,
// and an unrelated file beside the folder stays untouched.
TEST_F(ImportLoopTest, DirectoryListOfACatalogInADottedFolder) {
  ASSERT_EQ(mkdir((dir_ + "/v1.2").c_str(), 0755), 0);
  std::ofstream(dir_ + "/v1.dir", std::ios::binary) << "unrelated";
  catalog_ = dir_ + "/v1.2/catalog";
  Run(Listing("a.tst", "R A|ONE|||||\n"), false);

  EXPECT_EQ(HeaderCount(catalog_), 1u);
  EXPECT_EQ(ReadAll(dir_ + "/v1.2/catalog.dir"), DirectoryList({"A"}));
  EXPECT_EQ(ReadAll(dir_ + "/v1.dir"), "unrelated");
}

// A disk that fills during the import (here the file-size limit): the run stops at once with one
// message that names the cause, and the catalog keeps the records that reached it whole, counted.
TEST_F(ImportLoopTest, FullDiskStopsTheImportWithTheCatalogWholeAndCounted) {
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "new");
    DWORD initial = 0;
    if (append) {
      Run(Listing("seed.tst", "N 7 OLD\n"), false);
      initial = 7;
    }
    ClearRecordedMessageBoxes();
    rlimit old = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = kCatalogHeaderLength + (initial + 1000) * kCatalogRecordLength + 50;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ImportResult result = Run(Listing("big.tst", "N 3000 BIG\n"), append);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result.outcome, ImportOutcome::kWriteFailed);
    EXPECT_EQ(result.appended, 1000u);
    EXPECT_EQ(HeaderCount(catalog_), initial + 1000);
    EXPECT_EQ(ReadAll(catalog_).size(),
              size_t(kCatalogHeaderLength + (initial + 1000) * kCatalogRecordLength));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot write database file.\nFile too large"});
    EXPECT_EQ(LastImportFault().error, EFBIG);
    EXPECT_TRUE(IsImportLoopMessage(MessageTexts()[0].c_str()));
  }
}

// A directory list that cannot be written to its end is reported; the catalog is not affected.
TEST_F(ImportLoopTest, DirectoryListWriteErrorIsReported) {
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "new");
    ASSERT_EQ(std::system(("rm -f '" + dir_ + "'/cat.*").c_str()), 0);
    if (append) Run(Listing("seed.tst", "N 1 S\n"), false);
    std::remove((dir_ + "/cat.dir").c_str());
    ASSERT_EQ(symlink("/dev/full", (dir_ + "/cat.dir").c_str()), 0);
    ClearRecordedMessageBoxes();
    const ImportResult result = Run(Listing("a.tst", "N 30 X\n"), append);

    EXPECT_EQ(result.outcome, ImportOutcome::kCompleted);
    EXPECT_FALSE(result.directoryListWritten);
    EXPECT_EQ(HeaderCount(catalog_), append ? 31u : 30u);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"The directory list (" + dir_ + "/cat.dir)\ncould not be written."});
    EXPECT_EQ(LastImportFault().error, ENOSPC);
  }
}

TEST_F(ImportLoopTest, CatalogThatCannotBeMadeOrOpened) {
  const std::string listing = Listing("a.tst", "N 3 X\n");
  catalog_ = dir_ + "/missing.dbf";
  EXPECT_EQ(Run(listing, true).outcome, ImportOutcome::kCatalogFailed);
  catalog_ = dir_ + "/no/such/folder.dbf";
  EXPECT_EQ(Run(listing, false).outcome, ImportOutcome::kCatalogFailed);
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"Cannot open database file.", "Cannot create new database file."}));
}

TEST_F(ImportLoopTest, DirectoryListThatCannotBeOpenedDoesNotStopTheImport) {
  ASSERT_EQ(mkdir((dir_ + "/cat.dir").c_str(), 0755), 0);
  const ImportResult result = Run(Listing("a.tst", "N 30 X\n"), false);

  EXPECT_EQ(result.outcome, ImportOutcome::kCompleted);
  EXPECT_EQ(HeaderCount(catalog_), 30u);
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].text,
            "The directory list (" + dir_ + "/cat.dir)\ncould not be written.");
  EXPECT_TRUE(IsImportLoopMessage(RecordedMessageBoxes()[0].text.c_str()));
}

// A dBase III table of eight ten-character fields: a catalog the search could read, but whose
// records are 81 bytes long, so no catalog record string fits it.
std::string ForeignTable() {
  std::string bytes(32, '\0');
  bytes[0] = 3;
  bytes[8] = char(kCatalogHeaderLength & 0xFF);
  bytes[9] = char(kCatalogHeaderLength >> 8);
  bytes[10] = 81;
  for (int i = 0; i < 8; ++i) {
    std::string descriptor(32, '\0');
    descriptor[0] = char('A' + i);
    descriptor[11] = 'C';
    descriptor[16] = 10;
    bytes += descriptor;
  }
  return bytes + '\r';
}

TEST_F(ImportLoopTest, AppendingToATableOfAnotherRecordLengthRejectsEveryRecord) {
  std::ofstream(catalog_, std::ios::binary) << ForeignTable();
  const ImportResult result = Run(Listing("three.tst", "N 3 A\n"), true);

  EXPECT_EQ(result.outcome, ImportOutcome::kCompleted);
  EXPECT_EQ(result.delivered, 3u);
  EXPECT_EQ(result.appended, 0u);
  EXPECT_EQ(ReadAll(catalog_), ForeignTable());  // nothing appended, the count still 0
  ASSERT_EQ(RecordedMessageBoxes().size(), 3u);
  EXPECT_EQ(RecordedMessageBoxes()[2].text.substr(0, 17), "Error in Record 3");
  EXPECT_EQ(RecordedMessageBoxes()[2].caption, "Import");
}

TEST_F(ImportLoopTest, NumbersPast65535AreShownInFull) {
  const ImportResult result =
      Run(Listing("big.tst", "N 65540 BIG\nR BIG|BAD|||||" + std::string(70, 'z') + "\n"), false);

  EXPECT_EQ(result.appended, 65540u);
  EXPECT_EQ(HeaderCount(catalog_), 65540u);
  EXPECT_EQ(CounterText(), "65525 records imported");
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].text.substr(0, 22), "Error in Record 65541\n");
}

// The filter's 0 ends the listing only when its position has reached the listing's size; a read
// error and an end short of the size are failures, with a message the batch program can add the
// listing's path and cause to. A new catalog keeps what reached it, counted.
TEST_F(ImportLoopTest, AnEndBeforeTheListingsEndIsAFailure) {
  struct Case {
    const char* name;
    const char* listing;
    ImportOutcome outcome;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"the filter's own fault", "N 3 X\nFAULT\nN 3 Y\n", ImportOutcome::kListingFailed,
       {"Severe ERROR in index file", "The input file was not read to its end."}},
      {"a read error", "N 3 X\nREADERROR\nN 3 Y\n", ImportOutcome::kListingFailed, {"Cannot read input file."}},
      {"a stop by design", "N 3 X\nSTOP\nN 3 Y\n", ImportOutcome::kCompleted, {}},
      {"the fault on the last line", "N 3 X\nFAULT\n", ImportOutcome::kCompleted, {"Severe ERROR in index file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(catalog_.c_str());
    ClearRecordedMessageBoxes();
    const ImportResult result = Run(Listing("fault.tst", c.listing), false);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(HeaderCount(catalog_), 3u);
    EXPECT_EQ(MessageTexts(), c.messages);
    for (const MessageBoxRecord& box : RecordedMessageBoxes()) EXPECT_EQ(box.owner, bar_);
    if (c.messages.size() == 2) {
      EXPECT_FALSE(IsImportLoopMessage(c.messages[0].c_str()));
      EXPECT_TRUE(IsImportLoopMessage(c.messages[1].c_str()));
      EXPECT_EQ(LastImportFault().error, 0);
    }
    if (c.outcome == ImportOutcome::kListingFailed && c.messages.size() == 1) {
      EXPECT_EQ(LastImportFault().error, EIO);
      EXPECT_STREQ(LastImportFault().path, g_indexPath);
    }
  }
}

// A new catalog that was to replace an old one and failed (a read error, a listing not read to
// its end, a full disk) leaves the old catalog and its list byte for byte and nothing beside
// them; only a run that ends well, or that the user stopped, replaces them.
TEST_F(ImportLoopTest, AFailedReplacingImportKeepsTheOldCatalog) {
  struct Case {
    const char* name;
    const char* listing;
    rlim_t fileLimit;  // 0: none
  };
  const Case cases[] = {
      {"a read error", "N 300 NEW\nREADERROR\nN 3 NEW\n", 0},
      {"the filter's own fault", "N 300 NEW\nFAULT\nN 3 NEW\n", 0},
      {"a full disk", "N 3000 NEW\n", rlim_t(kCatalogHeaderLength + 1000 * kCatalogRecordLength + 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::system(("rm -f '" + dir_ + "'/*").c_str()), 0);
    ASSERT_EQ(Run(Listing("old.tst", "N 40 OLD\nN 2 OLDER\n"), false).outcome, ImportOutcome::kCompleted);
    const std::string before = ReadAll(catalog_);
    const std::string listBefore = ReadAll(dir_ + "/cat.dir");
    const std::string listing = Listing("new.tst", c.listing);
    ImportResult result{};
    if (c.fileLimit != 0) {
      // In a child, so that the limit and its signal stay there.
      const pid_t child = fork();
      if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {c.fileLimit, c.fileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        const ImportResult r = Run(listing, false);
        _exit(r.outcome == ImportOutcome::kWriteFailed && r.oldCatalogKept ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      result = Run(listing, false);
      EXPECT_EQ(result.outcome, ImportOutcome::kListingFailed);
      EXPECT_TRUE(result.oldCatalogKept);
    }
    EXPECT_EQ(ReadAll(catalog_), before);
    EXPECT_EQ(ReadAll(dir_ + "/cat.dir"), listBefore);
    EXPECT_EQ(std::system(("test $(ls '" + dir_ + "' | wc -l) -eq 5").c_str()), 0);  // 2 listings, cat.dbf, .dir, .trg
  }
}

// An append to a catalog whose list does not end with the last counted record's directory (a run
// stopped before its list reached the disk, a list lost) makes the list anew from the catalog.
TEST_F(ImportLoopTest, AnAppendRebuildsADirectoryListThatFallsShort) {
  ASSERT_EQ(Run(Listing("a.tst", "N 5 A\nN 5 B\n"), false).outcome, ImportOutcome::kCompleted);
  const std::string whole = ReadAll(dir_ + "/cat.dir");
  ASSERT_EQ(whole, DirectoryList({"A", "B"}));
  for (const std::string& shortList : {std::string(), DirectoryList({"A"}), std::string("#")}) {
    SCOPED_TRACE(shortList);
    std::remove((dir_ + "/cat.dir").c_str());
    if (shortList != "#") std::ofstream(dir_ + "/cat.dir", std::ios::binary) << shortList;
    Run(Listing("c.tst", "N 1 C\n"), true);
    EXPECT_EQ(ReadAll(dir_ + "/cat.dir"), whole + DirectoryList({"C"}));
    ASSERT_EQ(Run(Listing("a.tst", "N 5 A\nN 5 B\n"), false).outcome, ImportOutcome::kCompleted);
  }
  // A list that covers the catalog is left as it is (here: a line the user added on top).
  std::ofstream(dir_ + "/cat.dir", std::ios::binary) << DirectoryList({"MINE"}) + whole;
  Run(Listing("c.tst", "N 1 C\n"), true);
  EXPECT_EQ(ReadAll(dir_ + "/cat.dir"), DirectoryList({"MINE"}) + whole + DirectoryList({"C"}));
}

}  // namespace

namespace {

// An observer that keeps what the loop tells it and answers the record prompt as told.
class RecordingObserver : public ImportObserver {
 public:
  explicit RecordingObserver(HWND owner, BOOL skip) : owner_(owner), skip_(skip) {}
  HWND FilterOwner() override { return owner_; }
  void ListingOpened(long size) override { sizes.push_back(size); }
  void Progress(long, DWORD imported, BOOL counted) override {
    if (counted) counts.push_back(imported);
  }
  void Tell(const char* text, const ImportFault& fault) override {
    texts.push_back(text);
    faults.push_back(fault);
  }
  BOOL SkipRefusedRecord(const char* prompt, const char* caption) override {
    prompts.push_back(std::string(caption) + ": " + prompt);
    return skip_;
  }
  std::vector<long> sizes;
  std::vector<DWORD> counts;
  std::vector<std::string> texts;
  std::vector<ImportFault> faults;
  std::vector<std::string> prompts;

 private:
  HWND owner_;
  BOOL skip_;
};

}  // namespace

// Through an observer of its own the caller hears all the window form shows, and no message box
// of the loop's is shown.
TEST_F(ImportLoopTest, AnObserverHearsTheProgressMessagesAndThePrompt) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "R A|F" + std::to_string(i) + "|||||ok\n";
  text += "R A|BAD|||||" + std::string(65, 'x') + "\n";
  const std::string listing = Listing("obs.tst", text);
  std::snprintf(g_indexPath, kPathSize, "%s", listing.c_str());
  std::snprintf(g_importCatalogPath, kPathSize, "%s", catalog_.c_str());
  ASSERT_EQ(LoadFilter(TEST_FILTER_PATH), 1);
  RecordingObserver cancelling(bar_, FALSE);
  g_importRunning = 1;
  const ImportResult result = ImportToNewCatalog(cancelling);
  EXPECT_EQ(result.outcome, ImportOutcome::kAbortedAtRecord);
  EXPECT_EQ(result.appended, 30u);
  EXPECT_EQ(cancelling.sizes, (std::vector<long>{long(text.size())}));
  EXPECT_EQ(cancelling.counts, (std::vector<DWORD>{25}));
  EXPECT_EQ(cancelling.prompts, (std::vector<std::string>{"Index Import: Error in Record 31\nChoose OK to ignore "
                                                          "this record\nChoose Cancel to abort the import"}));
  EXPECT_TRUE(cancelling.texts.empty());

  // A file that is no catalog, appended to: the message says so, and that there is no cause.
  const std::string foreign = dir_ + "/foreign.dbf";
  std::ofstream(foreign, std::ios::binary) << std::string(40, 'z');
  std::snprintf(g_importCatalogPath, kPathSize, "%s", foreign.c_str());
  RecordingObserver appending(bar_, TRUE);
  g_importRunning = 1;
  EXPECT_EQ(AppendToCatalog(appending).outcome, ImportOutcome::kCatalogFailed);
  g_importRunning = 0;
  FreeFilter();
  ASSERT_EQ(appending.texts, (std::vector<std::string>{"Cannot open database file."}));
  EXPECT_TRUE(appending.faults[0].notACatalog);
  EXPECT_STREQ(appending.faults[0].path, foreign.c_str());
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}
