// The batch program's subcommands: each is one small class behind this interface, declared to the
// argument parser by Define and run by Execute once the command line has been parsed. The
// subcommands share the global options and the exit statuses below; nothing here knows a window.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// Exit statuses of every subcommand.
constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;  // the work failed or stopped early
constexpr int kExitUsage = 2;   // the command line is wrong

struct GlobalOptions {
  std::string iniPath;  // --ini; empty: vantro.ini beside the program
  bool quiet = false;   // --quiet: no success lines on standard error
};
extern GlobalOptions g_globalOptions;

class Command {
 public:
  virtual ~Command() = default;
  virtual const char* Name() const = 0;
  virtual const char* Description() const = 0;
  // Declares the subcommand's options and operands.
  virtual void Define(CLI::App& app) = 0;
  // Runs the subcommand after a successful parse and returns its exit status.
  virtual int Execute() = 0;
};

std::unique_ptr<Command> MakeFiltersCommand();
std::unique_ptr<Command> MakeImportCommand();
std::unique_ptr<Command> MakeSearchCommand();
std::unique_ptr<Command> MakeReportCommand();
std::unique_ptr<Command> MakeInfoCommand();
std::unique_ptr<Command> MakeExportCommand();
std::unique_ptr<Command> MakeIndexCommand();
