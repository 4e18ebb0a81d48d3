// GlobalMemoryBlock: owns one zero-initialised movable global memory block, the form that
// clipboard-style data is handed over in. Used by one thread at a time.
#pragma once

#include "platform/com/stream.h"

class GlobalMemoryBlock {
 public:
  GlobalMemoryBlock() = default;
  ~GlobalMemoryBlock() { Free(); }
  GlobalMemoryBlock(const GlobalMemoryBlock&) = delete;
  GlobalMemoryBlock& operator=(const GlobalMemoryBlock&) = delete;

  // Frees what it holds, then allocates `bytes` zeroed bytes; null (size and flags 0) on failure.
  HGLOBAL Allocate(SIZE_T bytes);
  void Free();
  // The block's address while locked; null without a block.
  void* Lock();
  void Unlock();

  HGLOBAL Handle() const { return handle_; }
  SIZE_T Size() const { return size_; }
  UINT Flags() const { return flags_; }

 private:
  HGLOBAL handle_ = nullptr;
  SIZE_T size_ = 0;
  UINT flags_ = 0;
  bool locked_ = false;
  void* address_ = nullptr;
};
