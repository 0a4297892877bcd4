// Program-wide start-up state: the INI path, the filter and report key lists read at start, and
// the current catalog path. Set by start-up (or by the batch program) and read by the import and
// report code; the main window changes the current catalog path.
#pragma once

#include "platform/paths.h"
#include "platform/types.h"

constexpr int kMaxKeys = 10;
constexpr int kKeyBufferSize = 1600;

extern HINSTANCE g_hInstance;
extern char g_iniPath[kPathSize];
extern char g_currentCatalog[kPathSize];

struct KeyList {
  char buffer[kKeyBufferSize];  // key-list form: names ended by NUL, one more NUL at the end
  const char* keys[kMaxKeys];   // references into buffer, in file order
  int count;
};
extern KeyList g_filterKeys;
extern KeyList g_reportKeys;

// Reads the key names of an INI section into a key list (at most 10, further keys ignored).
void ReadKeyList(const char* section, KeyList* list);

// Tells the platform where an installed copy keeps its plug-ins and data (help file, samples,
// default INI): folders relative to the program's own, set when the build is configured. Both
// programs call it at start-up, before anything loads a filter or opens the help.
void AddInstalledFolders();

// Picks the INI file both programs use and copies its path to path (kPathSize bytes):
//  - named, when not null or empty (--ini PATH), as it is;
//  - vantro.ini beside the program, when it exists and can be written there (the build folder, a
//    portable copy);
//  - otherwise the user's own $XDG_CONFIG_HOME/vantro/vantro.ini (~/.config when unset), made
//    on the first run from the installed default INI (or a read-only one beside the program).
// When no user file can be had (no home folder, a folder that cannot be made), it says so in one
// line on standard error and falls back to the INI beside the program, whose settings may then
// not be saved.
void ChooseIniPath(const char* named, char* path);

// Picks the INI file (see ChooseIniPath) and reads both key lists from it as it is on disk.
void LoadProgramSettings(const char* namedIni = nullptr);
