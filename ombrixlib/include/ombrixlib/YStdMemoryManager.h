// YStdMemoryManager: the library's standard allocator behind YIMemory, with a recording variant
// (DebugAlloc/DebugFree) that keeps a list of live blocks for leak hunting. One object at a
// time; the recording calls are serialised by a process-wide lock, so any thread may call them.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YIClient.h"

class YYX_API YStdMemoryManager : public YIMemory {
 public:
  YStdMemoryManager();
  virtual ~YStdMemoryManager();
  YStdMemoryManager(const YStdMemoryManager&) = delete;
  YStdMemoryManager& operator=(const YStdMemoryManager&) { return *this; }

  void* STDMETHODCALLTYPE Alloc(SIZE_T size) override;
  void STDMETHODCALLTYPE Free(void* block) override;
  void* STDMETHODCALLTYPE DebugAlloc(SIZE_T size, const WCHAR* file, int line) override;
  void STDMETHODCALLTYPE DebugFree(void* block) override;
};
