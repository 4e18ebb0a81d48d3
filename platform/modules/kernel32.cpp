// "Kernel32" ("kernel32.dll"): the process functions that modules resolve by name to hook them
// (platform/kernel/entry_hooks.h). The platform library holds them; each export passes its call
// on, so a hook set on the platform's entry catches the calls made through here too. Any thread.
#include "platform/kernel.h"

// Each export carries the system's plain name; the C++ function of that name lives in the
// platform library, so the exports here are named through the assembler instead.
#define EXPORTED __attribute__((visibility("default")))
#define AS(name) __asm__(name)

EXPORTED void ExportExitProcess(UINT exitCode) AS("ExitProcess");
void ExportExitProcess(UINT exitCode) { ExitProcess(exitCode); }

EXPORTED void ExportFatalAppExitW(UINT action, LPCWSTR message) AS("FatalAppExitW");
void ExportFatalAppExitW(UINT action, LPCWSTR message) { FatalAppExitW(action, message); }

EXPORTED void ExportFatalExit(int exitCode) AS("FatalExit");
void ExportFatalExit(int exitCode) { FatalExit(exitCode); }

EXPORTED HANDLE ExportCreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                                   LPVOID parameter, DWORD creationFlags, LPDWORD threadId) AS("CreateThread");
HANDLE ExportCreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                          LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  return CreateThread(attributes, stackSize, start, parameter, creationFlags, threadId);
}
