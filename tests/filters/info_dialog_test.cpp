// Each plug-in's Info dialog, run through the host as the filter-choice dialog's Info button does:
// it shows the library's own template, ignores the Escape key and ends only with OK.
#include "import/filter_host.h"
#include "filters/common/info_dialog.h"
#include "platform/library.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "plugin_test_support.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

#include <memory>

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
  static void SetUpTestSuite() { testsupport::StartWindowSystem(); }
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
  struct Seen {
    bool shown = false;
    bool checked = false;
    bool openWhenOkClicked = false;
    char caption[64] = "";
  };
  // Shared with the callbacks, which may outlive this test when the dialog ends too early.
  auto seen = std::make_shared<Seen>();
  RunWhenDialogShows("Info", [seen](HWND dialog) {
    seen->shown = true;
    GetWindowText(dialog, seen->caption, int(sizeof seen->caption));
    PressKey(dialog, VK_ESCAPE);
    PostMessage(dialog, WM_CLOSE, 0, 0);
    // Escape and the close box have been handled by the time this runs; only OK may end it.
    testsupport::WhenInputHandled([seen, dialog] {
      seen->checked = true;
      seen->openWhenOkClicked = IsWindow(dialog) && IsWindowVisible(dialog);
      if (seen->openWhenOkClicked) ClickControl(dialog, kInfoOkButton);
    });
  });
  InfoFilter(nullptr);
  EXPECT_TRUE(seen->shown);
  EXPECT_STREQ(seen->caption, info.caption);
  EXPECT_TRUE(seen->openWhenOkClicked) << "the dialog ended before OK was clicked";
  if (seen->shown && !seen->checked) {
    // Let the pending callback run now rather than inside the next test's dialog.
    testsupport::PumpUntil([seen] { return seen->checked; });
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, InfoDialog,
                         ::testing::Values(Info{"meraimp.so", "MERAIMP.DLL"},
                                           Info{"discimp.so", "DISCIMP.DLL"},
                                           Info{"halvimp.so", "HALVIMP.DLL"},
                                           Info{"bbsimp.so", "BBSIMP.DLL"},
                                           Info{"imgimp.so", "IMGIMP.DLL"}));

}  // namespace
