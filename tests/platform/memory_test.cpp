// Movable memory blocks: the life of a block, stale handles, and forced allocation failures.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MemoryBlocks, AllocateLockWriteUnlockFree) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 60000);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(GlobalSize(block), 60000u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  // Blocks start zeroed, and the whole size is usable.
  for (int i = 0; i < 60000; ++i) ASSERT_EQ(bytes[i], 0) << i;
  std::memset(bytes, 0xAB, 60000);
  EXPECT_EQ(GlobalUnlock(block), FALSE);
  // The contents survive an unlock and the next lock.
  EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(block))[59999], 0xAB);
  EXPECT_EQ(GlobalLock(block), bytes);
  EXPECT_EQ(GlobalUnlock(block), TRUE);  // still locked once
  EXPECT_EQ(GlobalUnlock(block), FALSE);
  EXPECT_EQ(GlobalFree(block), 0u);
}

TEST(MemoryBlocks, StaleAndNullHandlesFindNothing) {
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_EQ(GlobalFree(freed), 0u);
  // A new block never takes the old handle, so the stale one stays dead.
  HGLOBAL fresh = GlobalAlloc(GMEM_MOVEABLE, 16);
  EXPECT_NE(fresh, freed);
  EXPECT_EQ(GlobalLock(freed), nullptr);
  EXPECT_EQ(GlobalLock(0), nullptr);
  EXPECT_EQ(GlobalSize(freed), 0u);
  EXPECT_EQ(GlobalFree(freed), freed);  // a second free fails
  EXPECT_EQ(GlobalFree(fresh), 0u);
}

TEST(MemoryBlocks, LocalBlocksBehaveAlike) {
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 640);
  ASSERT_NE(block, 0u);
  ASSERT_NE(LocalLock(block), nullptr);
  EXPECT_EQ(LocalUnlock(block), FALSE);
  EXPECT_EQ(LocalFree(block), 0u);
  EXPECT_EQ(LocalLock(block), nullptr);
}

TEST(MemoryBlocks, ForcedFailuresHitOnlyTheNextAllocations) {
  FailNextAllocations(2);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 10), 0u);
  EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 10), 0u);
  HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 10);
  EXPECT_NE(third, 0u);
  GlobalFree(third);
}
