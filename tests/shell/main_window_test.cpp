// The main window driven as a user would: its title and the automatic Open, the Directory box,
// Go refused while hits are listed, Clear, the details of the hit in focus, Reports with nothing
// marked, Match Case and the dates written to the INI file.
#include "report/report.h"
#include "search/search_engine.h"
#include "resources/ids.h"
#include "resources/version.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using namespace MainIds;

LRESULT ListCount(HWND main) {
  return SendDlgItemMessage(main, kResultsList, LB_GETCOUNT, 0, 0);
}

class MainWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    UseIni("[Settings]\nCase=off\n[Reports]\nnone.rpt=Missing script\n");
    records_ = {Record("util", "ZIPPER.ZIP", "930101", "Archive & compress tool"),
                Record("games", "CHESS.ZIP", "940315", "Chess against the computer"),
                Record("games", "TETRA.ZIP", "940401", "Falling blocks"),
                Record("fonts", "SERIF.ZIP", "920707", "Serif fonts")};
    catalog_ =
        MakeCatalog("main.dbf", records_, {"util                ", "", "games               ", "fonts"});
  }

  // Lists every record with a search for the part of the file name they all share.
  void SearchAll(HWND main) {
    TypeText(main, kFilenameBox, ".ZIP");
    Click(main, kCmdGo);
    ASSERT_EQ(ListCount(main), LRESULT(records_.size()));
  }

  std::vector<std::string> records_;
  fs::path catalog_;
};

TEST_F(MainWindowTest, WithoutCatalogOpenAsksOnceAndCancelKeepsTitle) {
  std::string title;
  RunMainWindow([&](HWND main) {
    EXPECT_TRUE(PumpUntil([] { return !RecordedFileDialogTitles().empty(); }));
    title = WindowTitle(main);
  });
  EXPECT_EQ(title, "Vantro - version " VANTRO_VERSION);
  EXPECT_EQ(RecordedFileDialogTitles(), std::vector<std::string>{"Open File"});
  EXPECT_STREQ(g_currentCatalog, "");
}

TEST_F(MainWindowTest, AutomaticOpenMakesTheChosenCatalogCurrent) {
  QueueFileDialogAnswer(catalog_.c_str());
  std::string title;
  LRESULT directories = 0;
  RunMainWindow([&](HWND main) {
    PumpUntil([] { return g_currentCatalog[0] != '\0'; });
    title = WindowTitle(main);
    directories = SendDlgItemMessage(main, kDirectoryBox, CB_GETCOUNT, 0, 0);
  });
  EXPECT_EQ(title, std::string("Vantro " VANTRO_VERSION " - ") + catalog_.string());
  EXPECT_EQ(directories, 3);
}

