// Movable memory blocks, global and local: allocate, lock (fix at an address for one access),
// unlock, free. A failed allocation gives the null handle 0.
#pragma once

#include "platform/types.h"

constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;

PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
PLATFORM_API void* GlobalLock(HGLOBAL block);
PLATFORM_API BOOL GlobalUnlock(HGLOBAL block);
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL block);  // returns 0 on success
PLATFORM_API DWORD GlobalSize(HGLOBAL block);

PLATFORM_API HLOCAL LocalAlloc(UINT flags, UINT bytes);
PLATFORM_API void* LocalLock(HLOCAL block);
PLATFORM_API BOOL LocalUnlock(HLOCAL block);
PLATFORM_API HLOCAL LocalFree(HLOCAL block);

// Test hook: make the next `count` allocations fail, to exercise the callers' missing-block paths.
PLATFORM_API void FailNextAllocations(int count);
