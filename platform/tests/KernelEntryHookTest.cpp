// Hookable entry points: a module resolves a function by its system module's name, hooks it
// through that entry and then sees every call of it, whoever makes it, with a way to the
// unhooked function; removing the hook puts everything back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "platform/kernel.h"
#include "platform/kernel/entry_hooks.h"
#include "platform/testing/ChildProcess.h"

namespace {

void* EntryOf(const char* name) {
  HMODULE kernel = GetModuleHandleW(u"Kernel32");
  if (!kernel) kernel = LoadLibraryW(u"Kernel32.dll");
  return kernel ? reinterpret_cast<void*>(GetProcAddress(kernel, name)) : nullptr;
}

void* g_exitEntry = nullptr;

// Returns for every code but 7, which ends the process through the unhooked function.
void CatchingExit(UINT code) {
  std::printf("caught %u\n", code);
  std::fflush(stdout);
  if (code == 7) reinterpret_cast<void (*)(UINT)>(g_exitEntry)(code);
}

TW_CHILD_MODE(hooked_exit) {
  g_exitEntry = EntryOf("ExitProcess");
  if (!g_exitEntry || !tw::SetEntryHook(&g_exitEntry, reinterpret_cast<void*>(&CatchingExit))) return 3;
  ExitProcess(3);
  std::printf("returned\n");
  std::fflush(stdout);
  ExitProcess(7);
  return 4;
}

TEST(KernelEntryHook, AHookedExitProcessReturnsUntilTheHookCallsTheUnhookedOne) {
  tw::testing::ChildProcess child = tw::testing::ChildProcess::InMode("hooked_exit", {}, {.readOutput = true});
  EXPECT_EQ(child.Finish(), 7);
  EXPECT_EQ(child.output(), "caught 3\nreturned\ncaught 7\n");
}

std::atomic<int> g_threadsMade{0};
void* g_threadEntry = nullptr;

HANDLE CountingCreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                            DWORD flags, LPDWORD id) {
  ++g_threadsMade;
  using Function = HANDLE(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD);
  return reinterpret_cast<Function*>(g_threadEntry)(attributes, stack, start, parameter, flags, id);
}

DWORD Answer(LPVOID) { return 42; }

DWORD RunThread() {
  HANDLE thread = CreateThread(nullptr, 0, &Answer, nullptr, 0, nullptr);
  if (!thread) return 0;
  WaitForSingleObject(thread, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  return code;
}

TEST(KernelEntryHook, AHookOnCreateThreadSeesEachThreadUntilRemovedAndIsSetOnce) {
  void* const resolved = EntryOf("CreateThread");
  ASSERT_NE(resolved, nullptr);
  g_threadEntry = resolved;
  g_threadsMade = 0;
  ASSERT_TRUE(tw::SetEntryHook(&g_threadEntry, reinterpret_cast<void*>(&CountingCreateThread)));
  EXPECT_NE(g_threadEntry, resolved) << "the entry holds the unhooked function now";
  void* again = EntryOf("CreateThread");
  EXPECT_FALSE(tw::SetEntryHook(&again, reinterpret_cast<void*>(&CountingCreateThread))) << "hooked already";
  EXPECT_EQ(RunThread(), 42u);
  EXPECT_EQ(g_threadsMade.load(), 1);
  ASSERT_TRUE(tw::RemoveEntryHook(&g_threadEntry));
  EXPECT_EQ(g_threadEntry, resolved);
  EXPECT_FALSE(tw::RemoveEntryHook(&g_threadEntry)) << "not hooked any more";
  EXPECT_EQ(RunThread(), 42u);
  EXPECT_EQ(g_threadsMade.load(), 1);
}

TEST(KernelEntryHook, OnlyTheHookableEntriesTakeAHook) {
  void* tick = reinterpret_cast<void*>(&GetTickCount);
  EXPECT_FALSE(tw::SetEntryHook(&tick, reinterpret_cast<void*>(&CountingCreateThread)));
  void* exit = EntryOf("ExitProcess");
  EXPECT_FALSE(tw::SetEntryHook(&exit, nullptr));
  EXPECT_EQ(EntryOf("GetProcessDEPPolicy"), nullptr) << "a function the system module does not have";
}

}  // namespace
