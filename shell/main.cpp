// Start-up: registers the program's resources and the progress bar class, takes the catalog
// named on the command line, reads the key lists of the INI file and runs the main window as a
// modal dialog. The program has no message loop of its own; when the main window ends, it ends.
#include "platform/library.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "shell/state/program_state.h"

#include <cstdio>

int main(int argc, char** argv) {
  InitializeWindowSystem(argc, argv);
  g_hInstance = GetProgramInstance();
  RegisterModuleResources(g_hInstance, &kProgramResources);
  if (!RegisterBarClass(g_hInstance)) return 0;

  // The shell has already split the command line and removed the quotes; exactly one argument
  // names the catalog, taken as it is. None or several mean no catalog.
  g_currentCatalog[0] = '\0';
  if (argc == 2) std::snprintf(g_currentCatalog, sizeof g_currentCatalog, "%s", argv[1]);

  LoadProgramSettings();
  // A desktop start hands no show state to the program here; the window opens in its normal state.
  DialogBoxParam(g_hInstance, "dbase", nullptr, MAINPROC, SW_SHOWNORMAL);
  return 0;
}
