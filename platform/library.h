// Modules: the running program and the libraries it loads at run time. A module handle identifies
// where named resources (dialog templates, menus, icons) are looked up.
#pragma once

#include "platform/types.h"

struct ModuleResources;

// The running program's own module. Its resources are registered by the program at start.
PLATFORM_API HINSTANCE GetProgramInstance();
PLATFORM_API void RegisterModuleResources(HINSTANCE module, const ModuleResources* resources);
PLATFORM_API const ModuleResources* GetModuleResources(HINSTANCE module);

// Loads a shared library with dlopen. A bare file name is looked for in the program's own folder
// first, then by the system loader's rules. When the library exports LIBMAIN it is called with the
// new instance handle, and a 0 from it refuses the load. A library's resources are found through
// its exported PLATFORM_MODULE_RESOURCES symbol (see resources.h). Returns null on failure.
PLATFORM_API HINSTANCE LoadLibrary(const char* name);
// Exported names match without regard to case (read from the library's dynamic symbol table).
// A missing name gives null.
PLATFORM_API void* GetProcAddress(HINSTANCE module, const char* name);
// dlclose: a later load starts the library's variables afresh.
PLATFORM_API void FreeLibrary(HINSTANCE module);

// The program's own file path (from /proc/self/exe), and its INI path: the extension replaced by
// "ini", or ".ini" appended when it has none. Both return the length copied (cut to fit size).
PLATFORM_API int GetModuleFileName(HINSTANCE module, char* buffer, int size);
PLATFORM_API int GetProgramIniPath(char* buffer, int size);
// For tests and the batch program: pretend the program file is `path` (changes both results above).
PLATFORM_API void SetProgramPathForTesting(const char* path);
