// Search as you type: the Options menu's item, greyed without an index; with it on, the results
// list follows the criteria as they are typed, with the hits Go... gives and its 500-hit limit;
// a change while a search runs cancels it; with it off or greyed, Go... is as it always was.
#include "index/trigram_index.h"
#include "resources/ids.h"
#include "search/search_engine.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using namespace MainIds;

LRESULT ListCount(HWND main) {
  return SendDlgItemMessage(main, kResultsList, LB_GETCOUNT, 0, 0);
}

std::vector<std::string> ListTexts(HWND main) {
  std::vector<std::string> texts;
  for (LRESULT i = 0; i < ListCount(main); ++i) {
    char text[256];
    SendDlgItemMessage(main, kResultsList, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
  }
  return texts;
}

class TypedSearchTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (int i = 0; i < 40; ++i) {
      char name[16], desc[40];
      std::snprintf(name, sizeof name, "FILE%02d.ZIP", i);
      std::snprintf(desc, sizeof desc, "%s number %d", i % 3 == 0 ? "Chess game" : "Font pack", i);
      records_.push_back(Record(i % 2 ? "games" : "fonts", name, i % 4 ? "930101" : "000101", desc));
    }
    catalog_ = MakeCatalog("cat.dbf", records_);
    indexed_ = MakeCatalog("indexed.dbf", records_);
    ASSERT_EQ(WriteCatalogIndex(indexed_.string(), false), IndexWrite::kWritten);
    seen_search_dialog_ = std::make_shared<int>(0);
  }

  // Counts the search dialogs that show, and lets each run to its end.
  void CountSearchDialogs() {
    auto seen = seen_search_dialog_;
    RunWhenDialogShows("search", [seen](HWND) { ++*seen; });
  }

  void StartWith(const fs::path& catalog, const std::string& settings) {
    UseIni("[Settings]\n" + settings);
    std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog.c_str());
  }

  std::vector<std::string> records_;
  fs::path catalog_, indexed_;
  std::shared_ptr<int> seen_search_dialog_;
};

TEST_F(TypedSearchTest, TheItemIsGreyedWithoutAnIndexAndGoIsAsItWas) {
  StartWith(catalog_, "SearchAsYouType=on\n");
  int greyed = -2, checked = -2;
  LRESULT afterTyping = -1, afterGo = -1;
  RunMainWindow([&](HWND main) {
    greyed = MenuItemGrayed(main, kCmdSearchAsYouType);
    checked = MenuItemChecked(main, kCmdSearchAsYouType);
    TypeText(main, kDescriptionBox, "chess");
    Settle();
    afterTyping = ListCount(main);
    Click(main, kCmdGo);
    afterGo = ListCount(main);
    Click(main, kCmdGo);  // refused while hits are listed
  });
  EXPECT_EQ(greyed, 1);
  EXPECT_EQ(checked, 1);  // the setting is kept, and shown, while it cannot act
  EXPECT_EQ(afterTyping, 0);
  EXPECT_EQ(afterGo, 14);
  EXPECT_EQ(BoxesCaptioned("Search").size(), 1u);
  EXPECT_EQ(IniValue("Settings", "SearchAsYouType"), "on");
}

