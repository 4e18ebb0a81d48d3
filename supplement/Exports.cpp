// supplement.yx: the module a host program loads into its own process. At load it hooks the
// process's exit functions and thread creation (ProcessHooks.h); its exports set the hooks'
// flags and filter, hook a thread's input for the core (InputHooks.h) and give the text settings
// and gamma tables. Every export may be called from any thread.
#include <cstdint>

#include "InputHooks.h"
#include "ProcessHooks.h"
#include "RenderSettings.h"

#define SUPPLEMENT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void OnProcessAttach() { supplement::InstallProcessHooks(); }
__attribute__((destructor)) void OnProcessDetach() { supplement::RemoveProcessHooks(); }

}  // namespace

SUPPLEMENT_EXPORT BOOL IgnoreProcessExitAPI(int mode) {
  supplement::SetIgnoreExit(mode == 1);
  return mode == 1;
}

SUPPLEMENT_EXPORT BOOL EnableMessageBoxForDebug(int mode) {
  supplement::SetDebugMessages(mode == 1);
  return mode == 1;
}

SUPPLEMENT_EXPORT LONG UnhandledExceptionFilterSelecter(EXCEPTION_POINTERS* information) {
  return supplement::SelectFilter(information);
}

SUPPLEMENT_EXPORT supplement::ExceptionFilter SetDefaultExceptionFilter(supplement::ExceptionFilter filter) {
  supplement::SetDefaultFilter(filter);
  return filter;
}

// The settings are read on the first call; the FreeType renderer they enable is not part of
// this module yet, so the system's text output stays in place.
SUPPLEMENT_EXPORT std::intptr_t HookRender() {
  supplement::TextSettings::Instance().EnsureRead();
  return 0;
}

SUPPLEMENT_EXPORT std::intptr_t UnHookRender() {
  supplement::TextSettings::Instance().EnsureRead();
  return 0;
}

SUPPLEMENT_EXPORT BOOL IsEnableHookRender() { return supplement::TextSettings::Instance().enabled(); }

SUPPLEMENT_EXPORT int GetFontGammaTable(std::uint8_t* destination, int size) {
  return supplement::TextSettings::Instance().CopyGammaTable(destination, size);
}

// Hooks the calling thread's input for the core of that process id (decimal text); a second call
// while hooked does nothing, so that the first hooks can still be removed.
SUPPLEMENT_EXPORT std::intptr_t HookInput(const char16_t* coreProcess) {
  return supplement::InputHooks::Instance().Hook(coreProcess) ? 1 : 0;
}

SUPPLEMENT_EXPORT std::intptr_t UnHookInput() {
  supplement::InputHooks::Instance().UnHook();
  return 0;
}
