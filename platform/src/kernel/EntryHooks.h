// The slots of the hookable entry points (platform/kernel/entry_hooks.h): the public function
// calls what its slot holds now, the replacement of a hook or else its unhooked form.
#pragma once

#include "platform/base.h"

namespace tw::kernel {

enum class HookableEntry { kExitProcess, kFatalAppExitW, kFatalExit, kCreateThread, kCount };

// What a call of the entry runs now. Any thread.
void* CurrentEntry(HookableEntry entry);

template <typename Function>
Function* Current(HookableEntry entry) {
  return reinterpret_cast<Function*>(CurrentEntry(entry));
}

// The unhooked forms, where the functions live (Process.cpp, Thread.cpp).
void ExitProcessUnhooked(UINT exitCode);
void FatalAppExitWUnhooked(UINT action, LPCWSTR message);
void FatalExitUnhooked(int exitCode);
HANDLE CreateThreadUnhooked(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                            LPVOID parameter, DWORD creationFlags, LPDWORD threadId);

}  // namespace tw::kernel
