// Not a test: takes pictures of the desktop windows on a real X display (Xvfb), for looking at
// the layout by eye. Usage: shell_screenshots CATALOG OUTPUT_FOLDER (with DISPLAY set; the
// settings are those of the build's programs). Message boxes are answered by the scripted mode,
// so nothing waits.
#include "platform/library.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "program/program_state.h"
#include "tests/support/settle.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace MainIds;

std::string g_folder;

// Lets the windows act on what was given them (or a generous deadline pass).
void Settle() {
  (void)testsupport::SettleWindows();
}

// The X server draws on its own time, with nothing to wait on from here: the picture is taken
// half a second after the windows have settled.
void Shoot(const char* name) {
  Settle();
  std::string command = "sleep 0.5; import -window root '" + g_folder + "/" + name + ".png'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "screenshot %s failed\n", name);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeWindowSystem(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: shell_screenshots CATALOG OUTPUT_FOLDER\n");
    return 2;
  }
  g_folder = argv[2];
  g_hInstance = GetProgramInstance();
  RegisterModuleResources(g_hInstance, &kProgramResources);
  RegisterBarClass(g_hInstance);
  EnableScriptedMode(TRUE);
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", argv[1]);
  LoadProgramSettings(VANTRO_BUILD_INI);

  RunWhenDialogShows("About", [](HWND) { Shoot("about"); });
  RunWhenDialogShows("dbase", [](HWND main) {
    RunWhenDialogShows("search", [](HWND) { Shoot("search"); });
    SetDlgItemText(main, kDescriptionBox, "editor");
    ClickControl(main, kCmdGo);
    Settle();
    SelectListItems(main, kResultsList, {1});
    Shoot("main");
    ClickControl(main, kCmdQuit);
  });
  DialogBoxParam(g_hInstance, "dbase", nullptr, MAINPROC, SW_SHOWNORMAL);
  return 0;
}
