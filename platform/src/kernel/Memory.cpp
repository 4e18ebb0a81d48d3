#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/kernel/memory.h"

namespace {

// Blocks handed out, so that LocalFree of anything else fails instead of corrupting the heap.
struct LocalBlocks {
  std::mutex lock;
  std::unordered_set<void*> live;
};

LocalBlocks& Blocks() {
  static LocalBlocks* blocks = new LocalBlocks;  // outlives static destructors that free blocks
  return *blocks;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  // A zero-sized block is still a distinct block that LocalFree accepts.
  void* block = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  LocalBlocks& b = Blocks();
  std::lock_guard<std::mutex> guard(b.lock);
  b.live.insert(block);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  if (!block) return nullptr;
  LocalBlocks& b = Blocks();
  {
    std::lock_guard<std::mutex> guard(b.lock);
    if (b.live.erase(block) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return block;
    }
  }
  std::free(block);
  return nullptr;
}
