// vantro-cli: the desktop program's work (import, search, reports, catalog information) from a
// terminal, through the same filters, import loop, search engine, report interpreter and catalog
// code, with no window. This file parses the command line and hands over to one subcommand.
#include "catalog/catalog.h"
#include "cli/command.h"
#include "cli/console.h"
#include "platform/library.h"
#include "program/program_state.h"
#include "resources/resources.h"
#include "resources/version.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The first operand before any subcommand, when it names none: the parser would only say that a
// subcommand is required. --ini's value is no operand.
const char* UnknownSubcommand(int argc, char** argv, const CLI::App& app) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--ini") == 0) {
      ++i;
      continue;
    }
    if (std::strcmp(arg, "--") == 0) return i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg[0] == '-') continue;
    for (const CLI::App* sub : app.get_subcommands({})) {
      if (sub->get_name() == arg) return nullptr;
    }
    return arg;
  }
  return nullptr;
}

// The first option before the subcommand that the program does not know, or null: the parser
// would only say that a subcommand is required.
const char* UnknownLeadingOption(int argc, char** argv, const CLI::App& app) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ini") {
      ++i;
      continue;
    }
    if (arg == "--") return nullptr;
    if (arg.empty() || arg[0] != '-' || arg == "-") return nullptr;  // the subcommand, or an operand
    if (arg.rfind("--ini=", 0) == 0) continue;
    bool known = false;
    for (const CLI::Option* option : app.get_options()) known = known || option->check_name(arg);
    if (!known) return argv[i];
  }
  return nullptr;
}

// What a usage error says: the parser's text, or for arguments it did not expect the first of
// them by name, as an unknown option or an operand too many.
std::string UsageText(const CLI::ParseError& e, const CLI::App& app) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    const std::vector<std::string> extras = app.remaining(true);
    if (!extras.empty()) {
      const std::string& first = extras.front();
      if (first.size() > 1 && first[0] == '-') return "Unknown option: " + first;
      return "Unexpected argument: " + first;
    }
  }
  return e.what();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Import, search and report on Vantro catalogs from the command line."};
  app.name("vantro-cli");
  app.require_subcommand(1, 1);
  app.fallthrough();  // --ini may follow the subcommand
  app.set_version_flag("-V,--version", "vantro-cli " VANTRO_VERSION);
  app.add_option("--ini", g_globalOptions.iniPath,
                 "The INI file to read (default: as the desktop program picks it)");
  app.add_flag("-q,--quiet", g_globalOptions.quiet, "Leave out the lines on standard error that report success");

  std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands;
  for (auto make :
       {MakeFiltersCommand, MakeImportCommand, MakeSearchCommand, MakeExportCommand, MakeReportCommand,
        MakeInfoCommand, MakeIndexCommand}) {
    std::unique_ptr<Command> command = make();
    CLI::App* sub = app.add_subcommand(command->Name(), command->Description());
    command->Define(*sub);
    commands.emplace_back(sub, std::move(command));
  }

  if (const char* unknown = UnknownSubcommand(argc, argv, app)) {
    std::fprintf(stderr, "vantro-cli: Unknown subcommand: %s\nRun with --help for more information.\n",
                 unknown);
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version go to standard output with status 0; every other parse error is a usage
    // error, status 2, named on standard error as the other messages are.
    if (e.get_exit_code() == 0) {
      app.exit(e);
      // Help that did not reach its reader (a full disk, /dev/full) is no success either.
      if (!CheckStandardOutput()) {
        ReportStandardOutputError();
        return kExitFailed;
      }
      return kExitSuccess;
    }
    const char* unknown = UnknownLeadingOption(argc, argv, app);
    const std::string text = unknown != nullptr ? std::string("Unknown option: ") + unknown : UsageText(e, app);
    std::fprintf(stderr, "vantro-cli: %s\nRun with --help for more information.\n", text.c_str());
    return kExitUsage;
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
