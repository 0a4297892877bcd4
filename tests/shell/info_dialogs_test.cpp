// The information dialogs: the Database Information fields, its messages without a usable
// catalog, and how each form of About may be closed.
#include "resources/ids.h"
#include "shell_fixture.h"

#include <ctime>
#include <utime.h>

namespace shelltest {
namespace {

// Month is 1-based here while tm_mon counts from 0 and tm_year from 1900, so (1994, 3, 15) becomes
// 94, 2, 15. Noon keeps the result well inside the day, and tm_isdst of -1 lets mktime work out
// whether daylight saving applies.
std::time_t LocalTime(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Sets access and modification time alike. A failed ASSERT in a void helper leaves only the
// helper, so the calling test still goes on, with the failure recorded.
void SetModified(const fs::path& path, std::time_t when) {
  utimbuf times{when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// The work blocks live inside the base fixture's lifetime: allocated after its SetUp, freed before
// its TearDown.
class InfoDialogsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AllocateWorkBlocks();
  }
  void TearDown() override {
    FreeWorkBlocks();
    ShellTest::TearDown();
  }

  struct Shown {
    std::string filename, date, indexDate, records;
    // Set only by the callback in RunDbInfo, so false means no dialog came up.
    bool appeared = false;
  };
  // The callback has to be registered first, because DialogBoxParam does not return until the
  // dialog has ended. The result is expected to be 1 even when only a message is shown and the
  // callback never runs.
  Shown RunDbInfo() {
    Shown shown;
    RunWhenDialogShows("DBinfo", [&](HWND info) {
      // The fields are read before OK is clicked, as the click ends the dialog and its controls
      // with it.
      shown = {ItemText(info, DbInfoIds::kFilename), ItemText(info, DbInfoIds::kFileDate),
               ItemText(info, DbInfoIds::kIndexDate), ItemText(info, DbInfoIds::kRecords), true};
      ClickControl(info, DbInfoIds::kCmdOk);
    });
    EXPECT_EQ(DialogBoxParam(g_hInstance, "DBinfo", nullptr, DBINFOPROC, 0), 1);
    return shown;
  }
};

TEST_F(InfoDialogsTest, DatabaseInformationShowsDatesAndCount) {
  struct Case {
    int listingYear;
    int records;
    const char* indexDate;
  };
  // The year is shown as years since 1900, not cut to two digits: 2001 gives 101, hence
  // "03/15/101".
  const Case cases[] = {{1994, 1234, "03/15/94"}, {2001, 3, "03/15/101"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listingYear);
    fs::path listing = dir_ / "INDEX";
    WriteText(listing, "listing\n");
    // The listing is dated before CreateCatalog is given its path, so the index date is already in
    // place whenever it is read.
    SetModified(listing, LocalTime(c.listingYear, 3, 15));
    fs::path catalog = dir_ / "dated.dbf";
    HFILE file = CreateCatalog(catalog.c_str(), kCatalogSchema, listing.c_str());
    const std::string record = Record("util", "A.ZIP", "940101", "one");
    for (int i = 0; i < c.records; ++i) AppendRecord(file, record.c_str());
    WriteRecordCount(file, DWORD(c.records));
    CloseCatalog(file);
    // This has to follow the last write and the close, which would move the modification time to
    // now. The day differs from the listing's, so a mix-up of the two date fields would show.
    SetModified(catalog, LocalTime(1994, 4, 2));

    std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog.c_str());
    Shown shown = RunDbInfo();
    EXPECT_EQ(shown.filename, catalog.string());
    EXPECT_EQ(shown.date, "04/02/94");
    EXPECT_EQ(shown.indexDate, c.indexDate);
    EXPECT_EQ(shown.records, std::to_string(c.records));
  }
  EXPECT_TRUE(RecordedMessageBoxes().empty());
}

// The catalog's path shows in the system's encoding (UTF-8 here), not through code page 437; one
// too long for the field is elided in the middle and shows whole in the tooltip.
TEST_F(InfoDialogsTest, DatabaseInformationShowsThePathInTheSystemsEncodingElidedInTheMiddle) {
  fs::path listing = dir_ / "INDEX";
  WriteText(listing, "listing\n");
  const std::string ellipsis = "\xe2\x80\xa6";
  struct Case {
    fs::path folder;
    bool cut;  // the path is far too long for the field; a short one may fit or not
  };
  // The long folder is joined from two strings because "d" is a hex digit: written straight after
  // \xbc in one literal it would become part of the escape.
  const Case cases[] = {{"\xc3\xbc", false}, {"\xc3\xbc" + std::string(120, 'd'), true}};
  for (const Case& c : cases) {
    const fs::path folder = dir_ / c.folder;
    SCOPED_TRACE(folder.string());
    fs::create_directories(folder);
    const fs::path catalog = folder / "K\xc3\xa4talog.dbf";
    CloseCatalog(CreateCatalog(catalog.c_str(), kCatalogSchema, listing.c_str()));
    std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog.c_str());
    std::string shown, tip;
    RunWhenDialogShows("DBinfo", [&](HWND info) {
      shown = ViewShownText(GetDlgItem(info, DbInfoIds::kFilename), &tip);
      ClickControl(info, DbInfoIds::kCmdOk);
    });
    EXPECT_EQ(DialogBoxParam(g_hInstance, "DBinfo", nullptr, DBINFOPROC, 0), 1);
    const std::string whole = catalog.string();
    // The tooltip is expected to hold the whole path whether or not the field cuts it.
    EXPECT_EQ(tip, whole);
    const size_t cut = shown.find(ellipsis);
    if (cut == std::string::npos) {
      EXPECT_FALSE(c.cut) << shown;
      EXPECT_EQ(shown, whole);
      continue;
    }
    // Both ends of the path stay: the start of the folder and the file's whole name.
    const std::string head = shown.substr(0, cut), tail = shown.substr(cut + ellipsis.size());
    // Something of the middle is left out (counted without the ellipsis, whose three bytes may
    // stand for fewer: a path only just too wide loses one or two narrow letters).
    EXPECT_LT(head.size() + tail.size(), whole.size());
    EXPECT_EQ(whole.substr(0, head.size()), head);
    // The sizes are unsigned: a tail longer than the path would wrap the subtraction below to a
    // huge offset and make substr throw.
    ASSERT_GE(whole.size(), tail.size());
    EXPECT_EQ(whole.substr(whole.size() - tail.size()), tail);
    EXPECT_NE(tail.find("K\xc3\xa4talog.dbf"), std::string::npos);
    // An empty head would pass the prefix comparison above without proving anything.
    EXPECT_FALSE(head.empty());
  }
}

TEST_F(InfoDialogsTest, DatabaseInformationWithoutUsableCatalogShowsOnlyAMessage) {
  struct Case {
    std::string catalog;
    std::string text;
  };
  fs::path notCatalog = dir_ / "notes.dbf";
  WriteText(notCatalog, "just some text, not a catalog at all\n");
  const Case cases[] = {
      {"", "No database selected"},
      {notCatalog.string(), "The database (" + notCatalog.string() + ")\ncould not be opened."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.catalog);
    // Cleared for each case, so the count of one below belongs to this case alone.
    ClearRecordedMessageBoxes();
    std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", c.catalog.c_str());
    Shown shown = RunDbInfo();
    EXPECT_FALSE(shown.appeared);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text, c.text);
    EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Database Information");
    EXPECT_EQ(RecordedMessageBoxes()[0].flags, UINT(MB_ICONEXCLAMATION | MB_OK));
  }
}