TEST_F(MainWindowTest, StartedWithCatalogFillsDirectoryBoxFromItsList) {
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  std::vector<std::string> entries;
  std::string title;
  RunMainWindow([&](HWND main) {
    title = WindowTitle(main);
    LRESULT n = SendDlgItemMessage(main, kDirectoryBox, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[256];
      SendDlgItemMessage(main, kDirectoryBox, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
      entries.push_back(text);
    }
  });
  EXPECT_EQ(title, std::string("Vantro " VANTRO_VERSION " - ") + catalog_.string());
  // The line holding only its line end adds nothing; a 20-character field keeps its spaces.
  EXPECT_EQ(entries, (std::vector<std::string>{"util                ", "games               ", "fonts"}));
  EXPECT_TRUE(RecordedFileDialogTitles().empty());  // no automatic Open with a catalog
}

TEST_F(MainWindowTest, OpenCancelledKeepsCatalogAndTitle) {
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  std::string before, after;
  RunMainWindow([&](HWND main) {
    before = WindowTitle(main);
    Command(main, kCmdOpen);  // File Open, answered with Cancel
    after = WindowTitle(main);
    EXPECT_EQ(SendDlgItemMessage(main, kDirectoryBox, CB_GETCOUNT, 0, 0), 3);
  });
  EXPECT_EQ(before, after);
  EXPECT_EQ(std::string(g_currentCatalog), catalog_.string());
}

TEST_F(MainWindowTest, GoIsRefusedWhileHitsAreListedUntilClear) {
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  RunMainWindow([&](HWND main) {
    SearchAll(main);
    Click(main, kCmdGo);
    ASSERT_EQ(BoxesCaptioned("Search").size(), 1u);
    EXPECT_EQ(BoxesCaptioned("Search")[0].text,
              "The previous search has to be\ncleared before a new search can start.\n");
    EXPECT_EQ(BoxesCaptioned("Search")[0].flags, UINT(MB_ICONEXCLAMATION | MB_OK));
    EXPECT_EQ(ListCount(main), LRESULT(records_.size()));  // nothing was added

    Click(main, kCmdClear);
    EXPECT_EQ(ListCount(main), 0);
    Click(main, kCmdGo);
    EXPECT_EQ(ListCount(main), LRESULT(records_.size()));
    EXPECT_EQ(BoxesCaptioned("Search").size(), 1u);
  });
}

TEST_F(MainWindowTest, SelectionShowsFieldsAsStoredAndClearEmptiesThem) {
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  RunMainWindow([&](HWND main) {
    SearchAll(main);
    Select(main, kResultsList, {0});
    EXPECT_EQ(ItemText(main, kFirstDetail), "A:  ");
    EXPECT_EQ(ItemText(main, kFirstDetail + 1), "util                ");
    EXPECT_EQ(ItemText(main, kFirstDetail + 2), "ZIPPER.ZIP  ");
    EXPECT_EQ(ItemText(main, kFirstDetail + 6), "930101");
    EXPECT_EQ(ItemText(main, kFirstDetail + 7).substr(0, 23), "Archive & compress tool");

    // Tab reaches the list after Clear; the arrow key moves the focus and the fields follow.
    SetFocus(GetDlgItem(main, kCmdClear));
    PressKey(main, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(main, kResultsList));
    PressKey(GetDlgItem(main, kResultsList), VK_DOWN);
    Settle();
    EXPECT_EQ(ItemText(main, kFirstDetail + 2), "CHESS.ZIP   ");

    Click(main, kCmdClear);
    for (int id = 600; id <= 607; ++id) EXPECT_EQ(ItemText(main, id), "") << id;
  });
}

TEST_F(MainWindowTest, DetailsOfListedHitsOutliveOpeningACatalogWithLongerRecords) {
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.ZIP", i);
    many.push_back(Record("bulk", name, "940101", "numbered"));
  }
  catalog_ = MakeCatalog("many.dbf", many);
  // 240-byte records, of which only 250 would fit the results buffer.
  const WideSchema wide(122);
  const fs::path other = MakeCatalog(
      "wide.dbf", {Record("x", "X.ZIP", "940101", "x") + std::string(122, ' ')}, {}, wide.descriptors);
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  RunMainWindow([&](HWND main) {
    TypeText(main, kFilenameBox, ".ZIP");
    Click(main, kCmdGo);
    ASSERT_EQ(ListCount(main), 300);
    // Open the other catalog and look at it: its header and layout are now the catalog's state.
    QueueFileDialogAnswer(other.c_str());
    Command(main, kCmdOpen);
    RunWhenDialogShows("DBinfo", [](HWND info) { ClickControl(info, DbInfoIds::kCmdOk); });
    Command(main, kCmdDbInfo);
    ASSERT_EQ(ItemText(main, kFirstDetail + 2), "");

    Select(main, kResultsList, {280});
    EXPECT_EQ(ItemText(main, kFirstDetail + 2), "F280.ZIP    ");
    EXPECT_EQ(ItemText(main, kFirstDetail + 1), "bulk                ");
  });
}

TEST_F(MainWindowTest, ReportsNeedMarkedHitsAndPassThemInOrder) {
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  RunMainWindow([&](HWND main) {
    SearchAll(main);
    Command(main, kCmdFirstReport);
    ASSERT_EQ(BoxesCaptioned("Reports").size(), 1u);
    EXPECT_EQ(BoxesCaptioned("Reports")[0].text, "No records were marked for output");
    EXPECT_EQ(g_markedCount, 0);

    Select(main, kResultsList, {3, 0, 2});
    Command(main, kCmdFirstReport);
    EXPECT_EQ(BoxesCaptioned("Reports").size(), 1u);
    ASSERT_EQ(g_markedCount, 3);
    EXPECT_EQ(std::vector<int>(g_selectionList, g_selectionList + 3), (std::vector<int>{0, 2, 3}));
  });
}

