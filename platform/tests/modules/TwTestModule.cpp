// A module for the loader's tests: exports a function and reports its own path.
#include "platform/kernel/module.h"

extern "C" __attribute__((visibility("default"))) int TwTestModuleAnswer() { return 42; }

extern "C" __attribute__((visibility("default"))) DWORD TwTestModuleOwnPath(WCHAR* buffer, DWORD size) {
  return GetModuleFileNameW(tw::ThisModule(), buffer, size);
}

// Asked while the loader is still loading the module, as a module's start-up code does.
static const HMODULE g_handleAtLoad = tw::ThisModule();

extern "C" __attribute__((visibility("default"))) HMODULE TwTestModuleHandleAtLoad() { return g_handleAtLoad; }
