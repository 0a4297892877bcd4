// `filters`: the Filters section of the INI file, key and description, in file order.
#include "cli/command.h"
#include "cli/console.h"
#include "cli/settings.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "program/program_state.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

namespace {

// Prints the key and description of each entry of g_filterKeys on standard output, one per line,
// once LoadIniSettings has succeeded. It goes over the keys twice: the first pass finds the
// longest key, the second reads each description from the INI file and pads the keys to that
// width. With no filters it reports so on standard error and still succeeds.
class FiltersCommand : public Command {
 public:
  const char* Name() const override { return "filters"; }
  const char* Description() const override {
    return "List the import filters of the INI file (key and description)";
  }
  void Define(CLI::App& app) override { app.footer(kIniHelpFooter); }
  int Execute() override {
    if (!LoadIniSettings()) return kExitFailed;
    if (g_filterKeys.count == 0) {
      ReportProgramText("No filters are installed\nSee the vantro.ini file.");
      return kExitSuccess;
    }
    // Counted in UTF-8 bytes, not characters, because printf measures the width given to %-*s in
    // bytes.
    size_t width = 0;
    for (int i = 0; i < g_filterKeys.count; ++i) {
      const size_t n = Cp437ToUtf8(g_filterKeys.keys[i]).size();
      if (n > width) width = n;
    }
    for (int i = 0; i < g_filterKeys.count; ++i) {
      // The filter-choice dialog reads each description into 80 bytes, "??" when the key is gone.
      char description[80];
      GetPrivateProfileString("Filters", g_filterKeys.keys[i], "??", description, sizeof description,
                              g_iniPath);
      const std::string key = Cp437ToUtf8(g_filterKeys.keys[i]);
      std::printf("%-*s  %s\n", int(width), key.c_str(), Cp437ToUtf8(description).c_str());
    }
    return kExitSuccess;
  }
};

}  // namespace

std::unique_ptr<Command> MakeFiltersCommand() {
  return std::make_unique<FiltersCommand>();
}
