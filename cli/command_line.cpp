// The batch program's command line: the global options, the subcommands, the usage errors.
#include "cli/command_line.h"

#include "cli/console.h"
#include "resources/version.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <string>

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

CommandLine::CommandLine()
    : app_(std::make_unique<CLI::App>("Import, search and report on Vantro catalogs from the command line.")) {
  CLI::App& app = *app_;
  app.name("vantro-cli");
  app.require_subcommand(1, 1);
  app.fallthrough();  // --ini may follow the subcommand
  app.set_version_flag("-V,--version", "vantro-cli " VANTRO_VERSION);
  app.add_option("--ini", g_globalOptions.iniPath,
                 "The INI file to read (default: as the desktop program picks it)");
  app.add_flag("-q,--quiet", g_globalOptions.quiet, "Leave out the lines on standard error that report success");
  for (auto make :
       {MakeFiltersCommand, MakeImportCommand, MakeSearchCommand, MakeExportCommand, MakeReportCommand,
        MakeInfoCommand, MakeIndexCommand}) {
    std::unique_ptr<Command> command = make();
    CLI::App* sub = app.add_subcommand(command->Name(), command->Description());
    command->Define(*sub);
    commands_.emplace_back(sub, std::move(command));
  }
}

CommandLine::~CommandLine() = default;

Command* CommandLine::Parse(int argc, char** argv, int* status) {
  CLI::App& app = *app_;
  *status = kExitUsage;
  if (const char* unknown = UnknownSubcommand(argc, argv, app)) {
    std::fprintf(stderr, "vantro-cli: Unknown subcommand: %s\nRun with --help for more information.\n",
                 unknown);
    return nullptr;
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
        *status = kExitFailed;
      } else {
        *status = kExitSuccess;
      }
      return nullptr;
    }
    const char* unknown = UnknownLeadingOption(argc, argv, app);
    const std::string text = unknown != nullptr ? std::string("Unknown option: ") + unknown : UsageText(e, app);
    std::fprintf(stderr, "vantro-cli: %s\nRun with --help for more information.\n", text.c_str());
    return nullptr;
  }
  for (auto& [sub, command] : commands_) {
    if (sub->parsed()) return command.get();
  }
  return nullptr;  // require_subcommand lets no parse end here
}
