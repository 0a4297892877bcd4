// The search dialog as the main window's Go... opens it: the checks before a search and the
// messages they give, the 500-hit limit, and the catalog left closed on every path.
#include "search/search_engine.h"
#include "resources/ids.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using namespace MainIds;

class SearchDialogTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    UseIni("[Settings]\n");
    catalog_ = MakeCatalog("dates.dbf", {Record("util", "A.ZIP", "930101", "first"),
                                         Record("util", "B.ZIP", "940201", "second"),
                                         Record("util", "C.ZIP", "991215", "third"),
                                         Record("util", "D.ZIP", "000115", "fourth")});
  }

  // Types the dates into the main window, presses Go... and returns the hits listed.
  LRESULT SearchWithDates(const char* from, const char* to) {
    LRESULT hits = -1;
    RunMainWindow([&](HWND main) {
      TypeText(main, kFilenameBox, ".ZIP");  // every record
      SetDlgItemText(main, kFromBox, "");    // the dates the last run left behind
      SetDlgItemText(main, kToBox, "");
      TypeText(main, kFromBox, from);
      TypeText(main, kToBox, to);
      Click(main, kCmdGo);
      hits = SendDlgItemMessage(main, kResultsList, LB_GETCOUNT, 0, 0);
    });
    return hits;
  }

  fs::path catalog_;
};

TEST_F(SearchDialogTest, DatesAreCheckedBeforeTheSearch) {
  struct Case {
    const char* from;
    const char* to;
    bool accepted;
    LRESULT hits;
  };
  const Case cases[] = {
      {"940101", "", true, 3}, {"", "", true, 4},       {"391231", "", true, 0},
      {"9401", "", false, 0},  {"", "94010", false, 0}, {"400101", "931231", true, 1},
      {"0:0101", "", false, 0},  // not a two-digit year: 0 * 10 + 10 is below 40
      // Two-digit years 00 to 39 are 2000 to 2039: a range across 2000 holds both sides.
      {"991201", "000131", true, 2}, {"000101", "", true, 1}, {"", "991231", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("From '") + c.from + "' To '" + c.to + "'");
    std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
    ClearRecordedMessageBoxes();
    EXPECT_EQ(SearchWithDates(c.from, c.to), c.hits);
    auto errors = BoxesCaptioned("Error");
    if (c.accepted) {
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].text, "Dates have to be enter as:\nYYMMDD");
      EXPECT_EQ(errors[0].flags, UINT(MB_ICONEXCLAMATION | MB_OK));
    }
    EXPECT_EQ(g_searchRunning, 0);
  }
}

TEST_F(SearchDialogTest, CatalogThatCannotBeOpenedIsReportedBeforeTheDates) {
  struct Case {
    const char* catalog;
    const char* expected;
  };
  const std::string missing = (dir_ / "missing.dbf").string();
  const std::string missingText = "The database (" + missing + ")\ncould not be opened.";
  const Case cases[] = {
      {"", "The database ()\ncould not be opened."},
      {missing.c_str(), missingText.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.catalog);
    std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", c.catalog);
    ClearRecordedMessageBoxes();
    EXPECT_EQ(SearchWithDates("9401", ""), 0);
    auto errors = BoxesCaptioned("Error");
    ASSERT_EQ(errors.size(), 1u);  // only the database message, not the date message
    EXPECT_EQ(errors[0].text, c.expected);
    EXPECT_EQ(g_searchRunning, 0);
  }
}

TEST_F(SearchDialogTest, RejectedDateLeavesTheCatalogClosed) {
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  SearchWithDates("9401", "");
  // An exclusive open, as an import's append makes, fails while any other open is left.
  AllocateWorkBlocks();
  HFILE exclusive = OpenCatalog(catalog_.c_str(), TRUE);
  EXPECT_GE(exclusive, 0);
  CloseCatalog(exclusive);
  FreeWorkBlocks();
}

// The results stop at 500 hits, or sooner when longer records fill the 60000-byte results
// buffer first (250 records of 240 bytes), and the note gives the number shown.
TEST_F(SearchDialogTest, StopsWhenTheResultsAreFullAndSaysSo) {
  struct Case {
    const char* name;
    int extraWidth;  // bytes added to the description field
    int records;
    LRESULT shown;
  };
  const Case cases[] = {
      {"many.dbf", 0, 520, 500},
      {"wide.dbf", 122, 260, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WideSchema schema(c.extraWidth);
    const std::string padding(std::size_t(c.extraWidth), ' ');
    std::vector<std::string> many;
    for (int i = 0; i < c.records; ++i) many.push_back(Record("bulk", "FILE.ZIP", "940101", "same") + padding);
    catalog_ = MakeCatalog(c.name, many, {}, schema.descriptors);
    std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
    ClearRecordedMessageBoxes();
    EXPECT_EQ(SearchWithDates("", ""), c.shown);
    auto notes = BoxesCaptioned("Vantro");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "Only the first " + std::to_string(c.shown) +
                                 " records will\nbe shown.  You have to narrow down\nyour search.\n");
    EXPECT_EQ(notes[0].flags, UINT(MB_ICONINFORMATION | MB_OK));
  }
}

TEST_F(SearchDialogTest, MinimizedSearchStillReportsAndBringsTheMainWindowBack) {
  std::vector<std::string> many;
  for (int i = 0; i < 520; ++i) many.push_back(Record("bulk", "FILE.ZIP", "940101", "same"));
  catalog_ = MakeCatalog("many.dbf", many);
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  HWND search = nullptr;
  RunWhenDialogShows("search", [&](HWND dialog) {
    search = dialog;
    ClickControl(dialog, ProgressIds::kCmdMinimize);
  });
  bool mainVisibleAtMessage = true, searchIconicAtMessage = false;
  SetMessageBoxResponder([&](const MessageBoxRecord& box) {
    if (box.caption == "Vantro") {
      mainVisibleAtMessage = IsWindowVisible(box.owner);
      searchIconicAtMessage = IsIconic(search);
    }
    return IDOK;
  });
  bool mainVisibleAfter = false;
  RunMainWindow([&](HWND main) {
    TypeText(main, kFilenameBox, ".ZIP");
    Click(main, kCmdGo);
    mainVisibleAfter = IsWindowVisible(main) && !IsIconic(main);
  });
  SetMessageBoxResponder(nullptr);
  ASSERT_EQ(BoxesCaptioned("Vantro").size(), 1u);
  EXPECT_FALSE(mainVisibleAtMessage);
  EXPECT_TRUE(searchIconicAtMessage);
  EXPECT_TRUE(mainVisibleAfter);
}

TEST_F(SearchDialogTest, EscapeDoesNotCancelTheSearch) {
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  RunWhenDialogShows("search", [](HWND search) {
    PressKey(search, VK_ESCAPE);
    EXPECT_TRUE(IsWindow(search));
  });
  EXPECT_EQ(SearchWithDates("", ""), 4);
  EXPECT_TRUE(BoxesCaptioned("Vantro").empty());
}

}  // namespace
}  // namespace shelltest
