// The slots of the hookable entry points (platform/kernel/entry_hooks.h): the public function
// calls what its slot holds now, the replacement of a hook or else its unhooked form.
#pragma once

#include "platform/base.h"
#include "platform/com/dragdrop.h"
#include "platform/gdi.h"

namespace tw::kernel {

enum class HookableEntry { kExitProcess, kFatalAppExitW, kFatalExit, kCreateThread, kDoDragDrop, kExtTextOutW,
                            kCount };

// What a call of the entry runs now. Any thread.
void* CurrentEntry(HookableEntry entry);

template <typename Function>
Function* Current(HookableEntry entry) {
  return reinterpret_cast<Function*>(CurrentEntry(entry));
}

// The unhooked forms, where the functions live (Process.cpp, Thread.cpp, user/input/DragDrop.cpp,
// gdi/GdiText.cpp).
void ExitProcessUnhooked(UINT exitCode);
void FatalAppExitWUnhooked(UINT action, LPCWSTR message);
void FatalExitUnhooked(int exitCode);
HANDLE CreateThreadUnhooked(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                            LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
HRESULT DoDragDropUnhooked(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
BOOL ExtTextOutWUnhooked(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT* dx);

}  // namespace tw::kernel