// Help, from its menu item (F1 is that item's shortcut) or as a command, opens the help file,
// once each time, with no message.
TEST_F(MainWindowTest, HelpOpensTheHelpFileEachTime) {
  RunMainWindow([&](HWND main) {
    ClearScriptedQueues();
    ASSERT_TRUE(ChooseMenuItem(main, kCmdHelp));
    Settle();
    EXPECT_EQ(RecordedHelpRequests(), std::vector<std::string>{"vthelp.hlp"});
    Command(main, kCmdHelp);
    EXPECT_EQ(RecordedHelpRequests(), (std::vector<std::string>{"vthelp.hlp", "vthelp.hlp"}));
    EXPECT_TRUE(RecordedMessageBoxes().empty());
  });
}

TEST_F(MainWindowTest, MatchCaseClicksWriteTheSettingEachTime) {
  std::vector<std::string> written;
  std::vector<int> settings;
  RunMainWindow([&](HWND main) {
    EXPECT_EQ(IsDlgButtonChecked(main, kMatchCaseBox), 0u);
    for (int i = 0; i < 2; ++i) {
      Click(main, kMatchCaseBox);
      written.push_back(IniValue("Settings", "Case"));
      settings.push_back(g_matchCase);
    }
  });
  EXPECT_EQ(written, (std::vector<std::string>{"on", "off"}));
  EXPECT_EQ(settings, (std::vector<int>{1, 0}));
}

TEST_F(MainWindowTest, SettingsAreReadWhenTheWindowOpens) {
  struct Case {
    std::string settings;
    int matchCase;
    std::string scriptDir;
    std::string from;
  };
  const Case cases[] = {
      {"Case=ON\nScriptDir=/opt/scripts\nStartDate=930101\n", 1, "/opt/scripts/", "930101"},
      {"Case=yes\nScriptDir=/opt/scripts/\n", 0, "/opt/scripts/", ""},
      {"ScriptDir=\n", 0, "/", ""},  // empty: the root
      {"", 0, "./", ""},             // no keys at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    UseIni("[Settings]\n" + c.settings);
    UINT checked = 2;
    std::string from, to;
    RunMainWindow([&](HWND main) {
      checked = IsDlgButtonChecked(main, kMatchCaseBox);
      from = ItemText(main, kFromBox);
      to = ItemText(main, kToBox);
    });
    EXPECT_EQ(checked, UINT(c.matchCase));
    EXPECT_EQ(g_matchCase, c.matchCase);
    EXPECT_EQ(std::string(g_scriptDir), c.scriptDir);
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, "");
  }
}

TEST_F(MainWindowTest, DatesAreSavedWhateverTheyAreWhenTheWindowEnds) {
  RunMainWindow([&](HWND main) {
    TypeText(main, kFromBox, "940101");
    TypeText(main, kToBox, "not a date");
  });
  EXPECT_EQ(IniValue("Settings", "StartDate"), "940101");
  EXPECT_EQ(IniValue("Settings", "StopDate"), "not a date");
}

TEST_F(MainWindowTest, SettingsThatCannotBeSavedAreReportedOnce) {
  UseIni("[Settings]\nCase=off\n");
  const fs::path ini = dir_ / "vantro.ini";
  fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunMainWindow([&](HWND main) {
    ClickControl(main, kMatchCaseBox);
    ClickControl(main, kMatchCaseBox);
    TypeText(main, kFromBox, "940101");
  });
  const std::vector<MessageBoxRecord> boxes = BoxesCaptioned("VANTRO");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The settings could not be saved in\n" + ini.string() + ".");
  EXPECT_EQ(boxes[0].flags, UINT(MB_ICONEXCLAMATION | MB_OK));
  EXPECT_EQ(IniValue("Settings", "Case"), "off");
  EXPECT_EQ(IniValue("Settings", "StartDate"), "<missing>");
}

TEST_F(MainWindowTest, EscapeDoesNothingAndQuitEndsWithOne) {
  auto quitByUs = std::make_shared<bool>(false);
  RunWhenDialogShows("About", [](HWND splash) { SendMessage(splash, WM_LBUTTONDOWN, 0, 0); });
  RunWhenDialogShows("dbase", [=](HWND main) {
    PressKey(main, VK_ESCAPE);
    CloseSoonWith(main, quitByUs, [](HWND m) { ClickControl(m, kCmdQuit); });
  });
  EXPECT_EQ(DialogBoxParam(g_hInstance, "dbase", nullptr, MAINPROC, SW_SHOWNORMAL), 1);
  EXPECT_TRUE(*quitByUs) << "Escape closed the main window";
}

