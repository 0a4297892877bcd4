// bench_desktop CATALOG WORD FROM TO: runs the desktop program's main window on the catalog (Qt's
// offscreen platform or a display, the scripted mode answering message boxes), types WORD into
// the Descript box and the dates into From and To, presses Go... and waits until the search
// dialog has closed. Prints the seconds from the press to the end of the search and the peak
// memory of the process in KiB.
#include "platform/library.h"
#include "platform/scripted.h"
#include "platform/window.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "program/program_state.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

using namespace MainIds;

HWND g_search = nullptr;
bool g_shown = false;

}  // namespace

int main(int argc, char** argv) {
  InitializeWindowSystem(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_desktop CATALOG WORD FROM TO\n");
    return 2;
  }
  g_hInstance = GetProgramInstance();
  RegisterModuleResources(g_hInstance, &kProgramResources);
  RegisterBarClass(g_hInstance);
  EnableScriptedMode(TRUE);
  std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", argv[1]);
  LoadProgramSettings(VANTRO_BUILD_INI);

  double seconds = -1;
  long hits = -1;
  RunWhenDialogShows("About", [](HWND splash) { SendMessage(splash, WM_LBUTTONDOWN, 0, 0); });
  RunWhenDialogShows("dbase", [&](HWND main) {
    RunWhenDialogShows("search", [](HWND dialog) {
      g_search = dialog;
      g_shown = true;
    });
    SetDlgItemText(main, kDescriptionBox, argv[2]);
    SetDlgItemText(main, kFromBox, argv[3]);
    SetDlgItemText(main, kToBox, argv[4]);
    const auto start = Clock::now();
    ClickControl(main, kCmdGo);
    // The search runs inside the pump call that delivers the click, in the dialog's own loop.
    const auto deadline = start + std::chrono::minutes(10);
    while (!(g_shown && !IsWindow(g_search)) && Clock::now() < deadline) {
      PumpWaitingMessages();
      if (!(g_shown && !IsWindow(g_search))) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    hits = long(SendDlgItemMessage(main, kResultsList, LB_GETCOUNT, 0, 0));
    SendMessage(main, WM_COMMAND, kCmdQuit, 0);
  });
  DialogBoxParam(g_hInstance, "dbase", nullptr, MAINPROC, SW_SHOWNORMAL);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.4f %ld %ld\n", seconds, usage.ru_maxrss, hits);
  return seconds < 0 ? 1 : 0;
}
