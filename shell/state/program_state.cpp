// Start-up state: where the INI file lies, the key lists of its Filters and Reports sections,
// and the current catalog path.
#include "shell/state/program_state.h"

#include "platform/library.h"
#include "platform/profile.h"

#include <cstring>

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

void LoadProgramSettings() {
  GetProgramIniPath(g_iniPath, kPathSize);
  // Flush the platform's cached copy so the reads below see the file as it is on disk.
  WritePrivateProfileString(nullptr, nullptr, nullptr, g_iniPath);
  ReadKeyList("Filters", &g_filterKeys);
  ReadKeyList("Reports", &g_reportKeys);
}