// A catalog dropped from the file manager opens as one chosen with Open; one handed over by a
// desktop entry as a file URI opens as its local path.
TEST_F(MainWindowTest, DroppedCatalogAndFileUriOpenAsWithOpen) {
  fs::path spaced = dir_ / "my cat.dbf";
  fs::copy_file(catalog_, spaced);
  fs::copy_file(dir_ / "main.dir", dir_ / "my cat.dir");
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "file://%s", (dir_ / "my%20cat.dbf").c_str());
  std::string startTitle, droppedTitle;
  LRESULT droppedDirectories = 0;
  RunMainWindow([&](HWND main) {
    startTitle = WindowTitle(main);
    DropFiles(main, {catalog_.string(), (dir_ / "other.dbf").string()});
    Settle();
    droppedTitle = WindowTitle(main);
    droppedDirectories = SendDlgItemMessage(main, kDirectoryBox, CB_GETCOUNT, 0, 0);
  });
  EXPECT_EQ(startTitle, std::string("Vantro " VANTRO_VERSION " - ") + spaced.string());
  EXPECT_EQ(droppedTitle, std::string("Vantro " VANTRO_VERSION " - ") + catalog_.string());
  EXPECT_EQ(droppedDirectories, 3);
  EXPECT_TRUE(RecordedFileDialogTitles().empty());
}

// A dropped file that is no catalog (a listing, a folder, a missing file) is refused with a
// message, and the catalog current before stays current.
TEST_F(MainWindowTest, DroppedFileThatIsNoCatalogIsRefused) {
  const fs::path listing = dir_ / "INDEX.TXT";
  WriteText(listing, "not a catalog at all\n");
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  for (const fs::path& dropped : {listing, dir_, dir_ / "missing.dbf"}) {
    SCOPED_TRACE(dropped.string());
    ClearRecordedMessageBoxes();
    std::string title;
    RunMainWindow([&](HWND main) {
      DropFiles(main, {dropped.string()});
      Settle();
      title = WindowTitle(main);
    });
    EXPECT_EQ(title, std::string("Vantro " VANTRO_VERSION " - ") + catalog_.string());
    EXPECT_STREQ(g_currentCatalog, catalog_.c_str());
    auto boxes = BoxesCaptioned("Open File");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The database (" + dropped.string() + ")\ncould not be opened.");
    EXPECT_EQ(boxes[0].flags, UINT(MB_ICONEXCLAMATION | MB_OK));
  }
}

// A catalog's path shows in the title in the system's encoding, not through code page 437.
TEST_F(MainWindowTest, TitleShowsAPathInTheSystemsEncoding) {
  fs::create_directories(dir_ / "\xc3\xbc");
  const fs::path named = dir_ / "\xc3\xbc" / "K\xc3\xa4talog.dbf";
  fs::copy_file(catalog_, named);
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", named.c_str());
  std::string title;
  RunMainWindow([&](HWND main) { title = ViewTitle(main); });  // UTF-8, as the window system has it
  EXPECT_EQ(title, std::string("Vantro " VANTRO_VERSION " - ") + named.string());
}

