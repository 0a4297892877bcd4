// Matching, the date rules, and the scan of a catalog chunk by chunk.
#include "tests/catalog/catalog_fixture.h"

#include "catalog/catalog.h"
#include "platform/memory.h"
#include "platform/window.h"
#include "search/search_dialog.h"
#include "search/search_engine.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

void FillScanBuffer(const std::vector<std::string>& records) {
  BYTE* scan = static_cast<BYTE*>(GlobalLock(g_hScanBuffer));
  ASSERT_NE(scan, nullptr);
  for (size_t i = 0; i < records.size(); ++i) std::memcpy(scan + 118 * i, records[i].data(), 118);
  GlobalUnlock(g_hScanBuffer);
}

struct CriteriaText {
  std::string directory, name, description;
};

void SetCriteria(Criteria criteria, const CriteriaText& text) {
  std::memset(criteria, 0, sizeof(Criteria));
  std::strncpy(criteria[FIELD_DIRECTORY], text.directory.c_str(), kCriterionSize - 1);
  std::strncpy(criteria[FIELD_NAME], text.name.c_str(), kCriterionSize - 1);
  std::strncpy(criteria[FIELD_DESCRIPT], text.description.c_str(), kCriterionSize - 1);
}

std::string Text(HGLOBAL block, int slot, int field) {
  char text[256];
  GetField(block, WORD(slot), field, text);
  return text;
}

// Records what a scan reports; can cancel the search at a given hit, as the Cancel button does.
class Recorder : public SearchObserver {
 public:
  void OnRange(long recordCount) override { range = recordCount; }
  bool OnHit(int scanSlot) override {
    slots.push_back(scanSlot);
    names.push_back(Text(g_hScanBuffer, scanSlot, FIELD_NAME));
    if (int(slots.size()) == cancelAt) g_searchRunning = 0;
    return true;
  }
  void OnChunkDone(long position) override { positions.push_back(position); }

  long range = -1;
  int cancelAt = -1;
  std::vector<int> slots;
  std::vector<std::string> names;
  std::vector<long> positions;
};

std::string NameOf(int i) {
  return "F" + std::to_string(i);
}

// 1200 records, a hit for the criterion GAMES every twentieth: 60 hits over three chunks.
std::vector<std::string> GamesEveryTwentiethRecord() {
  std::vector<std::string> records;
  for (int i = 0; i < 1200; ++i)
    records.push_back(MakeRecord({i % 20 == 0 ? "GAMES" : "UTIL", NameOf(i), "d"}));
  return records;
}

}  // namespace

TEST(DateInRange, ComparesDatesAsNumbersAndLetsEmptyDatesPass) {
  const struct {
    const char* date;
    const char* from;
    const char* to;
    int inside;
  } cases[] = {
      {"940315", "930101", "931231", 0},
      {"930101", "930101", "931231", 1},  // on the lower bound
      {"931231", "930101", "931231", 1},  // on the upper bound
      {"      ", "930101", "931231", 1},  // blank
      {"000000", "930101", "931231", 1},  // zero
      {"", "930101", "931231", 1},
      {"940315", "", "", 1},
      {"940315", "940101", "", 1},  // To empty: no upper bound
      {"930315", "940101", "", 0},
      {"000101", "990101", "", 1},          // 2000 lies after 1999
      {"991231", "", "000101", 1},
      {"000201", "", "000101", 0},          // To 000101 bounds: it is not "no bound"
      {"000115", "991201", "000131", 1},    // a range across 2000, both sides of the turn
      {"991215", "991201", "000131", 1},
      {"991130", "991201", "000131", 0},
      {"000201", "991201", "000131", 0},
      {"391231", "400101", "", 1},          // 2039 lies after 1940
      {"391231", "", "400101", 0},
      {"391231", "000101", "", 1},
      {"12345678", "", "", 1},              // eight digits: their value, under an empty To
      {" 94031", "", "940000", 1},          // leading space skipped, five digits read
      {"94A315", "", "100", 1},             // digits up to the first other character: 94
      {"-94031", "-100000", "", 1},         // a sign is read
      {"99999999999999999999", "", "", 0},  // saturates above any bound
  };
  for (const auto& c : cases)
    EXPECT_EQ(DateInRange(c.date, c.from, c.to), c.inside) << c.date << " in " << c.from << ".." << c.to;
}

