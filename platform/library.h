// Modules: the running program and the libraries it loads at run time. A module handle identifies
// where named resources (dialog templates, menus, icons) are looked up.
#pragma once

#include "platform/types.h"

struct ModuleResources;

// The running program's own module. Its resources are registered by the program at start.
PLATFORM_API HINSTANCE GetProgramInstance();
// The program's name as the user knows it, for the titles of windows the platform makes on its
// own (the help window: "<name> Help"). Set by the program at start; until then, the name it was
// started by.
PLATFORM_API void SetProgramName(const char* name);
PLATFORM_API const char* ProgramName();
PLATFORM_API void RegisterModuleResources(HINSTANCE module, const ModuleResources* resources);
PLATFORM_API const ModuleResources* GetModuleResources(HINSTANCE module);

// Loads a shared library with dlopen. A bare file name is looked for in the program's own folder
// first, then in the library folders added below (in the order added), then by the system
// loader's rules. When the library exports LIBMAIN it is called with the
// new instance handle, and a 0 from it refuses the load. A library's resources are found through
// its exported PLATFORM_MODULE_RESOURCES symbol (see resources.h). Returns null on failure.
PLATFORM_API HINSTANCE LoadLibrary(const char* name);
// Why the calling thread's last LoadLibrary returned null, in the system loader's own words
// ("undefined symbol: Foo", "cannot open shared object file: No such file or directory") without
// the file name, or "its LIBMAIN refused the load"; empty after a load that succeeded.
PLATFORM_API const char* LibraryLoadError();
// Adds a folder where a bare library name is looked for after the program's own folder, such as
// the private plug-in folder of an installed copy. Programs call it at start-up.
PLATFORM_API void AddLibraryFolder(const char* folder);
// Adds a folder where a data file named without a folder (a help file) is looked for after the
// program's own folder.
PLATFORM_API void AddDataFolder(const char* folder);
// The path of a data file named by a relative path (a help file): beside the program when it is
// there, else in the first data folder that holds it, else beside the program all the same (so
// that a message can name where it was expected). An absolute path is returned as it is. Returns
// the length copied (cut to fit size).
PLATFORM_API int FindDataFile(const char* name, char* buffer, int size);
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
