/*
 * Owns one movable, zero-filled global memory block and at most one lock on it.
 */
#include "core_library/GlobalMemoryBlock.h"

HGLOBAL GlobalMemoryBlock::Allocate(SIZE_T bytes) {
  Free();
  handle_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!handle_) return nullptr;
  // GlobalSize may report more than was requested.
  size_ = GlobalSize(handle_);
  flags_ = GMEM_ZEROINIT;
  return handle_;
}

void GlobalMemoryBlock::Free() {
  if (!handle_) return;
  // The lock is given back while the handle is still valid.
  Unlock();
  GlobalFree(handle_);
  handle_ = nullptr;
  size_ = 0;
  flags_ = 0;
}

void* GlobalMemoryBlock::Lock() {
  if (!handle_) return nullptr;
  // Repeated calls share one lock, so a single Unlock ends it.
  if (!locked_) {
    address_ = GlobalLock(handle_);
    locked_ = address_ != nullptr;
  }
  return address_;
}

void GlobalMemoryBlock::Unlock() {
  if (!locked_) return;
  GlobalUnlock(handle_);
  locked_ = false;
  address_ = nullptr;
}
