#include "ombrixlib/YStdMemoryManager.h"

#include <cstdlib>
#include <vector>

#include "ombrixlib/YString.h"
#include "platform/kernel/sync.h"

namespace {

struct AllocationRecord {
  void* block;
  YString file;
  int line;
  DWORD size;
};

CRITICAL_SECTION g_lock;
std::vector<AllocationRecord>* g_records = nullptr;

}  // namespace

YStdMemoryManager::YStdMemoryManager() {
  InitializeCriticalSection(&g_lock);
  g_records = new std::vector<AllocationRecord>;
}

YStdMemoryManager::~YStdMemoryManager() {
  delete g_records;
  g_records = nullptr;
  DeleteCriticalSection(&g_lock);
}

void* YStdMemoryManager::Alloc(SIZE_T size) { return std::malloc(size); }

void YStdMemoryManager::Free(void* block) { std::free(block); }

void* YStdMemoryManager::DebugAlloc(SIZE_T size, const WCHAR* file, int line) {
  EnterCriticalSection(&g_lock);
  void* block = std::malloc(size);
  if (block) g_records->push_back({block, YString(file), line, DWORD(size)});
  LeaveCriticalSection(&g_lock);
  return block;
}

void YStdMemoryManager::DebugFree(void* block) {
  EnterCriticalSection(&g_lock);
  for (auto it = g_records->begin(); it != g_records->end(); ++it) {
    if (it->block == block) {
      g_records->erase(it);
      break;
    }
  }
  LeaveCriticalSection(&g_lock);
  Free(block);
}