// With the item on, each change of a criterion, a date or Match Case gives the hits that Go...
// gives for the same criteria, without the search dialog; Go... searches again at once; the item
// turned off leaves the list and brings Go... back as it was.
TEST_F(TypedSearchTest, TheResultsFollowTheCriteriaAsTheyAreTyped) {
  // What Go... finds through the dialog, off: the reference for each step.
  struct Step {
    int box;
    const char* text;
  };
  const std::vector<Step> steps = {{kDescriptionBox, "hess"}, {kMatchCaseBox, nullptr}, {kFilenameBox, "file"},
                                   {kMatchCaseBox, nullptr},   {kFromBox, "991231"},      {kToBox, "000101"}};
  auto apply = [](HWND main, const Step& step) {
    if (step.text)
      TypeText(main, step.box, step.text);
    else
      ClickControl(main, step.box);
  };
  std::vector<std::vector<std::string>> expected;
  for (std::size_t n = 1; n <= steps.size(); ++n) {
    StartWith(indexed_, "Case=off\n");
    RunMainWindow([&](HWND main) {
      for (std::size_t i = 0; i < n; ++i) apply(main, steps[i]);
      Settle();
      Click(main, kCmdGo);
      expected.push_back(ListTexts(main));
    });
  }
  // Match Case on: "file" is no part of "FILE07.ZIP"; from 991231: the four of 2000.
  std::vector<std::size_t> sizes;
  for (const auto& hits : expected) sizes.push_back(hits.size());
  ASSERT_EQ(sizes, (std::vector<std::size_t>{14, 14, 0, 14, 4, 4}));

  StartWith(indexed_, "Case=off\n");
  CountSearchDialogs();
  std::vector<std::vector<std::string>> followed;
  int greyed = -2, checked = -2, checkedOff = -2;
  std::vector<std::string> afterOff, afterGo;
  RunMainWindow([&](HWND main) {
    greyed = MenuItemGrayed(main, kCmdSearchAsYouType);
    EXPECT_TRUE(ChooseMenuItem(main, kCmdSearchAsYouType));
    Settle();
    checked = MenuItemChecked(main, kCmdSearchAsYouType);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      apply(main, steps[i]);
      const std::vector<std::string>& want = expected[i];
      EXPECT_TRUE(PumpUntil([&] { return ListTexts(main) == want; })) << "step " << i;
      followed.push_back(ListTexts(main));
    }
    Click(main, kCmdGo);  // no "has to be cleared": the same search again
    afterGo = ListTexts(main);
    EXPECT_TRUE(ChooseMenuItem(main, kCmdSearchAsYouType));
    Settle();
    checkedOff = MenuItemChecked(main, kCmdSearchAsYouType);
    TypeText(main, kFilenameBox, "zzz");
    Settle();
    afterOff = ListTexts(main);
    Click(main, kCmdGo);
  });
  EXPECT_EQ(greyed, 0);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(followed, expected);
  EXPECT_EQ(afterGo, expected.back());
  EXPECT_EQ(checkedOff, 0);
  EXPECT_EQ(afterOff, expected.back());  // off: the list stays as the last search left it
  EXPECT_EQ(*seen_search_dialog_, 0);
  EXPECT_EQ(BoxesCaptioned("Search").size(), 1u);  // off, Go... is refused while hits are listed
  EXPECT_EQ(IniValue("Settings", "SearchAsYouType"), "off");
}

// A change while a search of typed criteria runs cancels it: its hits so far are taken off the
// list, and the search of the new criteria follows. Any other command (here Clear) cancels it too
// and is done once it has ended, never lost.
TEST_F(TypedSearchTest, AChangeWhileASearchRunsCancelsIt) {
  StartWith(indexed_, "SearchAsYouType=on\n");
  LRESULT first = -1, whenTypedOn = -1, thenFollowed = -1, whenCleared = -1, afterClear = -1;
  RunMainWindow([&](HWND main) {
    TypeText(main, kDescriptionBox, "hess");
    PumpUntil([&] { return ListCount(main) == 14; });
    first = ListCount(main);
    // The change waits in the queue as the search starts, as a key pressed meanwhile would: the
    // search meets it at its first hit.
    TypeText(main, kDescriptionBox, " game number 1");
    SendMessage(main, WM_TIMER, 1, 0);  // the pause after typing is over
    whenTypedOn = ListCount(main);
    PumpUntil([&] { return ListCount(main) == 3; });  // numbers 12, 15 and 18
    thenFollowed = ListCount(main);
    TypeText(main, kDescriptionBox, "2");
    ClickControl(main, kCmdClear);
    SendMessage(main, WM_TIMER, 1, 0);
    whenCleared = ListCount(main);
    Settle();
    afterClear = ListCount(main);
  });
  EXPECT_EQ(first, 14);
  EXPECT_EQ(whenTypedOn, 0);
  EXPECT_EQ(thenFollowed, 3);
  EXPECT_EQ(whenCleared, 0);
  EXPECT_EQ(afterClear, 0);
}

