// vantro-cli: the desktop program's work (import, search, reports, catalog information) from a
// terminal, through the same filters, import loop, search engine, report interpreter and catalog
// code, with no window. This file hands the parsed command line over to one subcommand.
#include "catalog/catalog.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "platform/library.h"
#include "program/program_state.h"
#include "resources/resources.h"

int main(int argc, char** argv) {
  CommandLine commandLine;
  int status = kExitUsage;
  Command* command = commandLine.Parse(argc, argv, &status);
  if (command == nullptr) return status;

  // The report interpreter runs its script inside the program's SCRIPT dialog, whose Cancel
  // button is what Ctrl-C presses; the dialog exists only as a window of the model, never shown.
  g_hInstance = GetProgramInstance();
  RegisterModuleResources(g_hInstance, &kProgramResources);
  AddInstalledFolders();
  StartConsole();
  AllocateWorkBlocks();
  status = command->Execute();
  FreeWorkBlocks();
  // Output that did not reach standard output is a failure, whatever the work itself gave.
  if (ReportStandardOutputError() && status == kExitSuccess) status = kExitFailed;
  return status;
}