// Every dialog the main window opens is owned by it, on screen too, and carries the program's
// icon; a modal dialog asks for a close button only, the main window for close and minimise.
TEST_F(MainWindowTest, DialogsOpenedFromTheMainWindowAreOwnedByItAndCarryTheIcon) {
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalog_.c_str());
  struct Look {
    std::string name;
    HWND owner, viewOwner;
    BOOL icon;
    UINT buttons;
  };
  std::vector<Look> looks;
  HWND mainWindow = nullptr;
  UINT mainButtons = 0;
  BOOL mainIcon = FALSE;
  auto look = [&](const char* name, int okId) {
    RunWhenDialogShows(name, [&looks, name, okId](HWND d) {
      looks.push_back(
          Look{name, GetWindow(d, GW_OWNER), ViewOwner(d), ViewHasIcon(d), ViewTitleBarButtons(d)});
      ClickControl(d, okId);
    });
  };
  RunMainWindow([&](HWND main) {
    mainWindow = main;
    mainButtons = ViewTitleBarButtons(main);
    mainIcon = ViewHasIcon(main);
    look("About", AboutIds::kCmdOk);
    Command(main, kCmdAbout);
    look("DBinfo", DbInfoIds::kCmdOk);
    Command(main, kCmdDbInfo);
    UseIni("[Filters]\nnone.so=Nothing\n");
    look("filter", FilterIds::kCmdCancel);
    Command(main, kCmdImport);
  });
  EXPECT_EQ(mainButtons, kTitleBar | kTitleClose | kTitleMinimize);
  EXPECT_TRUE(mainIcon);
  ASSERT_EQ(looks.size(), 3u);
  for (const Look& l : looks) {
    EXPECT_EQ(l.owner, mainWindow) << l.name;
    EXPECT_EQ(l.viewOwner, mainWindow) << l.name;
    EXPECT_TRUE(l.icon) << l.name;
    EXPECT_EQ(l.buttons, kTitleBar | kTitleClose) << l.name;
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

using namespace MainIds;

// The File menu's list of catalogs as the menu shows it: the texts of commands 610 to 613 and
// whether a fifth is there.
std::vector<std::string> RecentMenu(HWND main) {
  std::vector<std::string> shown;
  for (int id = kCmdFirstRecent; id < kCmdFirstRecent + 5; ++id)
    if (MenuItemGrayed(main, id) >= 0) shown.push_back(MenuItemShownText(main, id, nullptr));
  return shown;
}

std::vector<std::string> RecentInIni() {
  std::vector<std::string> kept;
  for (const char* key : {"File1", "File2", "File3", "File4"}) kept.push_back(IniValue("Recent", key));
  return kept;
}

class RecentCatalogsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    UseIni("[Settings]\nCase=off\n");
    for (const char* name : {"c1.dbf", "c2.dbf", "c3.dbf", "c4.dbf", "c5.dbf"})
      catalogs_.push_back(MakeCatalog(name, {Record("util", "ONE.ZIP", "930101", "One")}));
  }
  std::string Item(int number, int catalog) const {
    return "&" + std::to_string(number) + " " + catalogs_[std::size_t(catalog)].string();
  }
  std::vector<fs::path> catalogs_;
};

// Opened with Open, dropped or picked from the list, a catalog goes first, once; the fifth pushes
// the oldest out; a file that is no catalog never goes in. The list outlives the run.
TEST_F(RecentCatalogsTest, FileMenuListsTheLastFourCatalogsOpenedMostRecentFirst) {
  const fs::path listing = dir_ / "INDEX.TXT";
  WriteText(listing, "not a catalog\n");
  for (int i = 0; i < 4; ++i) QueueFileDialogAnswer(catalogs_[std::size_t(i)].c_str());
  QueueFileDialogAnswer(listing.c_str());
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalogs_[4].c_str());  // started with c5
  std::vector<std::string> atStart, afterOpens, afterDrop;
  RunMainWindow([&](HWND main) {
    atStart = RecentMenu(main);
    for (int i = 0; i < 5; ++i) Command(main, kCmdOpen);
    afterOpens = RecentMenu(main);
    DropFiles(main, {catalogs_[2].string()});
    Settle();
    afterDrop = RecentMenu(main);
  });
  EXPECT_EQ(atStart, (std::vector<std::string>{Item(1, 4)}));
  EXPECT_EQ(afterOpens, (std::vector<std::string>{Item(1, 3), Item(2, 2), Item(3, 1), Item(4, 0)}));
  EXPECT_EQ(afterDrop, (std::vector<std::string>{Item(1, 2), Item(2, 3), Item(3, 1), Item(4, 0)}));
  EXPECT_EQ(RecentInIni(), (std::vector<std::string>{catalogs_[2].string(), catalogs_[3].string(),
                                                     catalogs_[1].string(), catalogs_[0].string()}));

  // The next run shows the list kept; &3 opens c2 and puts it first.
  g_currentCatalog[0] = '\0';
  QueueFileDialogAnswer(nullptr);  // the Open a start without a catalog asks for
  std::vector<std::string> nextRun, afterPick;
  std::string title;
  RunMainWindow([&](HWND main) {
    PumpUntil([] { return !RecordedFileDialogTitles().empty(); });
    nextRun = RecentMenu(main);
    EXPECT_TRUE(ChooseMenuItem(main, kCmdFirstRecent + 2));
    Settle();
    afterPick = RecentMenu(main);
    title = WindowTitle(main);
  });
  EXPECT_EQ(nextRun, afterDrop);
  EXPECT_EQ(afterPick, (std::vector<std::string>{Item(1, 1), Item(2, 2), Item(3, 3), Item(4, 0)}));
  EXPECT_EQ(title, std::string("Vantro " VANTRO_VERSION " - ") + catalogs_[1].string());
}