// The pause after typing ends under a dialog of the window (here Database Information; an import
// or a report would be writing or reading meanwhile): the search waits until it has closed.
TEST_F(TypedSearchTest, NoSearchRunsUnderADialogOfTheWindow) {
  StartWith(indexed_, "SearchAsYouType=on\n");
  LRESULT underDialog = -1, afterDialog = -1;
  RunMainWindow([&](HWND main) {
    TypeText(main, kDescriptionBox, "hess");
    RunWhenDialogShows("DBinfo", [&](HWND info) {
      SendMessage(main, WM_TIMER, 1, 0);  // the pause after typing is over
      underDialog = ListCount(main);
      ClickControl(info, DbInfoIds::kCmdOk);
    });
    Command(main, kCmdDbInfo);
    PumpUntil([&] { return ListCount(main) == 14; });
    afterDialog = ListCount(main);
  });
  EXPECT_EQ(underDialog, 0);
  EXPECT_EQ(afterDialog, 14);
}

// The 500-hit limit holds as typed, in the same words; while typing, a cut is told once, until a
// search finds fewer again. Go... tells it each time, as it always has.
TEST_F(TypedSearchTest, TheFiveHundredHitLimitHoldsAndIsToldOncePerRun) {
  std::vector<std::string> many;
  for (int i = 0; i < 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.ZIP", i);
    many.push_back(Record("games", name, "930101", "Game e"));
  }
  const fs::path big = MakeCatalog("big.dbf", many);
  ASSERT_EQ(WriteCatalogIndex(big.string(), false), IndexWrite::kWritten);
  StartWith(big, "SearchAsYouType=on\nCase=off\n");
  std::vector<std::size_t> boxes;
  std::vector<LRESULT> counts;
  RunMainWindow([&](HWND main) {
    auto step = [&](LRESULT want) {
      PumpUntil([&] { return ListCount(main) == want; });
      Settle();
      counts.push_back(ListCount(main));
      boxes.push_back(BoxesCaptioned("Vantro").size());
    };
    TypeText(main, kFilenameBox, ".zip");
    step(500);
    TypeText(main, kDescriptionBox, "e");
    step(500);
    Click(main, kMatchCaseBox);  // ".zip" is no part of ".ZIP"
    step(0);
    Click(main, kMatchCaseBox);
    step(500);
    Click(main, kCmdGo);
    step(500);
  });
  EXPECT_EQ(counts, (std::vector<LRESULT>{500, 500, 0, 500, 500}));
  EXPECT_EQ(boxes, (std::vector<std::size_t>{1, 1, 1, 2, 3}));
  const auto told = BoxesCaptioned("Vantro");
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told[0].text, "Only the first 500 records will\nbe shown.  You have to narrow down\nyour search.\n");
  EXPECT_EQ(told[0].flags, UINT(MB_ICONINFORMATION | MB_OK));
}

// Another catalog made current (a drop, Open, the recent list) is searched for the criteria as
// they stand, without another keystroke.
TEST_F(TypedSearchTest, AnotherCatalogIsSearchedForTheCriteriaAsTheyStand) {
  std::vector<std::string> others;
  for (int i = 0; i < 5; ++i) others.push_back(Record("games", "CHESS.ZIP", "940101", "Chess game, other"));
  const fs::path other = MakeCatalog("other.dbf", others);
  ASSERT_EQ(WriteCatalogIndex(other.string(), false), IndexWrite::kWritten);
  StartWith(indexed_, "SearchAsYouType=on\n");
  LRESULT first = -1, second = -1;
  RunMainWindow([&](HWND main) {
    TypeText(main, kDescriptionBox, "chess");
    PumpUntil([&] { return ListCount(main) == 14; });
    first = ListCount(main);
    DropFiles(main, {other.string()});
    PumpUntil([&] { return ListCount(main) == 5; });
    Settle();
    second = ListCount(main);
  });
  EXPECT_EQ(first, 14);
  EXPECT_EQ(second, 5);
}

}  // namespace
}  // namespace shelltest
