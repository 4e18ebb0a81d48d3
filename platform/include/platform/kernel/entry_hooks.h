// Entry points a module may hook in its process, in place of patching their code: each call of
// a hookable function goes through a slot that a hook takes over. A hook is set through the
// variable that holds the function's entry (as GetProcAddress answers it from the function's
// system module: "Kernel32" for ExitProcess, FatalAppExitW, FatalExit and CreateThread, "Ole32"
// for DoDragDrop, "gdi32" for ExtTextOutW); the variable then holds the unhooked function, which
// the replacement calls to go on as usual.
// Removing the hook puts the slot and the variable back. Process-wide; any thread.
#pragma once

#include "platform/base.h"

namespace tw {

// False, changing nothing, when the entry is not a hookable function's, that function is
// hooked already, or the replacement is null.
TW_PLATFORM_API BOOL SetEntryHook(void** entry, void* replacement);
// `entry` as SetEntryHook left it; false, changing nothing, when it holds no hooked function.
TW_PLATFORM_API BOOL RemoveEntryHook(void** entry);

}  // namespace tw
