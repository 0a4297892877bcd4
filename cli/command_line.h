// The batch program's command line: the parser with the global options and every subcommand, and
// what a usage error says. Parsing runs nothing: it picks the subcommand that main() then runs.
#pragma once

#include "cli/command.h"

#include <memory>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

class CommandLine {
 public:
  CommandLine();
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Parses argv (argv[0] the program). Returns the subcommand to run, or null when the run ends
  // here with *status: kExitSuccess once help or the version was printed (kExitFailed when
  // standard output could not take it), kExitUsage once a usage error was said on standard error.
  Command* Parse(int argc, char** argv, int* status);

 private:
  std::unique_ptr<CLI::App> app_;
  std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands_;
};