TEST_F(InfoDialogsTest, SplashClosesOnAMousePressButNotOnKeys) {
  // Shared flags captured by value stay valid however long the callbacks are kept.
  auto okHidden = std::make_shared<bool>(false);
  auto pressedByUs = std::make_shared<bool>(false);
  RunWhenDialogShows("About", [=](HWND about) {
    *okHidden = !IsWindowVisible(GetDlgItem(about, AboutIds::kCmdOk));
    PressKey(about, VK_RETURN);
    PressKey(about, VK_ESCAPE);
    // The keys have been sent by now. If one of them had ended the dialog, this press would not be
    // what closes it and the flag would stay false.
    CloseSoonWith(about, pressedByUs, [](HWND a) { SendMessage(a, WM_RBUTTONDOWN, 0, 0); });
  });
  // The last argument picks the form: 1 opens the splash, 0 the About box of the menu.
  EXPECT_EQ(DialogBoxParam(g_hInstance, "About", nullptr, ABOUTPROC, 1), 1);
  EXPECT_TRUE(*okHidden);
  EXPECT_TRUE(*pressedByUs) << "a key closed the splash";
}

TEST_F(InfoDialogsTest, SplashClosesByItselfAfterThreeSeconds) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(DialogBoxParam(g_hInstance, "About", nullptr, ABOUTPROC, 1), 1);
  // Allows 100 ms of timer slack below three seconds. Only closing too early fails; there is no
  // upper limit.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
}

// Only OK closes it; it opens with the focus on OK, so Enter presses OK.
TEST_F(InfoDialogsTest, AboutFromTheMenuClosesOnlyWithOk) {
  auto okByUs = std::make_shared<bool>(false);
  RunWhenDialogShows("About", [=](HWND about) {
    EXPECT_EQ(GetFocus(), GetDlgItem(about, AboutIds::kCmdOk));
    PressKey(about, VK_ESCAPE);
    // The splash's own timer message is sent by hand, to show that this form ignores it.
    SendMessage(about, WM_TIMER, kSplashTimer, 0);
    SendMessage(about, WM_LBUTTONDOWN, 0, 0);
    SendMessage(about, WM_CLOSE, 0, 0);
    CloseSoonWith(about, okByUs, [](HWND a) { ClickControl(a, AboutIds::kCmdOk); });
  });
  EXPECT_EQ(DialogBoxParam(g_hInstance, "About", nullptr, ABOUTPROC, 0), 1);
  EXPECT_TRUE(*okByUs) << "something other than OK closed the About box";

  // Here the flag must stay false: Enter should have closed the box before the click on OK comes.
  // The click is a fallback that ends the dialog if Enter did nothing, so the test fails instead
  // of hanging.
  auto stillOpen = std::make_shared<bool>(false);
  RunWhenDialogShows("About", [=](HWND about) {
    PressKey(about, VK_RETURN);
    CloseSoonWith(about, stillOpen, [](HWND a) { ClickControl(a, AboutIds::kCmdOk); });
  });
  EXPECT_EQ(DialogBoxParam(g_hInstance, "About", nullptr, ABOUTPROC, 0), 1);
  EXPECT_FALSE(*stillOpen) << "Enter on the focused OK did not close the About box";
}

}  // namespace
}  // namespace shelltest