TEST(DateKey, TwoDigitYearsTakeTheirCentury) {
  const struct {
    const char* text;
    long key;
  } cases[] = {{"940315", 19940315}, {"400101", 19400101}, {"391231", 20391231}, {"000101", 20000101},
               {" 991231", 19991231}, {"94031", 94031},     {"9403150", 9403150}, {"-94031", -94031},
               {"94A315", 94},        {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(DateKey(c.text), c.key) << c.text;
}

TEST(IsDateText, AcceptsEmptyOrSixCharactersWithATwoDigitYear) {
  const struct {
    const char* text;
    int valid;
  } cases[] = {{"", 1},       {"940101", 1},  {"400101", 1}, {"391231", 1},
               {"9401", 0},   {"9401011", 0}, {"A00000", 1},  // 'A' enters by its code: 17 * 10 + 0
               {"3:0000", 1},                                 // ':' is the code after '9': 3 * 10 + 10
               {"0:0000", 0},                                 // 0 * 10 + 10: below 40
               {"000101", 1}};
  for (const auto& c : cases) EXPECT_EQ(IsDateText(c.text), c.valid) << c.text;
}

TEST_F(CatalogTest, MatchRecordsFollowsTheCriteriaCaseAndDates) {
  CloseCatalog(OpenForSearch(WriteCatalog("a.dbf", {})));
  const RecordFields other = {"UTIL", "OTHERPROGRAM", "something else", "940101"};
  const struct {
    const char* what;
    RecordFields record;
    CriteriaText criteria;
    int matchCase;
    const char* from;
    const char* to;
    bool hit;
  } cases[] = {
      {"no criteria", {"UTIL", "PKZIP.EXE", "zip tool"}, {}, 0, "930101", "931231", false},
      {"case off", {"UTIL", "PKZIP.EXE", "The PKZIP archiver"}, {"", "", "zip"}, 0, "", "", true},
      {"case on", {"UTIL", "PKZIP.EXE", "The PKZIP archiver"}, {"", "", "zip"}, 1, "", "", false},
      {"case on, same case", {"UTIL", "PKZIP.EXE", "The PKZIP archiver"}, {"", "", "ZIP"}, 1, "", "", true},
      {"case off folds only a to z", {"UTIL", "X", "caf\x90"}, {"", "", "caf\x82"}, 0, "", "", false},
      {"full directory", {"GAMES", "CHESS.ZIP", "chess"}, {"GAMES               "}, 0, "", "", true},
      {"full directory, longer name",
       {"GAMES2", "CHESS.ZIP", "chess"},
       {"GAMES               "},
       0,
       "",
       "",
       false},
      {"short directory, longer name", {"GAMES2", "CHESS.ZIP", "chess"}, {"games"}, 0, "", "", true},
      {"one space, padded", {"GAMES", "CHESS.ZIP", "chess"}, {"", " "}, 0, "", "", true},
      {"one space, full name", {"GAMES", "ABCDEFGHIJKL", "chess"}, {"", " "}, 0, "", "", false},
      {"every criterion needed", {"GAMES", "CHESS.ZIP", "chess"}, {"GAMES", "GO"}, 0, "", "", false},
      {"criterion longer than its field",
       {"GAMES", "CHESS.ZIP", "chess"},
       {"", "CHESS.ZIP.BAK"},
       0,
       "",
       "",
       false},
      {"marked deleted", {"GAMES", "CHESS.ZIP", "chess", "940101", '*'}, {"GAMES"}, 0, "", "", true},
      // A field's text ends at its first 0x00 byte, as GetField reads it.
      {"before a 0x00 byte", {"UTIL", "X", std::string("PKZIP\0old", 9)}, {"", "", "zip"}, 0, "", "", true},
      {"after a 0x00 byte", {"UTIL", "X", std::string("old\0PKZIP", 9)}, {"", "", "zip"}, 0, "", "", false},
      {"date outside", {"GAMES", "CHESS.ZIP", "chess", "920101"}, {"GAMES"}, 0, "930101", "931231", false},
      {"date blank", {"GAMES", "CHESS.ZIP", "chess", "      "}, {"GAMES"}, 0, "930101", "931231", true},
      {"date zero", {"GAMES", "CHESS.ZIP", "chess", "000000"}, {"GAMES"}, 0, "930101", "931231", true},
      {"date on From", {"GAMES", "CHESS.ZIP", "chess", "930101"}, {"GAMES"}, 0, "930101", "931231", true},
      {"date on To", {"GAMES", "CHESS.ZIP", "chess", "931231"}, {"GAMES"}, 0, "930101", "931231", true},
      {"To empty", {"GAMES", "CHESS.ZIP", "chess", "991231"}, {"GAMES"}, 0, "930101", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The record sits between two that never match, so the slot found is the record's own.
    FillScanBuffer({MakeRecord(other), MakeRecord(c.record), MakeRecord(other)});
    Criteria criteria;
    SetCriteria(criteria, c.criteria);
    g_matchCase = c.matchCase;
    std::strcpy(g_dateFrom, c.from);
    std::strcpy(g_dateTo, c.to);
    EXPECT_EQ(MatchRecords(0, 3, criteria), c.hit ? 1 : -1);
  }
}

TEST_F(CatalogTest, MatchRecordsStartsAtTheFirstSlotAndUpperCasesTheCriteriaItCompares) {
  CloseCatalog(OpenForSearch(WriteCatalog("a.dbf", {})));
  const std::string hit = MakeRecord({"GAMES", "CHESS.ZIP", "chess"});
  FillScanBuffer({hit, hit, MakeRecord({"UTIL", "X", "y"})});
  Criteria criteria;
  SetCriteria(criteria, {"games", "", "chess"});
  EXPECT_EQ(MatchRecords(0, 3, criteria), 0);
  EXPECT_EQ(MatchRecords(1, 3, criteria), 1);
  EXPECT_EQ(MatchRecords(2, 3, criteria), -1);
  EXPECT_STREQ(criteria[FIELD_DIRECTORY], "GAMES");
  EXPECT_STREQ(criteria[FIELD_DESCRIPT], "CHESS");

  g_searchRunning = 0;  // cancelled: nothing more is found
  EXPECT_EQ(MatchRecords(0, 3, criteria), -1);
}

TEST_F(CatalogTest, ScanReadsChunksOf508AndFindsHitsAtTheChunkEdges) {
  std::vector<std::string> records;
  const int hits[] = {10, 11, 507, 508, 1015, 1199};
  for (int i = 0; i < 1200; ++i) {
    const bool hit = std::find(std::begin(hits), std::end(hits), i) != std::end(hits);
    records.push_back(MakeRecord({hit ? "GAMES" : "UTIL", NameOf(i), "d"}));
  }
  const HFILE file = OpenForSearch(WriteCatalog("a.dbf", records));
  Criteria criteria;
  SetCriteria(criteria, {"GAMES"});
  Recorder recorder;
  EXPECT_EQ(ScanCatalog(file, criteria, recorder), 6);
  CloseCatalog(file);
  EXPECT_EQ(recorder.range, 1200);
  EXPECT_EQ(recorder.positions, (std::vector<long>{508, 1016, 1200}));
  EXPECT_EQ(recorder.slots, (std::vector<int>{10, 11, 507, 0, 507, 183}));
  EXPECT_EQ(recorder.names, (std::vector<std::string>{"F10         ", "F11         ", "F507        ",
                                                      "F508        ", "F1015       ", "F1199       "}));
}

TEST_F(CatalogTest, ScanOfAnEmptyCatalogReadsNothing) {
  const HFILE file = OpenForSearch(WriteCatalog("a.dbf", {}));
  Criteria criteria;
  SetCriteria(criteria, {"GAMES"});
  Recorder recorder;
  EXPECT_EQ(ScanCatalog(file, criteria, recorder), 0);
  CloseCatalog(file);
  EXPECT_EQ(recorder.range, 0);
  EXPECT_TRUE(recorder.positions.empty());
}

TEST_F(CatalogTest, ScanStopsAtTheEndOfAShortFileWithoutMatchingStaleRecords) {
  // The header counts 1200 records, the file holds 700 and half of one more. The first chunk
  // leaves hits in slots 200 to 507, which the second, shorter chunk does not overwrite.
  std::string bytes = DbaseHeader({4, 20, 12, 3, 7, 1, 6, 64}, 1200);
  for (int i = 0; i < 700; ++i) {
    const bool hit = (i >= 200 && i < 508) || i == 650;
    bytes += MakeRecord({hit ? "GAMES" : "UTIL", NameOf(i), "d"});
  }
  bytes += MakeRecord({"GAMES", "HALF", "d"}).substr(0, 60);
  WriteBytes(PathOf("short.dbf"), bytes);
  const HFILE file = OpenForSearch(PathOf("short.dbf"));
  Criteria criteria;
  SetCriteria(criteria, {"GAMES"});
  Recorder recorder;
  EXPECT_EQ(ScanCatalog(file, criteria, recorder), 309);
  CloseCatalog(file);
  EXPECT_EQ(recorder.names.back(), "F650        ");
  EXPECT_EQ(recorder.positions, (std::vector<long>{508, 700}));
}

TEST_F(CatalogTest, CancelKeepsTheHitsFoundAndSendsTheCurrentChunk) {
  const HFILE file = OpenForSearch(WriteCatalog("a.dbf", GamesEveryTwentiethRecord()));
  Criteria criteria;
  SetCriteria(criteria, {"GAMES"});
  Recorder recorder;
  recorder.cancelAt = 7;
  EXPECT_EQ(ScanCatalog(file, criteria, recorder), 7);
  CloseCatalog(file);
  EXPECT_EQ(recorder.positions, (std::vector<long>{508}));
}

TEST_F(CatalogTest, ScanMatchesUpToTheLastByteOfAFullScanBuffer) {
  // Records of 120 bytes fill the scan buffer to its last byte: the last description of a
  // chunk ends exactly at the end of the block.
  std::string bytes = DbaseHeader({4, 20, 12, 3, 7, 1, 6, 66}, 500);
  for (int i = 0; i < 500; ++i) {
    std::string record = MakeRecord({"UTIL", NameOf(i), ""}) + "  ";
    if (i == 0 || i == 499) record.replace(120 - 5, 5, "PkZiP");
    bytes += record;
  }
  WriteBytes(PathOf("full.dbf"), bytes);
  const HFILE file = OpenForSearch(PathOf("full.dbf"));
  Criteria criteria;
  SetCriteria(criteria, {"", "", "PKZIP"});
  Recorder recorder;
  EXPECT_EQ(ScanCatalog(file, criteria, recorder), 2);
  CloseCatalog(file);
  EXPECT_EQ(recorder.slots, (std::vector<int>{0, 499}));
}

namespace {

std::vector<std::pair<WPARAM, LPARAM>> g_barCommands;
LRESULT BarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) g_barCommands.emplace_back(wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}
LRESULT CancelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == 100) g_searchRunning = 0;
  return DefWindowProc(window, message, wParam, lParam);
}

// The search dialog's windows, headless: a dialog stand-in with the found counter and the bar,
// and the main window's results list.
class SearchWindows : public CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    static bool registered = false;
    if (!registered) {
      WNDCLASS bar = {};
      bar.lpfnWndProc = BarProcedure;
      bar.lpszClassName = "TestBar";
      WNDCLASS dialog = {};
      dialog.lpfnWndProc = CancelProcedure;
      dialog.lpszClassName = "TestSearchDialog";
      ASSERT_TRUE(RegisterClass(&bar));
      ASSERT_TRUE(RegisterClass(&dialog));
      registered = true;
    }
    dialog_ =
        CreateWindow("TestSearchDialog", "Vantro - Searching", 0, 0, 0, 100, 100, nullptr, 0, nullptr, 0);
    ASSERT_NE(dialog_, nullptr);
    counter_ = CreateWindow(kStaticClass, "0 records found.", 0, 0, 0, 10, 10, dialog_, 101, nullptr, 0);
    bar_ = CreateWindow("TestBar", "", 0, 0, 0, 10, 10, dialog_, 500, nullptr, 0);
    list_ = CreateWindow(kListBoxClass, "", LBS_SORT, 0, 0, 10, 10, nullptr, 400, nullptr, 0);
    ASSERT_NE(counter_, nullptr);
    ASSERT_NE(bar_, nullptr);
    ASSERT_NE(list_, nullptr);
    g_barCommands.clear();
  }
  void TearDown() override {
    DestroyWindow(list_);
    DestroyWindow(dialog_);
    CatalogTest::TearDown();
  }
  std::string ListText(int i) {
    char text[256] = "";
    SendMessage(list_, LB_GETTEXT, WPARAM(i), LPARAM(text));
    return text;
  }
  std::string CounterText() {
    char text[64] = "";
    GetWindowText(counter_, text, sizeof text);
    return text;
  }

  HWND dialog_ = nullptr, counter_ = nullptr, bar_ = nullptr, list_ = nullptr;
};

}  // namespace

