// Modules: the running program and the shared libraries it loads at run time. This module owns
// the table of loaded libraries, their LIBMAIN call, the case-blind lookup of exported names, the
// program's own file path and the INI path derived from it, and the further folders where bare
// library and data file names are looked for. It does not interpret a module's
// resources; it only keeps the table each module hands over.
#include "platform/library.h"
#include "platform/paths.h"

#include "platform/resources.h"

#include <dlfcn.h>
#include <errno.h>
#include <elf.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

struct PlatformModule {
  void* dl = nullptr;  // null for the program itself
  std::string path;
  const ModuleResources* resources = nullptr;
  int loads = 0;  // LoadLibrary calls not yet matched by FreeLibrary
};

namespace {

using LibMainProc = int (*)(HINSTANCE, std::uint16_t, std::uint16_t, const char*);
using ResourcesProc = const ModuleResources* (*)();

std::mutex g_lock;
std::set<PlatformModule*> g_libraries;  // live library modules; anything else is not a handle
std::string g_programPathOverride;
bool g_programPathOverridden = false;
std::vector<std::string> g_libraryFolders;  // after the program's own folder, in the order added
std::vector<std::string> g_dataFolders;
std::string g_programName;  // empty: the name the program was started by
thread_local std::string g_loadError;  // why this thread's last LoadLibrary failed

// The loader's text for the dlopen of `file` that just failed, without the file name it starts
// with (the caller names the library itself).
std::string LoaderText(const std::string& file) {
  const char* text = dlerror();
  std::string why = text != nullptr ? text : "the library cannot be loaded";
  if (why.compare(0, file.size() + 2, file + ": ") == 0) why.erase(0, file.size() + 2);
  return why;
}

PlatformModule& ProgramModule() {
  static PlatformModule program;
  return program;
}

bool IsLibrary(HINSTANCE module) {
  return module && g_libraries.count(module) != 0;
}

std::string ProgramPath() {
  if (g_programPathOverridden) return g_programPathOverride;
  char path[kPathSize];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, size_t(length));
}

std::string ProgramFolder() {
  return FolderOfPath(ProgramPath());
}

// Where a bare name is looked for: the program's own folder, then the added ones in their order.
std::vector<std::string> ProgramFolderThen(const std::vector<std::string>& added) {
  std::lock_guard<std::mutex> guard(g_lock);
  std::vector<std::string> folders{ProgramFolder()};
  folders.insert(folders.end(), added.begin(), added.end());
  return folders;
}

// The address of a dynamic-section pointer. glibc relocates these entries in place on most
// machines, but not everywhere; an entry still below the load address is an offset from it.
template <typename T>
const T* DynamicPointer(const link_map* map, ElfW(Addr) value) {
  if (value < map->l_addr) value += map->l_addr;
  return reinterpret_cast<const T*>(value);
}

// The number of entries in the dynamic symbol table, which the dynamic section does not state
// outright: DT_HASH holds it as the chain count; with DT_GNU_HASH it is one past the highest
// symbol reached through the last chain.
size_t SymbolCount(const ElfW(Word) * sysvHash, const std::uint32_t* gnuHash) {
  if (sysvHash) return sysvHash[1];
  if (!gnuHash) return 0;
  std::uint32_t bucketCount = gnuHash[0];
  std::uint32_t symbolOffset = gnuHash[1];
  std::uint32_t bloomWords = gnuHash[2];
  const std::uint32_t* buckets = gnuHash + 4 + bloomWords * (sizeof(ElfW(Addr)) / sizeof(std::uint32_t));
  const std::uint32_t* chains = buckets + bucketCount;
  std::uint32_t last = 0;
  for (std::uint32_t i = 0; i < bucketCount; ++i) {
    if (buckets[i] > last) last = buckets[i];
  }
  if (last < symbolOffset) return symbolOffset;
  while ((chains[last - symbolOffset] & 1u) == 0) ++last;
  return last + 1;
}

