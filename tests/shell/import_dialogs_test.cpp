// The filter-choice dialog and the File Import flow from the main window: no filters, the list
// as the INI file gives it, OK, Cancel and Escape, Info for a library that does not load, and a
// whole import through a real plug-in that leaves the new catalog current.
#include "import/import_dialog.h"
#include "resources/ids.h"
#include "resources/version.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using namespace MainIds;
using FilterIds::kFilterList;

class ImportDialogsTest : public ShellTest {
 protected:
  std::vector<std::string> ListEntries(HWND dialog) {
    std::vector<std::string> entries;
    LRESULT n = SendDlgItemMessage(dialog, kFilterList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[256];
      SendDlgItemMessage(dialog, kFilterList, LB_GETTEXT, WPARAM(i), LPARAM(text));
      entries.push_back(text);
    }
    return entries;
  }

  int RunFilterDialog(std::function<void(HWND)> steps) {
    RunWhenDialogShows("filter", steps);
    return DialogBoxParam(g_hInstance, "filter", nullptr, FILTERPROC, 0);
  }
};

TEST_F(ImportDialogsTest, NoFiltersInstalledEndsAsCancelled) {
  UseIni("[Settings]\n");
  bool shown = false;
  EXPECT_EQ(RunFilterDialog([&](HWND) { shown = true; }), 0);
  EXPECT_FALSE(shown);
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].text, "No filters are installed\nSee the vantro.ini file.");
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Import");
  EXPECT_EQ(RecordedMessageBoxes()[0].flags, UINT(MB_OK));
}

TEST_F(ImportDialogsTest, ListFollowsTheIniAndOkTakesTheSelectedPosition) {
  UseIni("[Filters]\nfirst.so=First listing\ngone.so=Gone later\nempty.so=\n");
  // A key removed after start-up is still in the key list; its entry reads "??".
  WriteText(dir_ / "vantro.ini", "[Filters]\nfirst.so=First listing\nempty.so=\n");
  WritePrivateProfileString(nullptr, nullptr, nullptr, g_iniPath);
  std::vector<std::string> entries;
  bool infoEnabledAtFirst = true, infoEnabledAfterClick = false;
  auto okByUs = std::make_shared<bool>(false);
  int result = RunFilterDialog([&, okByUs](HWND dialog) {
    entries = ListEntries(dialog);
    infoEnabledAtFirst = IsWindowEnabled(GetDlgItem(dialog, FilterIds::kCmdInfo));
    Click(dialog, FilterIds::kCmdOk);  // nothing selected: nothing happens
    PressKey(dialog, VK_ESCAPE);
    Select(dialog, kFilterList, {1});
    infoEnabledAfterClick = IsWindowEnabled(GetDlgItem(dialog, FilterIds::kCmdInfo));
    CloseSoonWith(dialog, okByUs, [](HWND d) { ClickControl(d, FilterIds::kCmdOk); });
  });
  EXPECT_EQ(entries, (std::vector<std::string>{"First listing", "??", ""}));
  EXPECT_FALSE(infoEnabledAtFirst);
  EXPECT_TRUE(infoEnabledAfterClick);
  EXPECT_TRUE(*okByUs) << "OK without a selection, or Escape, closed the dialog";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_selectedFilter, 1);
}

// A filter is picked with the keyboard alone: Tab reaches the list, the arrows move in it, and
// Return confirms the pick.
TEST_F(ImportDialogsTest, KeyboardReachesTheListAndReturnConfirmsThePick) {
  UseIni("[Filters]\nfirst.so=First listing\nsecond.so=Second listing\nthird.so=Third listing\n");
  HWND focusAfterTabs = nullptr, list = nullptr;
  int result = RunFilterDialog([&](HWND dialog) {
    list = GetDlgItem(dialog, kFilterList);
    PressKey(dialog, VK_TAB);  // from OK to Cancel, over the disabled Info, to the list
    PressKey(dialog, VK_TAB);
    focusAfterTabs = GetFocus();
    PressKey(dialog, VK_END);
    PressKey(dialog, VK_UP);
    PressKey(dialog, VK_RETURN);
  });
  EXPECT_EQ(focusAfterTabs, list);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_selectedFilter, 1);
}

