// Where the settings live: the INI beside the program when it can be written there, else the
// user's own under $XDG_CONFIG_HOME (or ~/.config), made on the first run from the installed
// default; and the desktop program's settings saved to that file and read back from it.
#include "resources/ids.h"
#include "shell_fixture.h"
#include "tests/support/files.h"

#include <optional>
#include <utility>

namespace shelltest {
namespace {

using namespace MainIds;

using testsupport::ReadAll;

// An installed copy laid out as `cmake --install` does it: the program in prefix/bin (no INI
// there), the default INI in prefix/share/vantro; HOME and XDG_CONFIG_HOME point into the
// scratch folder.
class SettingsLocationTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    prefix_ = dir_ / "prefix";
    fs::create_directories(prefix_ / "bin");
    fs::create_directories(prefix_ / "share/vantro");
    WriteText(prefix_ / "share/vantro/vantro.ini", kDefault);
    SetProgramPathForTesting((prefix_ / "bin/vantro").c_str());
    setenv("HOME", (dir_ / "home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    ShellTest::TearDown();
  }

  std::string Chosen(const char* named = nullptr) {
    char path[kPathSize];
    ChooseIniPath(named, path);
    return path;
  }

  static constexpr const char* kDefault =
      "[Settings]\nCase=off\nScriptDir=/usr/share/vantro/scripts\n[Filters]\nmeraimp.so=MERA\n";
  fs::path prefix_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SettingsLocationTest, ThePickedFileFollowsWhatExists) {
  const fs::path home = dir_ / "home";
  struct Case {
    const char* what;
    const char* xdg;     // XDG_CONFIG_HOME, null: unset
    bool besideProgram;  // a writable vantro.ini beside the program
    const char* named;   // --ini
    fs::path expected;
  };
  const Case cases[] = {
      {"the default user folder", nullptr, false, nullptr, home / ".config/vantro/vantro.ini"},
      {"XDG_CONFIG_HOME", "/xdg", false, nullptr, dir_ / "xdg/vantro/vantro.ini"},
      {"a relative XDG_CONFIG_HOME is ignored", "rel", false, nullptr, home / ".config/vantro/vantro.ini"},
      {"a writable INI beside the program", nullptr, true, nullptr, prefix_ / "bin/vantro.ini"},
      {"--ini before everything", nullptr, true, "/elsewhere/my.ini", "/elsewhere/my.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::remove_all(dir_ / "xdg");
    fs::remove(prefix_ / "bin/vantro.ini");
    if (c.xdg)
      setenv("XDG_CONFIG_HOME", c.xdg[0] == '/' ? (dir_.string() + c.xdg).c_str() : c.xdg, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    if (c.besideProgram) WriteText(prefix_ / "bin/vantro.ini", "[Settings]\n");
    EXPECT_EQ(Chosen(c.named), c.expected.string());
    // A user file is made from the installed default, and only when it is the one picked.
    if (c.expected.filename() == "vantro.ini" && c.expected.parent_path().filename() == "vantro") {
      EXPECT_EQ(ReadAll(c.expected), kDefault);
    } else {
      EXPECT_FALSE(fs::exists(home / ".config/vantro"));
    }
  }
}

TEST_F(SettingsLocationTest, AUsersOwnFileIsKeptAndWithoutADefaultNoneIsMade) {
  const fs::path user = dir_ / "home/.config/vantro/vantro.ini";
  fs::create_directories(user.parent_path());
  WriteText(user, "[Settings]\nCase=on\n");
  EXPECT_EQ(Chosen(), user.string());
  EXPECT_EQ(ReadAll(user), "[Settings]\nCase=on\n");

  // No installed default: the folder is made, the file is left to the first setting saved.
  fs::remove_all(dir_ / "home");
  fs::remove(prefix_ / "share/vantro/vantro.ini");
  EXPECT_EQ(Chosen(), user.string());
  EXPECT_TRUE(fs::is_directory(user.parent_path()));
  EXPECT_FALSE(fs::exists(user));
}

// With no usable home folder (unset, or a path that cannot be made: cron, services, containers)
// the installed default is read as it is, with its filters and scripts; a copy without one (on
// a read-only medium) reads the INI beside the program.
TEST_F(SettingsLocationTest, WithoutAUsableHomeTheInstalledIniIsReadAsItIs) {
  WriteText(dir_ / "file", "not a folder");
  for (const char* home : {"", "file/home"}) {
    SCOPED_TRACE(home);
    if (home[0] == '\0')
      unsetenv("HOME");
    else
      setenv("HOME", (dir_ / home).c_str(), 1);
    EXPECT_EQ(Chosen(), (prefix_ / "share/vantro/vantro.ini").string());
    EXPECT_EQ(ReadAll(prefix_ / "share/vantro/vantro.ini"), kDefault);
  }
  fs::remove(prefix_ / "share/vantro/vantro.ini");
  EXPECT_EQ(Chosen(), (prefix_ / "bin/vantro.ini").string());
}

TEST_F(SettingsLocationTest, TheDesktopProgramSavesAndReadsBackItsSettingsThere) {
  LoadProgramSettings();
  const fs::path user = dir_ / "home/.config/vantro/vantro.ini";
  ASSERT_EQ(std::string(g_iniPath), user.string());
  ASSERT_EQ(g_filterKeys.count, 1);
  EXPECT_STREQ(g_filterKeys.keys[0], "meraimp.so");

  RunMainWindow([&](HWND main) {
    EXPECT_EQ(IsDlgButtonChecked(main, kMatchCaseBox), 0u);
    Click(main, kMatchCaseBox);
    TypeText(main, kFromBox, "930101");
  });
  EXPECT_FALSE(fs::exists(prefix_ / "bin/vantro.ini"));

  // The next start reads them from the same file.
  g_iniPath[0] = '\0';
  LoadProgramSettings();
  UINT checked = 0;
  std::string from;
  RunMainWindow([&](HWND main) {
    checked = IsDlgButtonChecked(main, kMatchCaseBox);
    from = ItemText(main, kFromBox);
  });
  EXPECT_EQ(checked, 1u);
  EXPECT_EQ(from, "930101");
  const std::string text = ReadAll(user);
  EXPECT_NE(text.find("Case=on"), std::string::npos) << text;
  EXPECT_NE(text.find("StartDate=930101"), std::string::npos) << text;
  EXPECT_NE(text.find("meraimp.so=MERA"), std::string::npos) << text;
}

// The help file and the plug-ins of an installed copy are found in its data and plug-in folders,
// seen from the program's own.
TEST_F(SettingsLocationTest, TheInstalledFoldersHoldTheHelpAndThePlugins) {
  WriteText(prefix_ / "share/vantro/vthelp.hlp", "<html></html>");
  fs::create_directories(prefix_ / "lib/vantro");
  const char* bin = std::getenv("VANTRO_BIN");
  ASSERT_NE(bin, nullptr);
  fs::copy_file(fs::path(bin) / "halvimp.so", prefix_ / "lib/vantro/halvimp.so");
  AddInstalledFolders();
  char path[kPathSize];
  FindDataFile("vthelp.hlp", path, kPathSize);
  EXPECT_EQ(std::string(path), (prefix_ / "share/vantro/vthelp.hlp").string());
  EXPECT_TRUE(WinHelp(nullptr, "vthelp.hlp", HELP_INDEX, 0));
  HINSTANCE plugin = LoadLibrary("halvimp.so");
  ASSERT_NE(plugin, nullptr);
  GetModuleFileName(plugin, path, kPathSize);
  EXPECT_EQ(std::string(path), (prefix_ / "lib/vantro/halvimp.so").string());
  FreeLibrary(plugin);
}

}  // namespace
}  // namespace shelltest
