// The main window while a search runs: the search pumps messages, so the main window's commands
// reach it meanwhile (a modal dialog disables it, but messages sent to it still arrive), and it
// must act on none of them.
#include "resources/ids.h"
#include "search/search_engine.h"
#include "shell_fixture.h"

#include <memory>

namespace shelltest {
namespace {

using namespace MainIds;

constexpr int kRecords = 3000;

class SearchGuardsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A report key, so that a report command would have a script to run.
    WriteText(dir_ / "list.rpt", "device clipboard\nrecord %filename\\n\nclose\n");
    UseIni("[Settings]\n[Reports]\nList=" + (dir_ / "list.rpt").string() + "\n");
    std::vector<std::string> records;
    for (int i = 0; i < kRecords; ++i) records.push_back(Record("bulk", "FILE.ZIP", "940101", "same"));
    catalog_ = MakeCatalog("many.dbf", records);
    other_ = MakeCatalog("other.dbf", {Record("util", "A.ZIP", "930101", "first")});
  }

  fs::path catalog_;
  fs::path other_;
};

TEST_F(SearchGuardsTest, TheMainWindowActsOnNothingWhileASearchRuns) {
  struct Case {
    const char* name;
    std::function<void(HWND main)> act;  // run while the search is under way
  };
  const Case cases[] = {
      {"Open", [](HWND main) { SendMessage(main, WM_COMMAND, kCmdOpen, 0); }},
      {"Import", [](HWND main) { SendMessage(main, WM_COMMAND, kCmdImport, 0); }},
      {"Append", [](HWND main) { SendMessage(main, WM_COMMAND, kCmdAppend, 0); }},
      {"Help", [](HWND main) { SendMessage(main, WM_COMMAND, kCmdHelp, 0); }},
      {"Match Case", [](HWND main) { SendMessage(main, WM_COMMAND, kCmdMatchCase, 0); }},
      {"a report", [](HWND main) { SendMessage(main, WM_COMMAND, kCmdFirstReport, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
    ClearRecordedMessageBoxes();
    ClearScriptedQueues();
    QueueFileDialogAnswer(other_.c_str());  // what Open would take, were it acted on
    const std::string caseBefore = IniValue("Settings", "Case");
    auto actedDuringSearch = std::make_shared<bool>(false);
    HWND mainWindow = nullptr;
    RunWhenDialogShows("search", [&, actedDuringSearch](HWND) {
      // Run by the search's own message pump, once it is under way.
      RunAfter(0, [&, actedDuringSearch] {
        if (!g_searchRunning) return;
        *actedDuringSearch = true;
        c.act(mainWindow);
      });
    });
    LRESULT hits = -1;
    bool alive = false;
    std::string title, titleBefore;
    RunMainWindow([&](HWND main) {
      mainWindow = main;
      titleBefore = WindowTitle(main);
      TypeText(main, kFilenameBox, ".ZIP");
      Click(main, kCmdGo);
      Settle();
      alive = IsWindow(main) && IsWindowVisible(main);
      hits = SendDlgItemMessage(main, kResultsList, LB_GETCOUNT, 0, 0);
      title = WindowTitle(main);
    });
    EXPECT_TRUE(*actedDuringSearch) << "the search ended before its pump ran";
    EXPECT_TRUE(alive);
    EXPECT_EQ(hits, 500);  // one search's results, not cleared, no second search
    EXPECT_EQ(title, titleBefore);
    EXPECT_STREQ(g_currentCatalog, catalog_.c_str());
    EXPECT_TRUE(RecordedFileDialogTitles().empty());
    EXPECT_TRUE(RecordedHelpRequests().empty());
    EXPECT_EQ(IniValue("Settings", "Case"), caseBefore);
    EXPECT_TRUE(ScriptedClipboardText().empty());
    // The one message is the search's own note that it stopped at 500.
    EXPECT_EQ(RecordedMessageBoxes().size(), 1u);
    if (!RecordedMessageBoxes().empty()) {
      EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Vantro");
    }
  }
}

}  // namespace
}  // namespace shelltest
