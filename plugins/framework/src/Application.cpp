#include "framework/Application.h"

#include <atomic>
#include <cstdio>

#include "platform/kernel.h"

namespace {
std::atomic<DWORD> mainThreadId{0};
}

TApplication& Application() {
  static TApplication application;
  return application;
}

void TApplication::HandleException(const char* what) const {
  if (OnException) {
    OnException(what);
    return;
  }
  std::fprintf(stderr, "plug-in module: %s\n", what);
}

bool IsModuleMainThread() {
  DWORD main = mainThreadId.load();
  return main == 0 || main == GetCurrentThreadId();
}

void NoteModuleMainThread() {
  DWORD none = 0;
  if (mainThreadId.compare_exchange_strong(none, GetCurrentThreadId())) Application().MainThreadId = GetCurrentThreadId();
}
