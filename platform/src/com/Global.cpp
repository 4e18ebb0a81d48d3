/*
 * Implements global memory handles on the C heap, with one process-wide table that maps each
 * handle to its record. Every lookup or change of the table happens under g_globalLock, which is
 * not recursive, so no function may call another public one while holding it. OleDuplicateData
 * therefore takes no lock itself and works through the public calls.
 */
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/com/stream.h"

namespace {

struct GlobalBlock {
  BYTE* data = nullptr;
  // The size asked for, so 0 for an empty block although one byte is allocated.
  SIZE_T size = 0;
  UINT flags = 0;
  // Counted for movable blocks only.
  UINT locks = 0;
};

// Every live block by its handle: the address for fixed blocks, the record's own address for
// movable ones (a heap address that no data block can share while the record lives).
std::mutex g_globalLock;
std::unordered_map<void*, std::unique_ptr<GlobalBlock>>& Blocks() {
  static auto* blocks = new std::unordered_map<void*, std::unique_ptr<GlobalBlock>>();
  return *blocks;
}

// The caller must hold g_globalLock, and the record is valid only while no one frees the handle.
GlobalBlock* Find(HGLOBAL handle) {
  auto& blocks = Blocks();
  auto it = blocks.find(handle);
  return it == blocks.end() ? nullptr : it->second.get();
}

BYTE* AllocateData(SIZE_T bytes, bool zero) {
  // A zero-byte block still gets an address, so that a lock always yields usable memory.
  void* data = zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  return static_cast<BYTE*>(data);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto block = std::make_unique<GlobalBlock>();
  block->data = AllocateData(bytes, flags & GMEM_ZEROINIT);
  if (!block->data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block->size = bytes;
  block->flags = flags & ~GMEM_MODIFY;
  // Worked out before the move below, which leaves block null. The record sits behind a
  // unique_ptr, so its address stays the same when the map rehashes.
  void* handle = (flags & GMEM_MOVEABLE) ? static_cast<void*>(block.get()) : static_cast<void*>(block->data);
  std::lock_guard<std::mutex> lock(g_globalLock);
  Blocks()[handle] = std::move(block);
  return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> lock(g_globalLock);
  GlobalBlock* block = Find(handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Changes attributes only: bytes is ignored, the memory stays as it is, and the discardable flag
  // is the one flag taken over.
  if (flags & GMEM_MODIFY) {
    if (flags & GMEM_DISCARDABLE) block->flags |= GMEM_DISCARDABLE;
    return handle;
  }
  bool movable = block->flags & GMEM_MOVEABLE;
  // A fixed block moves only when allowed to, and then its handle (its address) changes.
  if (!movable && !(flags & GMEM_MOVEABLE) && bytes > block->size) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A lock has handed out the data address, so a locked block grows only if the caller accepts
  // that the data may move.
  if (movable && block->locks > 0 && bytes > block->size && !(flags & GMEM_MOVEABLE)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* data = static_cast<BYTE*>(std::realloc(block->data, bytes ? bytes : 1));
  // A failed realloc leaves the old memory valid, so the record is still right as it stands.
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Only the added part is cleared: growing from 10 to 16 bytes zeroes bytes 10 to 15.
  if ((flags & GMEM_ZEROINIT) && bytes > block->size) std::memset(data + block->size, 0, bytes - block->size);
  block->data = data;
  block->size = bytes;
  if (movable) return handle;
  auto& blocks = Blocks();
  // A fixed block is filed under its address, so its record moves to the new key. Taking it out
  // first also works when the address did not change.
  auto node = blocks.extract(handle);
  blocks[data] = std::move(node.mapped());
  return data;
}

LPVOID GlobalLock(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(g_globalLock);
  GlobalBlock* block = Find(handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (block->flags & GMEM_MOVEABLE) ++block->locks;
  return block->data;
}

// FALSE has two meanings, told apart by the last error. After two locks, the first unlock gives
// TRUE, the second FALSE with NO_ERROR, and a third FALSE with ERROR_NOT_LOCKED.
BOOL GlobalUnlock(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(g_globalLock);
  GlobalBlock* block = Find(handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(block->flags & GMEM_MOVEABLE)) return TRUE;
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

// An empty block also gives 0 but leaves the last error alone, so a caller who must tell the two
// apart clears the error first.
SIZE_T GlobalSize(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(g_globalLock);
  GlobalBlock* block = Find(handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->size;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> lock(g_globalLock);
  auto& blocks = Blocks();
  auto it = blocks.find(handle);
  if (it == blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  // The record does not free its data when destroyed, so this must come before the erase.
  std::free(it->second->data);
  blocks.erase(it);
  return nullptr;
}

// Searches the whole table and matches only the start of a block, not an address inside it.
HGLOBAL GlobalHandle(LPCVOID address) {
  std::lock_guard<std::mutex> lock(g_globalLock);
  for (auto& [handle, block] : Blocks())
    if (block->data == address) return handle;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

HANDLE OleDuplicateData(HANDLE source, CLIPFORMAT format, UINT flags) {
  // CF_BITMAP, CF_METAFILEPICT, CF_PALETTE and CF_ENHMETAFILE hold GDI objects, not memory.
  if (!source || format == 2 || format == 3 || format == 9 || format == 14) return nullptr;
  const SIZE_T size = GlobalSize(source);
  if (!size) return nullptr;
  // Flags of 0 ask for a movable copy.
  HGLOBAL copy = GlobalAlloc(flags ? flags : GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  const void* from = GlobalLock(source);
  void* to = GlobalLock(copy);
  if (!from || !to) {
    if (from) GlobalUnlock(source);
    if (to) GlobalUnlock(copy);
    GlobalFree(copy);
    return nullptr;
  }
  std::memcpy(to, from, size);
  GlobalUnlock(copy);
  GlobalUnlock(source);
  return copy;
}
