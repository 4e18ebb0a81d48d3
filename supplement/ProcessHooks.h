// The supplement's process hooks: its hook registry over the platform's entry-hook kit, the hooks
// on the three exit functions and on thread creation that it sets at load, with the exit and
// debug-message flags and the default exception filter the host sets through its exports.
// Process-wide; any thread.
#pragma once

#include "platform/kernel.h"
#include "platform/kernel/exception.h"

namespace supplement {

using ExceptionFilter = LONG (*)(EXCEPTION_POINTERS*);

// The registry: a replacement is installed once, and recorded only when the kit set it.
// `entry` is the variable that holds the function's entry (the unhooked function once hooked).
bool InstallHook(void** entry, void* replacement);
void RemoveHook(void** entry, void* replacement);

// At load and unload: the hooks on ExitProcess, FatalAppExitW, FatalExit and CreateThread,
// resolved through their system module.
void InstallProcessHooks();
void RemoveProcessHooks();

void SetIgnoreExit(bool ignore);
void SetDebugMessages(bool show);
void SetDefaultFilter(ExceptionFilter filter);
// The default filter's verdict, EXCEPTION_EXECUTE_HANDLER without one.
LONG SelectFilter(EXCEPTION_POINTERS* information);
// With debug messages on, a box with the text on a thread of its own; returns once it closed.
void ShowDebugMessage(const char16_t* text);

// The entry of a function of a system module ("Kernel32"), loading the module when it is not;
// null when there is none.
void* ResolveEntry(const char16_t* module, const char* name);

}  // namespace supplement
