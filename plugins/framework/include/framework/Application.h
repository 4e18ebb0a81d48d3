// The module's own application object: the window that owns the module's dialogs, the default
// font of its forms, the UI thread it serves, and the handler that every call from the core into
// the module (export, listener, action, delayed task, timer) reports a stray exception to, so
// that none crosses the module boundary. One per module; the UI thread sets it up, any thread
// may report.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/base.h"

struct TApplication {
  HWND Handle = nullptr;
  std::u16string DefaultFontName;
  LONG DefaultFontHeight = 0;
  // The thread the module's plug-ins live on: the one that made its first plug-in object.
  DWORD MainThreadId = 0;
  // Told of every exception stopped at the boundary; the default writes it to standard error.
  std::function<void(const char* what)> OnException;

  void HandleException(const char* what) const;
};

TApplication& Application();

// True on the module's UI thread, and on any thread before the module has one.
bool IsModuleMainThread();
// Records the calling thread as the module's UI thread unless one is recorded already.
void NoteModuleMainThread();

// Runs `call`, handing any exception to the application's handler; true when it returned.
template <class Call>
bool CallAtModuleBoundary(Call&& call) noexcept {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    Application().HandleException(e.what());
  } catch (...) {
    Application().HandleException("unknown exception");
  }
  return false;
}
