// Each plug-in's Info dialog, run through the host as the filter-choice dialog's Info button does:
// it shows the library's own template, ignores the Escape key and ends only with OK.
#include "import/filter_host.h"
#include "platform/library.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "plugin_test_support.h"

#include <gtest/gtest.h>

namespace {

struct Info {
  const char* library;
  const char* caption;
};

void PrintTo(const Info& i, std::ostream* os) {
  *os << i.library;
}

class InfoDialog : public ::testing::TestWithParam<Info> {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "info_dialog_test";
    static char* argv[] = {name, nullptr};
    InitializeWindowSystem(argc, argv);
  }
  void SetUp() override {
    SetProgramPathForTesting((BinFolder() + "/vantro").c_str());
    EnableScriptedMode(TRUE);
  }
  void TearDown() override {
    FreeFilter();
    EnableScriptedMode(FALSE);
  }
};

TEST_P(InfoDialog, ShowsItsTemplateAndEndsOnlyWithOk) {
  const Info& info = GetParam();
  ASSERT_TRUE(WindowSystemAvailable());
  ASSERT_EQ(LoadFilter(info.library), 1);
  bool shown = false;
  char caption[64] = "";
  bool openAfterEscape = false;
  RunWhenDialogShows("Info", [&](HWND dialog) {
    shown = true;
    GetWindowText(dialog, caption, int(sizeof caption));
    PressKey(dialog, VK_ESCAPE);
    SendMessage(dialog, WM_CLOSE, 0, 0);
    openAfterEscape = IsWindow(dialog) && IsWindowVisible(dialog);
    ClickControl(dialog, 100);
  });
  InfoFilter(nullptr);
  EXPECT_TRUE(shown);
  EXPECT_STREQ(caption, info.caption);
  EXPECT_TRUE(openAfterEscape) << "Escape or the close box ended the dialog";
}

INSTANTIATE_TEST_SUITE_P(Plugins, InfoDialog,
                         ::testing::Values(Info{"meraimp.so", "MERAIMP.DLL"},
                                           Info{"discimp.so", "DISCIMP.DLL"},
                                           Info{"halvimp.so", "HALVIMP.DLL"}));

}  // namespace
