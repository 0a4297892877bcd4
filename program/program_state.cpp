// Start-up state: where the INI file lies (and making a user's own from the installed default on
// the first run), the installed folders, the key lists of its Filters and Reports sections, and
// the current catalog path.
#include "program/program_state.h"

#include "platform/files.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Set by the build: where an installed copy's plug-ins and data lie, seen from its bin folder.
#ifndef VANTRO_PLUGIN_FOLDER_FROM_PROGRAM
#define VANTRO_PLUGIN_FOLDER_FROM_PROGRAM "../lib/vantro"
#endif
#ifndef VANTRO_DATA_FOLDER_FROM_PROGRAM
#define VANTRO_DATA_FOLDER_FROM_PROGRAM "../share/vantro"
#endif

HINSTANCE g_hInstance = nullptr;
char g_iniPath[kPathSize];
char g_currentCatalog[kPathSize];
KeyList g_filterKeys;
KeyList g_reportKeys;

void ReadKeyList(const char* section, KeyList* list) {
  std::memset(list->buffer, 0, sizeof list->buffer);
  list->count = 0;
  GetPrivateProfileString(section, nullptr, "", list->buffer, kKeyBufferSize, g_iniPath);
  const char* name = list->buffer;
  // The key-list read ends the list with an empty name; further keys beyond the tenth are ignored.
  while (*name != '\0' && list->count < kMaxKeys) {
    list->keys[list->count++] = name;
    name += std::strlen(name) + 1;
    if (name >= list->buffer + kKeyBufferSize) break;
  }
}

namespace {

constexpr const char* kIniName = "vantro.ini";

std::string ProgramFolder() {
  char program[kPathSize];
  GetModuleFileName(GetProgramInstance(), program, kPathSize);
  return FolderOfPath(program);
}

std::string DataFolder() {
  return ProgramFolder() + "/" + VANTRO_DATA_FOLDER_FROM_PROGRAM;
}

bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Writable in place: the file itself, and its folder, where the INI writer puts the new copy
// before it takes the old one's place.
bool CanWriteInPlace(const std::string& path, const std::string& folder) {
  return IsFile(path) && access(path.c_str(), W_OK) == 0 && access(folder.c_str(), W_OK | X_OK) == 0;
}

// Makes the folder and its missing parents (mode 0700 for the ones we make: a user's settings).
bool MakeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The user's INI, or empty with the reason when there is no place for it.
std::string UserIniPath(std::string* problem) {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative value is to be ignored, as the base directory rules say.
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      *problem = "HOME is not set";
      return {};
    }
    base = std::string(home) + "/.config";
  }
  return base + "/vantro/" + kIniName;
}

// Copies source to target unless target exists by then: the copy is made beside it and linked
// into place (platform/files.h), so that two programs starting at once never see half a file and
// the first one's copy stays.
bool CopyFresh(const std::string& source, const std::string& target, std::string* problem) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *problem = "cannot read " + source + ": " + std::strerror(errno);
    return false;
  }
  FileReplacement copy;
  const HFILE out = CreateReplacementFile(target.c_str(), &copy);
  if (out == HFILE_ERROR) {
    *problem = "cannot write in the folder of " + target + ": " + std::strerror(errno);
    close(in);
    return false;
  }
  bool written = true;
  int writeError = 0;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      writeError = errno;
      written = false;
      break;
    }
    if (WriteFile(out, buffer, long(got)) != long(got)) {
      writeError = errno != 0 ? errno : EIO;
      written = false;
      break;
    }
  }
  close(in);
  if (CloseFile(out) != 0 && written) {
    writeError = errno != 0 ? errno : EIO;
    written = false;
  }
  if (!written) {
    DiscardReplacement(&copy);
    *problem = "cannot write " + target + ": " + std::strerror(writeError);
    return false;
  }
  // EEXIST: another program made it first; that copy is as good as ours.
  const int error = CommitNewFile(&copy);
  if (error != 0 && error != EEXIST) {
    *problem = "cannot write " + target + ": " + std::strerror(error);
    return false;
  }
  return true;
}

void CopyPath(const std::string& from, char* path) {
  CopyCut(from, path, kPathSize);
}

}  // namespace

void AddInstalledFolders() {
  // Written out without the "..", as messages and the help window show them.
  const std::filesystem::path folder = ProgramFolder();
  AddLibraryFolder((folder / VANTRO_PLUGIN_FOLDER_FROM_PROGRAM).lexically_normal().c_str());
  AddDataFolder(std::filesystem::path(DataFolder()).lexically_normal().c_str());
}

void ChooseIniPath(const char* named, char* path) {
  if (named && named[0]) {
    CopyPath(named, path);
    return;
  }
  const std::string folder = ProgramFolder();
  const std::string beside = folder + "/" + kIniName;
  if (CanWriteInPlace(beside, folder)) {
    CopyPath(beside, path);
    return;
  }

  std::string problem;
  const std::string user = UserIniPath(&problem);
  if (!user.empty()) {
    if (IsFile(user)) {
      CopyPath(user, path);
      return;
    }
    const std::string userFolder = FolderOfPath(user);
    if (!MakeFolders(userFolder)) {
      problem = "cannot make the folder " + userFolder + ": " + std::strerror(errno);
    } else {
      // The first run: the installed default, else the read-only INI beside the program (a copy
      // on a read-only medium), else none: the settings start empty and the first one saved
      // makes the file.
      const std::string installed = DataFolder() + "/" + kIniName;
      const std::string& source = IsFile(installed) ? installed : beside;
      if (!IsFile(source) || CopyFresh(source, user, &problem)) {
        CopyPath(user, path);
        return;
      }
    }
  }
  // No usable home folder (cron, a service, a container): the installed default is read as it
  // is, so that the installed filters and scripts work; else the INI beside the program.
  const std::string installed = (std::filesystem::path(DataFolder()) / kIniName).lexically_normal().string();
  const std::string& fallback = IsFile(installed) ? installed : beside;
  std::fprintf(stderr, "%s: settings will not be kept (%s); reading %s\n", program_invocation_short_name,
               problem.c_str(), fallback.c_str());
  CopyPath(fallback, path);
}

void LoadProgramSettings(const char* namedIni) {
  ChooseIniPath(namedIni, g_iniPath);
  ReadKeyList("Filters", &g_filterKeys);
  ReadKeyList("Reports", &g_reportKeys);
}
