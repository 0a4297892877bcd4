// The INI file of the batch program is the desktop program's own, picked by the same rules (see
// ChooseIniPath), unless --ini names another.
#include "cli/settings.h"

#include "cli/command.h"
#include "cli/console.h"
#include "program/program_state.h"

#include <cerrno>
#include <string>
#include <unistd.h>

GlobalOptions g_globalOptions;

bool LoadIniSettings() {
  const std::string& named = g_globalOptions.iniPath;
  if (!named.empty()) {
    if (access(named.c_str(), R_OK) != 0) {
      // A file the user names and we cannot read would otherwise look like an INI without filters.
      ReportLine("cannot read the INI file" + FileCause(named, errno));
      return false;
    }
    if (named.size() >= sizeof g_iniPath) {
      ReportLine("cannot read the INI file" + FileCause(named, ENAMETOOLONG));
      return false;
    }
  }
  ChooseIniPath(named.c_str(), g_iniPath);
  ReadKeyList("Filters", &g_filterKeys);
  ReadKeyList("Reports", &g_reportKeys);
  return true;
}