// Walks the library's own dynamic symbol table for a defined function or object whose name
// matches without regard to case.
void* FindSymbolIgnoringCase(void* dl, const char* name) {
  link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld) return nullptr;
  const ElfW(Sym)* symbols = nullptr;
  const char* strings = nullptr;
  size_t stringsSize = 0;
  const ElfW(Word)* sysvHash = nullptr;
  const std::uint32_t* gnuHash = nullptr;
  for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
    switch (entry->d_tag) {
      case DT_SYMTAB:
        symbols = DynamicPointer<ElfW(Sym)>(map, entry->d_un.d_ptr);
        break;
      case DT_STRTAB:
        strings = DynamicPointer<char>(map, entry->d_un.d_ptr);
        break;
      case DT_STRSZ:
        stringsSize = entry->d_un.d_val;
        break;
      case DT_HASH:
        sysvHash = DynamicPointer<ElfW(Word)>(map, entry->d_un.d_ptr);
        break;
      case DT_GNU_HASH:
        gnuHash = DynamicPointer<std::uint32_t>(map, entry->d_un.d_ptr);
        break;
      default:
        break;
    }
  }
  if (!symbols || !strings) return nullptr;
  size_t count = SymbolCount(sysvHash, gnuHash);
  for (size_t i = 0; i < count; ++i) {
    const ElfW(Sym)& symbol = symbols[i];
    if (symbol.st_shndx == SHN_UNDEF || symbol.st_name == 0) continue;
    if (stringsSize != 0 && symbol.st_name >= stringsSize) continue;
    // The 32- and 64-bit forms of these fields are the same bits.
    int type = ELF64_ST_TYPE(symbol.st_info);
    int binding = ELF64_ST_BIND(symbol.st_info);
    if (type != STT_FUNC && type != STT_OBJECT) continue;
    if (binding != STB_GLOBAL && binding != STB_WEAK) continue;
    if (ELF64_ST_VISIBILITY(symbol.st_other) == STV_HIDDEN) continue;
    if (strcasecmp(strings + symbol.st_name, name) == 0) {
      return reinterpret_cast<void*>(map->l_addr + symbol.st_value);
    }
  }
  return nullptr;
}

// dlsym on a library handle also searches the libraries it depends on; only a name the library
// itself defines counts as its export.
bool DefinedBy(void* dl, void* address) {
  link_map* own = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &own) != 0) return false;
  Dl_info info;
  link_map* owner = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0) return false;
  return owner == own;
}

void* LookUp(void* dl, const char* name) {
  dlerror();
  void* exact = dlsym(dl, name);
  if (exact && DefinedBy(dl, exact)) return exact;
  return FindSymbolIgnoringCase(dl, name);
}

std::string ResolvedPath(void* dl, const std::string& asLoaded) {
  link_map* map = nullptr;
  std::string path = asLoaded;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0]) {
    path = map->l_name;
  }
  char resolved[kPathSize];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

}  // namespace

HINSTANCE GetProgramInstance() {
  return &ProgramModule();
}

void SetProgramName(const char* name) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_programName = name ? name : "";
}

const char* ProgramName() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_programName.empty() ? program_invocation_short_name : g_programName.c_str();
}

void RegisterModuleResources(HINSTANCE module, const ModuleResources* resources) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (module == &ProgramModule() || IsLibrary(module)) module->resources = resources;
}

const ModuleResources* GetModuleResources(HINSTANCE module) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (module == &ProgramModule() || IsLibrary(module)) return module->resources;
  return nullptr;
}