TEST_F(ImportDialogsTest, InfoForALibraryThatDoesNotLoadSaysSoAndStaysOpen) {
  UseIni("[Filters]\nno-such-filter.so=Nowhere\n");
  auto cancelledByUs = std::make_shared<bool>(false);
  int result = RunFilterDialog([=](HWND dialog) {
    Select(dialog, kFilterList, {0});
    Click(dialog, FilterIds::kCmdInfo);
    CloseSoonWith(dialog, cancelledByUs, [](HWND d) { ClickControl(d, FilterIds::kCmdCancel); });
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(*cancelledByUs);
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].text, "Cannot Load Filter DLL");
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, "");
}

class ImportFlowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    plugin_ = BinDir() / "halvimp.so";
    if (!fs::exists(plugin_)) GTEST_SKIP() << "halvimp.so is not built";
    listing_ = dir_ / "SMALL.IDX";
    WriteText(listing_,
              "\"1\",\"msdos/archiver\",\"ONE.ZIP\",1.0,1000,B,930101,\"First\"\r\n"
              "\"1\",\"msdos/archiver\",\"TWO.ZIP\",1.0,2000,B,930202,\"Second\"\r\n"
              "\"1\",\"msdos/games\",\"THREE.ZIP\",1.0,3000,B,930303,\"Third\"\r\n");
    UseIni("[Filters]\n" + plugin_.string() + "=Halvex IDX index\n");
  }

  // Runs File Import from the main window, the filter chosen in its dialog.
  void ImportFromMainWindow(std::string* title, LRESULT* directories) {
    RunWhenDialogShows("filter", [](HWND dialog) {
      Select(dialog, kFilterList, {0});
      Click(dialog, FilterIds::kCmdOk);
    });
    std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", (dir_ / "before.dbf").c_str());
    RunMainWindow([&](HWND main) {
      Command(main, kCmdImport);
      *title = WindowTitle(main);
      *directories = SendDlgItemMessage(main, kDirectoryBox, CB_GETCOUNT, 0, 0);
    });
  }

  fs::path plugin_, listing_;
};

// A run that failed (here the filter's own fault in the middle of the listing, which it reports
// itself) is not called completed.
TEST_F(ImportFlowTest, AFailedImportIsNotCalledCompleted) {
  WriteText(listing_,
            "\"1\",\"msdos/archiver\",\"ONE.ZIP\",1.0,1000,B,930101,\"First\"\r\n"
            "not a line of the index\r\n"
            "\"1\",\"msdos/games\",\"THREE.ZIP\",1.0,3000,B,930303,\"Third\"\r\n");
  QueueFileDialogAnswer(listing_.c_str());
  QueueFileDialogAnswer((dir_ / "new.dbf").c_str());
  std::string title;
  LRESULT directories = 0;
  ImportFromMainWindow(&title, &directories);
  ASSERT_EQ(BoxesCaptioned("Index Import").size(), 1u);
  EXPECT_EQ(BoxesCaptioned("Index Import")[0].text, "Import Failed");
}

TEST_F(ImportFlowTest, ImportMakesTheNewCatalogCurrent) {
  fs::path catalog = dir_ / "new.dbf";
  QueueFileDialogAnswer(listing_.c_str());
  QueueFileDialogAnswer(catalog.c_str());
  std::string title;
  LRESULT directories = 0;
  ImportFromMainWindow(&title, &directories);
  EXPECT_EQ(RecordedFileDialogTitles(), (std::vector<std::string>{"Open File", "Save Converted File As"}));
  ASSERT_EQ(BoxesCaptioned("Index Import").size(), 1u);
  EXPECT_EQ(BoxesCaptioned("Index Import")[0].text, "Import Completed");
  EXPECT_EQ(title, std::string("Vantro " VANTRO_VERSION " - ") + catalog.string());
  EXPECT_EQ(directories, 2);
  EXPECT_EQ(fs::file_size(catalog), std::uintmax_t(kCatalogHeaderLength + 3 * kCatalogRecordLength));
}

