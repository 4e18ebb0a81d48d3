// Modules: LoadLibrary, GetProcAddress, FreeLibrary and the module handles and file names of
// the running program, over the dynamic linker. HMODULE values are handles of the platform's own
// module table, never the dynamic linker's pointers; the main program is a module that is
// never unloaded. A bare name is looked for in the main program's folder, then in the folder of
// the platform library, then by the dynamic linker's own search; names match without regard to
// case there, as Windows file names do. Failures set ERROR_MOD_NOT_FOUND (no such module, or
// one that cannot be linked) or ERROR_BAD_EXE_FORMAT (a file that is not a module). Any thread.
#pragma once

#include <string>

#include "platform/base.h"

using FARPROC = void (*)();

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u

TW_PLATFORM_API HMODULE LoadLibraryW(LPCWSTR fileName);
// The name in the ANSI code page.
TW_PLATFORM_API HMODULE LoadLibraryA(LPCSTR fileName);
// `file` must be null. A module's own dependencies are found through its run path, so the
// altered search order needs nothing more; the data-file forms are not supported.
TW_PLATFORM_API HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
// Lowers the module's count; the module is unloaded when it reaches 0.
TW_PLATFORM_API BOOL FreeLibrary(HMODULE module);
// By name only (ordinals are not supported: ERROR_PROC_NOT_FOUND).
TW_PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Null: the main program. A name is matched against the loaded modules' file names (or full
// paths), without regard to case; the count is not raised.
TW_PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR moduleName);
// Copies the module's full path. When it does not fit, the copy is cut to size - 1
// characters with a terminator, `size` is answered and ERROR_INSUFFICIENT_BUFFER set.
TW_PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
TW_PLATFORM_API DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

namespace tw {

// The module that holds the given address (a function or a variable of it), entered in the
// module table when it was loaded by other means; null when no module holds it. The count is
// not raised.
TW_PLATFORM_API HMODULE ModuleHandleOf(const void* addressInModule);
// Whether the path (UTF-8) is one of our own modules: the main program, a file of the platform
// library's folder, or a module loaded through LoadLibrary.
TW_PLATFORM_API bool IsOwnModulePath(const std::string& path);

// The module whose code calls this: every module gets its own copy of the anchor.
__attribute__((visibility("hidden"))) inline HMODULE ThisModule() {
  static const char anchor = 0;
  return ModuleHandleOf(&anchor);
}

}  // namespace tw
