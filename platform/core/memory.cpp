// Movable memory blocks, global and local. This module owns the block table: each block is one
// heap allocation that never actually moves, so a lock only hands out its address and counts.
// Local blocks are global blocks under another name; nothing here distinguishes the two heaps.
// It does not know what callers keep in the blocks.
#include "platform/memory.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
  void* data;
  DWORD size;
  int locks;
};

// Handles count up from 1 and are never given out twice, so a stale handle kept after its block
// was freed finds nothing instead of someone else's block.
struct BlockTable {
  std::mutex lock;
  std::unordered_map<HGLOBAL, Block> blocks;
  HGLOBAL nextHandle = 1;
};

BlockTable& Table() {
  static BlockTable table;
  return table;
}

std::atomic<int> g_failuresPending{0};

bool TakePendingFailure() {
  int pending = g_failuresPending.load();
  while (pending > 0) {
    if (g_failuresPending.compare_exchange_weak(pending, pending - 1)) return true;
  }
  return false;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, DWORD bytes) {
  if (TakePendingFailure()) return 0;
  // Every block starts zeroed whether or not GMEM_ZEROINIT was asked for: a caller that forgets
  // the flag reads zeros, never the heap's leftovers. A zero-byte request still gets a real
  // block, so its handle can be locked and freed like any other.
  void* data = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (!data) return 0;
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  HGLOBAL handle = table.nextHandle++;
  table.blocks.emplace(handle, Block{data, bytes, 0});
  return handle;
}

void* GlobalLock(HGLOBAL block) {
  if (block == 0) return nullptr;
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.blocks.find(block);
  if (it == table.blocks.end()) return nullptr;
  ++it->second.locks;
  return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL block) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.blocks.find(block);
  if (it == table.blocks.end()) return FALSE;
  if (it->second.locks > 0) --it->second.locks;
  // As on the original platform: nonzero while the block is still locked.
  return it->second.locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (block == 0) return 0;
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.blocks.find(block);
  if (it == table.blocks.end()) return block;  // not ours: report the failure with the handle
  std::free(it->second.data);
  table.blocks.erase(it);
  return 0;
}

DWORD GlobalSize(HGLOBAL block) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.blocks.find(block);
  return it == table.blocks.end() ? 0 : it->second.size;
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  return GlobalAlloc(flags, DWORD(bytes));
}
void* LocalLock(HLOCAL block) {
  return GlobalLock(block);
}
BOOL LocalUnlock(HLOCAL block) {
  return GlobalUnlock(block);
}
HLOCAL LocalFree(HLOCAL block) {
  return GlobalFree(block);
}

void FailNextAllocations(int count) {
  g_failuresPending.store(count > 0 ? count : 0);
}