// The listing's dialog opens where the last listing was chosen, the catalog's where the last
// catalog was (as Open's does); each keeps the folder of its choice, and the new catalog goes
// first in the File menu's list.
TEST_F(ImportFlowTest, FileDialogsOpenWhereTheLastListingAndCatalogWere) {
  fs::create_directories(dir_ / "cats");
  const fs::path catalog = dir_ / "cats" / "new.dbf";
  UseIni("[Settings]\nListingFolder=/srv/listings\nCatalogFolder=/srv/catalogs\n[Filters]\n" + plugin_.string() +
         "=Halvex IDX index\n");
  QueueFileDialogAnswer(listing_.c_str());
  QueueFileDialogAnswer(catalog.c_str());
  std::string title;
  LRESULT directories = 0;
  ImportFromMainWindow(&title, &directories);
  EXPECT_EQ(RecordedFileDialogFolders(), (std::vector<std::string>{"/srv/listings", "/srv/catalogs"}));
  EXPECT_EQ(IniValue("Settings", "ListingFolder"), dir_.string());
  EXPECT_EQ(IniValue("Settings", "CatalogFolder"), (dir_ / "cats").string());
  EXPECT_EQ(IniValue("Recent", "File1"), catalog.string());
}

TEST_F(ImportFlowTest, CancelledCatalogChoiceChangesNothing) {
  QueueFileDialogAnswer(listing_.c_str());
  QueueFileDialogAnswer(nullptr);
  std::string title;
  LRESULT directories = 0;
  ImportFromMainWindow(&title, &directories);
  EXPECT_TRUE(BoxesCaptioned("Index Import").empty());
  EXPECT_EQ(title, std::string("Vantro " VANTRO_VERSION " - ") + (dir_ / "before.dbf").string());
  EXPECT_EQ(std::string(g_currentCatalog), (dir_ / "before.dbf").string());
}

TEST_F(ImportFlowTest, FilterThatDoesNotLoadIsReportedOverTheMainWindow) {
  UseIni("[Filters]\n" + (dir_ / "missing.so").string() + "=Gone\n");
  HWND mainWindow = nullptr;
  std::string title;
  LRESULT directories = 0;
  RunWhenDialogShows("dbase", [&](HWND main) { mainWindow = main; });
  ImportFromMainWindow(&title, &directories);
  ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(RecordedMessageBoxes()[0].text, "Cannot Load Filter DLL");
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, "");
  EXPECT_EQ(RecordedMessageBoxes()[0].owner, mainWindow);
  EXPECT_TRUE(RecordedFileDialogTitles().empty());
  EXPECT_EQ(std::string(g_currentCatalog), (dir_ / "before.dbf").string());
}

// Each filter's Open dialog selects files by the filter's own pattern; the display text before
// it is only shown ("MERA INDEX (INDEX)" lists INDEX.95 and index-1995 too).
TEST_F(ImportFlowTest, OpenDialogTakesEachFiltersOwnPattern) {
  struct Case {
    const char* plugin;
    const char* type;
  };
  const Case cases[] = {
      {"meraimp.so", "MERA INDEX (INDEX) (index*)"},
      {"discimp.so", "CD ROM INDEX (*.txt) (*.txt)"},
      {"halvimp.so", "Halvex Index (*.idx) (*.idx)"},
  };
  for (const Case& c : cases) {
    fs::path plugin = BinDir() / c.plugin;
    if (!fs::exists(plugin)) continue;
    UseIni("[Filters]\n" + plugin.string() + "=Filter\n");
    ClearScriptedQueues();
    QueueFileDialogAnswer(nullptr);
    std::string title;
    LRESULT directories = 0;
    ImportFromMainWindow(&title, &directories);
    ASSERT_EQ(RecordedFileDialogTypes().size(), 1u) << c.plugin;
    EXPECT_EQ(RecordedFileDialogTypes()[0], std::vector<std::string>{c.type}) << c.plugin;
  }
}

}  // namespace
}  // namespace shelltest
