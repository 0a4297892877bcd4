// Fuzz target: the batch program's command line. The input is split at each NUL into arguments
// (at most 64, after the program's name) and parsed by the parser vantro-cli runs, with every
// subcommand's options; nothing is run. Checked besides the sanitizers: the parser never throws
// past its own handling, and a parse either picks a subcommand or ends the run with one of the
// statuses the program exits with.
#include "cli/command.h"
#include "cli/command_line.h"
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kMostArguments = 64;

// Help, the version and usage errors are written on every other input: they go to /dev/null
// while the parser runs, and standard error comes back for the fuzzer's own report.
class Quiet {
 public:
  Quiet() {
    std::fflush(stdout);
    std::fflush(stderr);
    savedError_ = dup(2);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
      close(null);
    }
  }
  ~Quiet() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (savedError_ >= 0) {
      dup2(savedError_, 2);
      close(savedError_);
    }
  }

 private:
  int savedError_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments{"vantro-cli"};
  std::string current;
  for (size_t i = 0; i < size && arguments.size() <= kMostArguments; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current.push_back(char(data[i]));
    }
  }
  if (!current.empty() && arguments.size() <= kMostArguments) arguments.push_back(current);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  g_globalOptions = GlobalOptions{};
  bool threw = false;
  int status = -1;
  Command* command = nullptr;
  {
    Quiet quiet;
    try {
      CommandLine commandLine;
      command = commandLine.Parse(int(argv.size() - 1), argv.data(), &status);
      FUZZ_CHECK(command != nullptr || status == kExitSuccess || status == kExitFailed || status == kExitUsage);
    } catch (...) {
      threw = true;
    }
  }
  FUZZ_CHECK(!threw);
  (void)command;
  return 0;
}
