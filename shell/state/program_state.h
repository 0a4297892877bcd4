// Program-wide start-up state: the INI path, the filter and report key lists read at start, and
// the current catalog path. Set by start-up (or by the batch program) and read by the import and
// report code; the main window changes the current catalog path.
#pragma once

#include "platform/types.h"

constexpr int kMaxKeys = 10;
constexpr int kKeyBufferSize = 1600;
constexpr int kPathSize = 4096;  // holds any path this platform allows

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
// Derives the INI path from the program file, flushes the cached INI and reads both key lists.
void LoadProgramSettings();