HINSTANCE LoadLibrary(const char* name) {
  g_loadError.clear();
  if (!name || !name[0]) {
    g_loadError = "no library named";
    return nullptr;
  }
  void* dl = nullptr;
  std::string asLoaded = name;
  if (!std::strchr(name, '/')) {
    for (const std::string& folder : ProgramFolderThen(g_libraryFolders)) {
      std::string candidate = folder + "/" + name;
      // A folder without the library is passed over; one that holds it is the one meant, and
      // the folders after it are not tried even when that copy will not load.
      if (access(candidate.c_str(), F_OK) != 0) continue;
      dl = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (dl) asLoaded = candidate;
      if (!dl) g_loadError = LoaderText(candidate);
      break;
    }
  }
  if (!dl) {
    dl = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    // The copy found in a library folder is the one meant: its fault is the one to tell.
    if (!dl && g_loadError.empty()) g_loadError = LoaderText(name);
  }
  if (!dl) return nullptr;

  {
    // A library loaded again is the same module: one more load to match with FreeLibrary, and its
    // LIBMAIN does not run a second time.
    std::lock_guard<std::mutex> guard(g_lock);
    for (PlatformModule* module : g_libraries) {
      if (module->dl == dl) {
        ++module->loads;
        return module;
      }
    }
  }

  auto* module = new PlatformModule;
  module->dl = dl;
  module->path = ResolvedPath(dl, asLoaded);
  module->loads = 1;
  if (auto table = reinterpret_cast<ResourcesProc>(LookUp(dl, PLATFORM_MODULE_RESOURCES_SYMBOL))) {
    module->resources = table();
  }
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_libraries.insert(module);
  }
  if (auto libMain = reinterpret_cast<LibMainProc>(LookUp(dl, "LIBMAIN"))) {
    if (libMain(module, 0, 0, "") == 0) {
      g_loadError = "its LIBMAIN refused the load";
      {
        std::lock_guard<std::mutex> guard(g_lock);
        g_libraries.erase(module);
      }
      dlclose(dl);
      delete module;
      return nullptr;
    }
  }
  return module;
}

const char* LibraryLoadError() {
  return g_loadError.c_str();
}

void* GetProcAddress(HINSTANCE module, const char* name) {
  if (!name || !name[0]) return nullptr;
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!IsLibrary(module)) {
      if (module != &ProgramModule()) return nullptr;
    } else {
      dl = module->dl;
    }
  }
  if (!dl) {
    // The program's own exports: the main executable's handle.
    static void* self = dlopen(nullptr, RTLD_NOW);
    if (!self) return nullptr;
    return LookUp(self, name);
  }
  return LookUp(dl, name);
}

void FreeLibrary(HINSTANCE module) {
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!IsLibrary(module)) return;
    dl = module->dl;
    if (--module->loads == 0) {
      g_libraries.erase(module);
      delete module;
    }
  }
  dlclose(dl);
}

int GetModuleFileName(HINSTANCE module, char* buffer, int size) {
  std::string path;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (module == nullptr || module == &ProgramModule()) {
      path = ProgramPath();
    } else if (IsLibrary(module)) {
      path = module->path;
    } else {
      return CopyCut(std::string(), buffer, size);
    }
  }
  return CopyCut(path, buffer, size);
}

int GetProgramIniPath(char* buffer, int size) {
  std::string path;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    path = ProgramPath();
  }
  // The extension is what follows the last dot of the file name itself; a dot in a folder name
  // or one that opens the name (a hidden file) is no extension, and the name gets ".ini" added.
  size_t nameStart = path.rfind('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot > nameStart) {
    path.resize(dot + 1);
    path += "ini";
  } else {
    path += ".ini";
  }
  return CopyCut(path, buffer, size);
}

void AddLibraryFolder(const char* folder) {
  if (!folder || !folder[0]) return;
  std::lock_guard<std::mutex> guard(g_lock);
  g_libraryFolders.emplace_back(folder);
}

void AddDataFolder(const char* folder) {
  if (!folder || !folder[0]) return;
  std::lock_guard<std::mutex> guard(g_lock);
  g_dataFolders.emplace_back(folder);
}

int FindDataFile(const char* name, char* buffer, int size) {
  if (!name) name = "";
  if (name[0] == '/') return CopyCut(name, buffer, size);
  const std::vector<std::string> folders = ProgramFolderThen(g_dataFolders);
  for (const std::string& folder : folders) {
    std::string candidate = folder + "/" + name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return CopyCut(candidate, buffer, size);
  }
  return CopyCut(folders.front() + "/" + name, buffer, size);
}

void SetProgramPathForTesting(const char* path) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_programPathOverridden = path != nullptr;
  g_programPathOverride = path ? path : "";
}