TEST_F(SearchWindows, StopsAtThe500thHitWithListAndResultsInStep) {
  // 600 matching records, in reverse order of their descriptions: a sorting list would show it.
  std::vector<std::string> records;
  for (int i = 0; i < 1200; ++i) {
    const bool hit = i % 2 == 0;
    records.push_back(MakeRecord({hit ? "GAMES" : "UTIL", NameOf(i), "Game " + std::to_string(9999 - i)}));
  }
  const HFILE file = OpenForSearch(WriteCatalog("a.dbf", records));
  Criteria criteria;
  SetCriteria(criteria, {"games"});
  EXPECT_EQ(SearchCatalog(file, criteria, list_, counter_, bar_), 500);
  CloseCatalog(file);

  ASSERT_EQ(SendMessage(list_, LB_GETCOUNT, 0, 0), 500);
  for (int i : {0, 1, 253, 254, 499}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ListText(i), Text(g_hResultsBuffer, i, FIELD_DESCRIPT));
    EXPECT_EQ(Text(g_hResultsBuffer, i, FIELD_NAME), (NameOf(2 * i) + "            ").substr(0, 12));
  }
  EXPECT_EQ(ListText(0).size(), 64u);  // the full description, trailing spaces included
  EXPECT_EQ(CounterText(), "500 records found");
  // The 500th hit is record 998, in the second chunk: its position is never sent.
  EXPECT_EQ(g_barCommands, (std::vector<std::pair<WPARAM, LPARAM>>{{10, 1200}, {11, 508}}));
}

