// The program's side of the filter plug-in contract: loads one filter library by its file name,
// resolves the six entry points (names matched without regard to case) and calls them for the
// import loop and the Info button. At most one filter is loaded at a time.
#pragma once

#include "filters/common/filter_contract.h"
#include "platform/types.h"

// 1 when the filter is ready; 0 when the library cannot be loaded or lacks an entry point
// (nothing stays loaded then).
int LoadFilter(const char* libraryName);
// Why the last LoadFilter returned 0: the loader's own text ("undefined symbol: Foo", "its LIBMAIN
// refused the load"), or the entry points the library lacks, by the names a filter exports them
// under ("no entry point INFOFILTER"). Empty after a load that succeeded.
const char* FilterLoadFault();
// What the program says when LoadFilter fails (the batch program adds FilterLoadFault's why).
constexpr const char* kFilterNotLoaded = "Cannot Load Filter DLL";
void FreeFilter();
#ifdef VANTRO_TEST_SEAM
BOOL FilterLoaded();  // for the tests: whether a library is loaded
#endif

// Each passes its arguments to the loaded filter unchanged and returns its result unchanged.
FilterResult GetFilterInfo(char* name, int32_t* version, char* pattern);
FilterResult OpenIndexFile(const char* path, int32_t* size);
FilterResult ReadNextRecord(HWND owner, char* record);
int32_t GetImportStatus();
FilterResult CloseIndexFile();
void InfoFilter(HWND owner);
