// The import loop run directly, through a test filter whose listing says which records to
// deliver: the catalog and its record count, the directory list, the record prompt, the progress
// commands and the counter text, and Cancel through the running flag.
#include "catalog/catalog.h"
#include "import/filter_host.h"
#include "import/import_loop.h"
#include "platform/scripted.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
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

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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

  void SetUp() override {
    char pattern[] = "/tmp/vantro-import-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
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
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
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

TEST_F(ImportLoopTest, IndexThatCannotBeOpenedLeavesAnEmptyCatalogAndNoDirectoryList) {
  const ImportResult result = Run(dir_ + "/gone.tst", false);

  EXPECT_EQ(result.outcome, ImportOutcome::kIndexFailed);
  EXPECT_EQ(ReadAll(catalog_).size(), size_t(kCatalogHeaderLength));
  EXPECT_EQ(HeaderCount(catalog_), 0u);
  EXPECT_NE(access((dir_ + "/cat.dir").c_str(), F_OK), 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot open input file."});
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Vantro");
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

TEST_F(ImportLoopTest, AFiltersOwnFaultEndsTheImportLikeTheEndOfTheIndex) {
  const ImportResult result = Run(Listing("fault.tst", "N 3 X\nFAULT\nN 3 Y\n"), false);

  EXPECT_EQ(result.outcome, ImportOutcome::kCompleted);
  EXPECT_EQ(HeaderCount(catalog_), 3u);
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].owner, bar_);
  EXPECT_FALSE(IsImportLoopMessage(RecordedMessageBoxes()[0].text.c_str()));
}

}  // namespace
