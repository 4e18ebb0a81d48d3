// The library's memory, its small-block pool, the stored host object and the release assertion.
#include "ombrixlib/YyxMemory.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "runtime/HostObject.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YObject.h"
#include "platform/utf16.h"

YObject::~YObject() = default;

// Blocks from here must go back through YyxFree, which pairs with the same malloc heap.
void* YyxAlloc(SIZE_T size) { return std::malloc(size); }

void YyxFree(void* block) { std::free(block); }

// --- small-block pool ---

namespace {

constexpr int kPoolBlocks = 10;
constexpr SIZE_T kPoolDataSize = 10240;
constexpr SIZE_T kHeaderSize = 4;
// Header and data take 4 + 10240 = 10244 bytes, which leaves 4 spare.
constexpr SIZE_T kBlockSize = 10248;
constexpr BYTE kKindPool = 0;
constexpr BYTE kKindHeap = 1;

// Ten blocks of a 4-byte header (kind, in-use flag, index, unused) and 10240 bytes of data,
// taken when the library is loaded and freed when the process ends.
class SmallBlockPool {
 public:
  SmallBlockPool() {
    for (int i = 0; i < kPoolBlocks; ++i) {
      blocks_[i] = static_cast<BYTE*>(std::malloc(kBlockSize));
      if (blocks_[i]) {
        blocks_[i][0] = kKindPool;
        blocks_[i][1] = 0;
        blocks_[i][2] = BYTE(i);
        blocks_[i][3] = 0;
      }
    }
  }
  ~SmallBlockPool() {
    for (BYTE* block : blocks_) std::free(block);
  }

  // Requests under 10240 bytes try the block named by next_, then the first free one in order. A
  // size of 10239 can still use the pool; 10240, or any size while no block is free, goes to the
  // heap.
  void* Alloc(SIZE_T size) {
    if (size < kPoolDataSize) {
      if (next_ >= 0 && blocks_[next_] && !blocks_[next_][1]) {
        BYTE* block = blocks_[next_];
        block[1] = 1;
        // The hint is used up here; until a Free sets it again, requests find a block by the scan.
        next_ = -1;
        return block + kHeaderSize;
      }
      for (BYTE* block : blocks_) {
        if (block && !block[1]) {
          block[1] = 1;
          return block + kHeaderSize;
        }
      }
    }
    auto* block = static_cast<BYTE*>(YyxAlloc(size + 8));
    if (!block) return nullptr;
    block[0] = kKindHeap;
    block[1] = 1;
    block[2] = 0;
    block[3] = 0;
    // The result points 4 bytes into the allocation, so it must come back through Free and not go
    // straight to YyxFree.
    return block + kHeaderSize;
  }

  // The kind byte in front of the data decides the route, so the pointer must be exactly what
  // Alloc returned.
  void Free(void* data) {
    BYTE* block = static_cast<BYTE*>(data) - kHeaderSize;
    if (block[0] == kKindHeap) {
      YyxFree(block);
      return;
    }
    block[1] = 0;
    // The block's own index makes it the first choice for the next small request.
    next_ = block[2];
  }

 private:
  BYTE* blocks_[kPoolBlocks] = {};
  int next_ = 0;
};

// Built on first use, so a call made during static initialisation also finds the pool ready.
SmallBlockPool& Pool() {
  static SmallBlockPool pool;
  return pool;
}

// Takes the pool when the library is loaded, before any export is called.
[[maybe_unused]] const SmallBlockPool& kPoolAtLoad = Pool();

}  // namespace

void* YyxLightAlloc(SIZE_T size) { return Pool().Alloc(size); }

void YyxLightFree(void* data) { Pool().Free(data); }

// --- host object ---

namespace {

YIClient* g_client = nullptr;
YIMemory* g_memory = nullptr;
DWORD g_mainThreadId = 0;

}  // namespace

namespace ombrixlib {

// Both pointers are stored without taking a reference, so the host must outlive their use.
void StoreHostObject(YIClient* client, YIMemory* memory) {
  g_client = client;
  g_memory = memory;
}

}  // namespace ombrixlib

int YyxGetLibVersion() { return 101; }

YIClient* YyxGetClient() { return g_client; }

YIMemory* YyxGetMemory() { return g_memory; }

void _YyxSetMainThreadId(DWORD threadId) { g_mainThreadId = threadId; }

DWORD YyxGetMainThreadId() { return g_mainThreadId; }

// A missing host, module or colour interface gives 0, which a caller can't tell from black.
COLORREF YyxGetColor(int colorId) {
  YIClient* client = YyxGetClient();
  if (!client) return 0;
  IUnknown* module = nullptr;
  client->GetModuleInterface(IID_YISkinManagerModule, reinterpret_cast<void**>(&module));
  if (!module) return 0;
  YISkinColors* colors = nullptr;
  COLORREF color = 0;
  if (SUCCEEDED(module->QueryInterface(__uuidof(YISkinColors), reinterpret_cast<void**>(&colors))) && colors) {
    color = colors->GetColor(colorId);
    colors->Release();
  }
  module->Release();
  return color;
}

// --- thread-safe functions ---

void* YyxThreadSafeFunction::Alloc(SIZE_T size) { return YyxAlloc(size); }

void YyxThreadSafeFunction::Free(void* block) { YyxFree(block); }

// The terminator is copied too: "ab" takes 3 units, 6 bytes. The result is null when memory runs
// out.
WCHAR* YyxThreadSafeFunction::DupString(const WCHAR* text) {
  SIZE_T bytes = (tw::WideLength(text) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(YyxAlloc(bytes));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

// Without a host or an executor the callback is not handed over, and the caller gets no sign of
// it.
void YyxThreadSafeFunction::ExecInMainThread(YyxMainThreadCallback callback, void* argument) {
  YIClient* client = YyxGetClient();
  if (!client) return;
  YIClient6* executor = nullptr;
  client->GetModuleInterface(IID_YIMainThreadExecutor, reinterpret_cast<void**>(&executor));
  if (!executor) return;
  executor->ExecInMainThread(callback, argument);
  executor->Release();
}

// The count is in 2-byte units and must include the terminator: 10 gives 20 bytes, with their
// contents not set.
WCHAR* YLIB_YyxAllocString(int count) {
  if (count < 0) return nullptr;
  return static_cast<WCHAR*>(YyxAlloc(SIZE_T(count) * 2));
}

void YLIB_YyxFreeString(WCHAR* text) { YyxFree(text); }

// --- release assertion ---

YReleaseAssertData YReleaseAssert::m_tReleaseAssertData = {nullptr, 0, {0}};

// Zero means the assertion failed. The record is filled before the signal is raised, so a handler
// or debugger can read it. The function name is kept as a pointer and must stay valid.
void YReleaseAssert::ReleaseAssert(int condition, const char* modulePath, const char* function, int line) {
  if (condition) return;
  m_tReleaseAssertData.function = function;
  m_tReleaseAssertData.line = line;
  // Clearing first and copying at most size - 1 bytes keeps a cut path terminated.
  std::memset(m_tReleaseAssertData.modulePath, 0, sizeof(m_tReleaseAssertData.modulePath));
  if (modulePath) {
    std::strncpy(m_tReleaseAssertData.modulePath, modulePath, sizeof(m_tReleaseAssertData.modulePath) - 1);
  }
  // The breakpoint trap: a debugger stops here; without one the process ends.
  std::raise(SIGTRAP);
}

YReleaseAssertData* YReleaseAssert::GetReleaseAssertData() { return &m_tReleaseAssertData; }