// A catalog of the list that no longer opens (deleted, or no catalog now) is refused with the
// words Open and a drop use, taken off the list, and the current catalog stays.
TEST_F(RecentCatalogsTest, ACatalogThatNoLongerOpensIsRefusedAndDropped) {
  fs::remove(catalogs_[1]);
  WriteText(catalogs_[2], "now a text file\n");
  UseIni("[Recent]\nFile1=" + catalogs_[1].string() + "\nFile2=" + catalogs_[2].string() + "\nFile3=" +
         catalogs_[0].string() + "\nFile4=relative.dbf\n");
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalogs_[4].c_str());
  std::vector<std::string> atStart, afterPicks;
  RunMainWindow([&](HWND main) {
    atStart = RecentMenu(main);
    ChooseMenuItem(main, kCmdFirstRecent + 1);  // &2, the deleted c2
    Settle();
    ChooseMenuItem(main, kCmdFirstRecent + 1);  // &2 now, the text file c3
    Settle();
    afterPicks = RecentMenu(main);
  });
  // A name without its folder is no entry; the start's catalog goes first.
  EXPECT_EQ(atStart, (std::vector<std::string>{Item(1, 4), Item(2, 1), Item(3, 2), Item(4, 0)}));
  EXPECT_EQ(afterPicks, (std::vector<std::string>{Item(1, 4), Item(2, 0)}));
  EXPECT_EQ(RecentInIni(), (std::vector<std::string>{catalogs_[4].string(), catalogs_[0].string(), "", ""}));
  EXPECT_STREQ(g_currentCatalog, catalogs_[4].c_str());
  auto boxes = BoxesCaptioned("Open File");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "The database (" + catalogs_[1].string() + ")\ncould not be opened.");
  EXPECT_EQ(boxes[1].text, "The database (" + catalogs_[2].string() + ")\ncould not be opened.");
  EXPECT_EQ(boxes[0].flags, UINT(MB_ICONEXCLAMATION | MB_OK));
}

// Open starts in the folder of the catalog chosen last, and keeps the folder of the one chosen.
TEST_F(RecentCatalogsTest, OpenStartsInTheFolderOfTheCatalogChosenLast) {
  fs::create_directories(dir_ / "old");
  fs::create_directories(dir_ / "new");
  const fs::path chosen = MakeCatalog("new/cat.dbf", {Record("util", "ONE.ZIP", "930101", "One")});
  UseIni("[Settings]\nCatalogFolder=" + (dir_ / "old").string() + "\n");
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalogs_[0].c_str());
  QueueFileDialogAnswer(chosen.c_str());
  QueueFileDialogAnswer(nullptr);
  RunMainWindow([&](HWND main) {
    Command(main, kCmdOpen);
    Command(main, kCmdOpen);
  });
  EXPECT_EQ(RecordedFileDialogFolders(), (std::vector<std::string>{(dir_ / "old").string(), (dir_ / "new").string()}));
  EXPECT_EQ(IniValue("Settings", "CatalogFolder"), (dir_ / "new").string());
}

// The main window opens where it was when the last run ended; a value that is no place is left
// alone and the window opens at its usual place.
TEST_F(RecentCatalogsTest, TheWindowOpensWhereTheLastRunLeftIt) {
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", catalogs_[0].c_str());
  UseIni("[Settings]\nWindowPosition=x\n");
  POINT usual{}, restored{};
  RunMainWindow([&](HWND main) { GetWindowPlace(main, &usual); });
  for (const char* damaged : {"", "12", "12,13,14", "5000000,5", "a,b"}) {
    SCOPED_TRACE(damaged);
    UseIni(std::string("[Settings]\nWindowPosition=") + damaged + "\n");
    POINT place{};
    RunMainWindow([&](HWND main) { GetWindowPlace(main, &place); });
    EXPECT_EQ(place.x, usual.x);
    EXPECT_EQ(place.y, usual.y);
  }
  UseIni("[Settings]\nWindowPosition=" + std::to_string(usual.x + 31) + "," + std::to_string(usual.y + 17) + "\n");
  RunMainWindow([&](HWND main) {
    GetWindowPlace(main, &restored);
    SetWindowPlace(main, usual.x + 5, usual.y + 7);  // moved
    Settle();
  });
  EXPECT_EQ(restored.x, usual.x + 31);
  EXPECT_EQ(restored.y, usual.y + 17);
  EXPECT_EQ(IniValue("Settings", "WindowPosition"),
            std::to_string(usual.x + 5) + "," + std::to_string(usual.y + 7));
}

}  // namespace
}  // namespace shelltest
