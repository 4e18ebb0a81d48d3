#include "ProcessHooks.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/kernel/entry_hooks.h"
#include "platform/user.h"

namespace supplement {

namespace {

struct HookRecord {
  void** entry;
  void* replacement;
};

// A fixed table, nothing on the heap: the module may be unloaded (a host's scan of its folder
// loads and frees it) and must leave nothing behind.
std::mutex g_registryLock;
constexpr std::size_t kMostHooks = 8;
HookRecord g_records[kMostHooks] = {};
std::size_t g_recordCount = 0;

HookRecord* FindRecord(void* replacement) {
  for (std::size_t i = 0; i < g_recordCount; ++i)
    if (g_records[i].replacement == replacement) return &g_records[i];
  return nullptr;
}

std::atomic<bool> g_ignoreExit{false};
std::atomic<bool> g_debugMessages{false};
std::atomic<ExceptionFilter> g_defaultFilter{nullptr};

// The saved entries: the function's entry before hooking, the unhooked function after.
void* g_exitProcess = nullptr;
void* g_fatalAppExit = nullptr;
void* g_fatalExit = nullptr;
void* g_createThread = nullptr;

void HookedExitProcess(UINT code) {
  ShowDebugMessage(u"ExitProcess");
  if (g_ignoreExit) return;
  reinterpret_cast<void (*)(UINT)>(g_exitProcess)(code);
}

void HookedFatalAppExitW(UINT action, LPCWSTR message) {
  ShowDebugMessage(u"FatalAppExitW");
  if (g_ignoreExit) return;
  reinterpret_cast<void (*)(UINT, LPCWSTR)>(g_fatalAppExit)(action, message);
}

void HookedFatalExit(int code) {
  ShowDebugMessage(u"FatalExit");
  if (g_ignoreExit) return;
  reinterpret_cast<void (*)(int)>(g_fatalExit)(code);
}

struct ThreadStart {
  LPTHREAD_START_ROUTINE routine;
  LPVOID parameter;
};

// The new thread's routine inside the filter's frame: an exception that leaves it goes to the
// filter, which may end the thread quietly (code 0) or let it reach the process's own handling.
DWORD HookedThreadProc(LPVOID raw) {
  const ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  try {
    return start.routine(start.parameter);
  } catch (...) {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = tw::kCppExceptionCode;
    EXCEPTION_POINTERS information{&record, nullptr};
    // A C++ exception cannot resume where it was thrown: only the handler's verdict stops it.
    if (SelectFilter(&information) != EXCEPTION_EXECUTE_HANDLER) throw;
    ShowDebugMessage(u"HookedThreadProc - __except");
    return 0;
  }
}

// A thread that starts in the wrapper runs this module's code: from the first one on, the module
// stays loaded for the process's life, so that a host freeing it cannot take the code from under
// a running thread. (Until then, freeing it removes its hooks.)
void KeepModuleLoaded() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&KeepModuleLoaded), &info) && info.dli_fname)
      ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  });
}

HANDLE HookedCreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                          LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  if (start) KeepModuleLoaded();
  using Function = HANDLE(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD);
  if (!start) return reinterpret_cast<Function*>(g_createThread)(attributes, stackSize, start, parameter, creationFlags, threadId);
  auto record = std::make_unique<ThreadStart>(ThreadStart{start, parameter});
  HANDLE thread = reinterpret_cast<Function*>(g_createThread)(attributes, stackSize, &HookedThreadProc, record.get(),
                                                              creationFlags, threadId);
  if (thread) record.release();  // the new thread frees it
  return thread;
}

struct LoadHook {
  void** entry;
  const char* name;
  void* replacement;
};

const LoadHook kLoadHooks[] = {
    {&g_exitProcess, "ExitProcess", reinterpret_cast<void*>(&HookedExitProcess)},
    {&g_fatalAppExit, "FatalAppExitW", reinterpret_cast<void*>(&HookedFatalAppExitW)},
    {&g_fatalExit, "FatalExit", reinterpret_cast<void*>(&HookedFatalExit)},
    {&g_createThread, "CreateThread", reinterpret_cast<void*>(&HookedCreateThread)},
};

}  // namespace

void* ResolveEntry(const char16_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (!handle) handle = LoadLibraryW((std::u16string(module) + u".dll").c_str());  // kept for the process's life
  return handle ? reinterpret_cast<void*>(GetProcAddress(handle, name)) : nullptr;
}

bool InstallHook(void** entry, void* replacement) {
  std::lock_guard<std::mutex> guard(g_registryLock);
  if (FindRecord(replacement)) return true;
  // A hook the kit did not set counts as none: its removal later must not touch the function.
  if (g_recordCount == kMostHooks || !*entry || !tw::SetEntryHook(entry, replacement)) return false;
  g_records[g_recordCount++] = HookRecord{entry, replacement};
  return true;
}

void RemoveHook(void** entry, void* replacement) {
  std::lock_guard<std::mutex> guard(g_registryLock);
  HookRecord* record = FindRecord(replacement);
  if (!record) return;
  tw::RemoveEntryHook(entry);
  *record = g_records[--g_recordCount];
}

void InstallProcessHooks() {
  for (const LoadHook& hook : kLoadHooks) {
    if (!*hook.entry) *hook.entry = ResolveEntry(u"Kernel32", hook.name);
    InstallHook(hook.entry, hook.replacement);
  }
}

void RemoveProcessHooks() {
  for (const LoadHook& hook : kLoadHooks) RemoveHook(hook.entry, hook.replacement);
}

void SetIgnoreExit(bool ignore) { g_ignoreExit = ignore; }
void SetDebugMessages(bool show) { g_debugMessages = show; }
void SetDefaultFilter(ExceptionFilter filter) { g_defaultFilter = filter; }

LONG SelectFilter(EXCEPTION_POINTERS* information) {
  const ExceptionFilter filter = g_defaultFilter.load();
  return filter ? filter(information) : EXCEPTION_EXECUTE_HANDLER;
}

void ShowDebugMessage(const char16_t* text) {
  if (!g_debugMessages) return;
  const std::u16string copy = text;
  std::thread box([copy] {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    MessageBoxW(nullptr, copy.c_str(), u"supplement.yx - DEBUG_MESSAGE", MB_OK);
  });
  box.join();
}

}  // namespace supplement
