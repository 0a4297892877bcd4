// The INI file of the batch program is the desktop program's own: vantro.ini in the folder the
// programs share, unless --ini names another.
#include "cli/settings.h"

#include "cli/command.h"
#include "cli/console.h"
#include "platform/library.h"
#include "platform/profile.h"
#include "shell/state/program_state.h"

#include <cstring>
#include <string>
#include <unistd.h>

bool LoadIniSettings() {
  std::string path = g_globalOptions.iniPath;
  if (path.empty()) {
    char program[kPathSize];
    GetModuleFileName(GetProgramInstance(), program, kPathSize);
    path = program;
    const size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "vantro.ini";
  } else if (access(path.c_str(), R_OK) != 0) {
    // A file the user names and we cannot read would otherwise look like an INI without filters.
    ReportLine("the INI file " + path + " cannot be read");
    return false;
  }
  if (path.size() >= sizeof g_iniPath) {
    ReportLine("the INI path is too long");
    return false;
  }
  std::strcpy(g_iniPath, path.c_str());
  // Another program may have written the file since the platform last cached it.
  WritePrivateProfileString(nullptr, nullptr, nullptr, g_iniPath);
  ReadKeyList("Filters", &g_filterKeys);
  ReadKeyList("Reports", &g_reportKeys);
  return true;
}
