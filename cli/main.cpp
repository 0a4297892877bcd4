// vantro-cli: the desktop program's work (import, search, reports, catalog information) from a
// terminal, through the same filters, import loop, search engine, report interpreter and catalog
// code, with no window. This file parses the command line and hands over to one subcommand.
#include "catalog/catalog.h"
#include "cli/command.h"
#include "cli/console.h"
#include "platform/library.h"
#include "resources/resources.h"
#include "shell/state/program_state.h"

#include <CLI/CLI.hpp>
#include <utility>
#include <vector>

GlobalOptions g_globalOptions;

int main(int argc, char** argv) {
  CLI::App app{"Import, search and report on Vantro catalogs from the command line."};
  app.name("vantro-cli");
  app.require_subcommand(1, 1);
  app.fallthrough();  // --ini may follow the subcommand
  app.set_version_flag("--version", "vantro-cli 2.1");
  app.add_option("--ini", g_globalOptions.iniPath,
                 "The INI file to read (default: as the desktop program picks it)");

  std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands;
  for (auto make :
       {MakeFiltersCommand, MakeImportCommand, MakeSearchCommand, MakeReportCommand, MakeInfoCommand}) {
    std::unique_ptr<Command> command = make();
    CLI::App* sub = app.add_subcommand(command->Name(), command->Description());
    command->Define(*sub);
    commands.emplace_back(sub, std::move(command));
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version go to standard output with status 0; every other parse error is a usage
    // error, status 2.
    const int code = app.exit(e);
    return code == 0 ? kExitSuccess : kExitUsage;
  }

  // The report interpreter runs its script inside the program's SCRIPT dialog, whose Cancel
  // button is what Ctrl-C presses; the dialog exists only as a window of the model, never shown.
  g_hInstance = GetProgramInstance();
  RegisterModuleResources(g_hInstance, &kProgramResources);
  AddInstalledFolders();
  StartConsole();
  AllocateWorkBlocks();
  int status = kExitUsage;
  for (auto& [sub, command] : commands) {
    if (sub->parsed()) {
      status = command->Execute();
      break;
    }
  }
  FreeWorkBlocks();
  // Output that did not reach standard output is a failure, whatever the work itself gave.
  if (ReportStandardOutputError() && status == kExitSuccess) status = kExitFailed;
  return status;
}
