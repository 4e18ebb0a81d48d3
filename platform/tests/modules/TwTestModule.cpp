// A module for the loader's tests: exports a function and reports its own path.
#include "platform/kernel/module.h"

extern "C" __attribute__((visibility("default"))) int TwTestModuleAnswer() { return 42; }

extern "C" __attribute__((visibility("default"))) DWORD TwTestModuleOwnPath(WCHAR* buffer, DWORD size) {
  return GetModuleFileNameW(tw::ThisModule(), buffer, size);
}