TEST_F(SearchWindows, CancelFromTheQueueEndsTheSearchWithItsHits) {
  const HFILE file = OpenForSearch(WriteCatalog("a.dbf", GamesEveryTwentiethRecord()));
  Criteria criteria;
  SetCriteria(criteria, {"GAMES"});
  // The Cancel click arrives while the search runs: posted when the counter first shows 7.
  class CancelAtSeven : public SearchObserver {
   public:
    CancelAtSeven(HWND dialog) : dialog_(dialog) {}
    void OnRange(long) override {}
    bool OnHit(int) override {
      if (++hits == 7) PostMessage(dialog_, WM_COMMAND, 100, 0);
      return true;
    }
    void OnChunkDone(long) override {}
    int hits = 0;
    HWND dialog_;
  } observer(dialog_);
  EXPECT_EQ(ScanCatalog(file, criteria, observer), 7);
  CloseCatalog(file);
  EXPECT_EQ(g_searchRunning, 0);
}

TEST_F(SearchWindows, LongRecordsStopWhenTheResultsBufferIsFull) {
  // Records of 200 bytes: 300 fit the results buffer.
  std::string bytes = DbaseHeader({4, 20, 12, 3, 7, 1, 6, 146}, 400);
  for (int i = 0; i < 400; ++i) bytes += MakeRecord({"GAMES", NameOf(i), "d"}) + std::string(82, ' ');
  WriteBytes(PathOf("long.dbf"), bytes);
  const HFILE file = OpenForSearch(PathOf("long.dbf"));
  Criteria criteria;
  SetCriteria(criteria, {"GAMES"});
  EXPECT_EQ(SearchCatalog(file, criteria, list_, counter_, bar_), 300);
  CloseCatalog(file);
  EXPECT_EQ(SendMessage(list_, LB_GETCOUNT, 0, 0), 300);
  EXPECT_EQ(Text(g_hResultsBuffer, 299, FIELD_NAME), "F299        ");
}

