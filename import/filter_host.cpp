// The filter host: loads one filter library by its file name, resolves its six entry points and
// passes calls through to them unchanged. It owns the loaded filter (one at a time, program-wide);
// choosing a filter (the filter-choice dialog) and running an import are elsewhere.
#include "import/filter_host.h"

#include "platform/library.h"

#include <string>
#include <utility>

namespace {

struct LoadedFilter {
  HINSTANCE library;
  OpenIndexFileProc openIndexFile;
  CloseIndexFileProc closeIndexFile;
  ReadNextRecordProc readNextRecord;
  GetImportStatusProc getImportStatus;
  GetFilterInfoProc getFilterInfo;
  InfoFilterProc infoFilter;
};

LoadedFilter filter = {};
std::string loadFault;

template <typename Proc>
Proc Lookup(HINSTANCE library, const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(library, name));
}

}  // namespace

int LoadFilter(const char* libraryName) {
  // At most one filter is loaded: a load while one is still in place replaces it rather than
  // leaving the first library loaded with nobody holding its handle.
  if (filter.library != nullptr) FreeFilter();
  loadFault.clear();
  HINSTANCE library = LoadLibrary(libraryName);
  if (library == nullptr) {
    loadFault = LibraryLoadError();
    return 0;
  }
  LoadedFilter loaded = {library,
                         Lookup<OpenIndexFileProc>(library, "OpenIndexFile"),
                         Lookup<CloseIndexFileProc>(library, "CloseIndexFile"),
                         Lookup<ReadNextRecordProc>(library, "ReadNextRecord"),
                         Lookup<GetImportStatusProc>(library, "GetImportStatus"),
                         Lookup<GetFilterInfoProc>(library, "GetFilterInfo"),
                         Lookup<InfoFilterProc>(library, "InfoFilter")};
  if (loaded.openIndexFile == nullptr || loaded.closeIndexFile == nullptr ||
      loaded.readNextRecord == nullptr || loaded.getImportStatus == nullptr ||
      loaded.getFilterInfo == nullptr || loaded.infoFilter == nullptr) {
    const std::pair<const void*, const char*> entries[] = {
        {reinterpret_cast<const void*>(loaded.openIndexFile), "OPENINDEXFILE"},
        {reinterpret_cast<const void*>(loaded.closeIndexFile), "CLOSEINDEXFILE"},
        {reinterpret_cast<const void*>(loaded.readNextRecord), "READNEXTRECORD"},
        {reinterpret_cast<const void*>(loaded.getImportStatus), "GETIMPORTSTATUS"},
        {reinterpret_cast<const void*>(loaded.getFilterInfo), "GETFILTERINFO"},
        {reinterpret_cast<const void*>(loaded.infoFilter), "INFOFILTER"}};
    std::string missing;
    int count = 0;
    for (const auto& [address, name] : entries) {
      if (address != nullptr) continue;
      missing += (count++ == 0 ? "" : ", ");
      missing += name;
    }
    loadFault = (count == 1 ? "no entry point " : "no entry points ") + missing;
    FreeLibrary(library);
    return 0;
  }
  filter = loaded;
  return 1;
}

const char* FilterLoadFault() {
  return loadFault.c_str();
}

void FreeFilter() {
  if (filter.library != nullptr) FreeLibrary(filter.library);
  filter = {};
}

#ifdef VANTRO_TEST_SEAM
BOOL FilterLoaded() {
  return filter.library != nullptr ? TRUE : FALSE;
}
#endif

// With no filter loaded the calls answer "nothing" instead of jumping through a null address.

FilterResult GetFilterInfo(char* name, int32_t* version, char* pattern) {
  return filter.getFilterInfo != nullptr ? filter.getFilterInfo(name, version, pattern) : 0;
}

FilterResult OpenIndexFile(const char* path, int32_t* size) {
  return filter.openIndexFile != nullptr ? filter.openIndexFile(path, size) : 0;
}

FilterResult ReadNextRecord(HWND owner, char* record) {
  return filter.readNextRecord != nullptr ? filter.readNextRecord(owner, record) : 0;
}

int32_t GetImportStatus() {
  return filter.getImportStatus != nullptr ? filter.getImportStatus() : 0;
}

FilterResult CloseIndexFile() {
  return filter.closeIndexFile != nullptr ? filter.closeIndexFile() : 0;
}

void InfoFilter(HWND owner) {
  if (filter.infoFilter != nullptr) filter.infoFilter(owner);
}