// The scan's readers take none of the signals that end a run: a second Ctrl-C's handler, which
// puts the catalog back as it was, must run on the thread that writes it, never beside it.
TEST_F(CatalogTest, ScanThreadsTakeNoStopSignals) {
  // Chunks enough that the readers, who keep at most a few batches ahead of the hits handed
  // over, are still at work when the first hit comes.
  std::vector<std::string> records;
  for (int i = 0; i < 60000; ++i) records.push_back(MakeRecord({"GAMES", "F" + std::to_string(i), "d"}));
  const HFILE file = OpenForSearch(WriteCatalog("signals.dbf", records));
  Criteria criteria;
  SetCriteria(criteria, {"GAMES"});
  // Looks at every thread of the process while the readers run (the observer runs on this one).
  class Look : public SearchObserver {
   public:
    void OnRange(long) override {}
    bool OnHit(int) override {
      if (looked_) return true;
      looked_ = true;
      const std::string self = std::to_string(gettid());
      for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string id = task.path().filename().string();
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
          if (line.rfind("SigBlk:", 0) != 0) continue;
          const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
          const bool all = (blocked >> (SIGINT - 1) & 1) && (blocked >> (SIGTERM - 1) & 1) &&
                           (blocked >> (SIGHUP - 1) & 1);
          if (id == self) {
            EXPECT_FALSE(blocked >> (SIGINT - 1) & 1) << "the scanning thread itself takes Ctrl-C";
          } else {
            ++others;
            EXPECT_TRUE(all) << "thread " << id << " takes a stop signal";
          }
        }
      }
      return true;
    }
    void OnChunkDone(long) override {}
    int others = 0;

   private:
    bool looked_ = false;
  } look;
  SetScanThreads(4);
  EXPECT_EQ(ScanCatalog(file, criteria, look), 60000);
  SetScanThreads(0);
  CloseCatalog(file);
  EXPECT_GE(look.others, 1);
}
