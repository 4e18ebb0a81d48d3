// supplement.yx: the module a host program loads into its own process. At load it hooks the
// process's exit functions and thread creation (ProcessHooks.h); its exports set the hooks'
// flags and filter, hook a thread's input for the core (InputHooks.h) and give the text settings
// and gamma tables. Every export may be called from any thread.
#include <cstdint>
#include <exception>

#include "DragChannel.h"
#include "InputHooks.h"
#include "ProcessHooks.h"
#include "RenderSettings.h"
#include "TextRenderer.h"

#define SUPPLEMENT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void OnProcessAttach() { supplement::InstallProcessHooks(); }
__attribute__((destructor)) void OnProcessDetach() {
  supplement::RemoveRenderHook();
  supplement::RemoveDragSourceHook();
  supplement::RemoveProcessHooks();
}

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

// The settings are read on the first call; with the renderer enabled, ExtTextOutW then draws
// with FreeType (TextRenderer.h) until UnHookRender.
SUPPLEMENT_EXPORT std::intptr_t HookRender() {
  try {
    supplement::HookRender();
  } catch (const std::exception&) {
    // Without the renderer the system's text output stays in place.
  }
  return 0;
}

SUPPLEMENT_EXPORT std::intptr_t UnHookRender() {
  supplement::UnHookRender();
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

// Makes this process the drag channel's owner (the first call) and stores the callback that
// answers every report.
SUPPLEMENT_EXPORT std::intptr_t HookIDropTargetInAllProcess(supplement::DragCallback callback, const char16_t* name) {
  try {
    supplement::DragChannel::Instance().BecomeOwner(callback, name);
  } catch (const std::exception&) {
    // Without its thread the owner answers nothing; its sources give up within their bound.
  }
  return 0;
}

// Hooks DoDragDrop, so that the drags this process begins are reported, and opens the owner's
// drag channel as a source (an owner keeps its role and asks its callback itself).
SUPPLEMENT_EXPORT std::intptr_t HookDragSource(const char16_t* name) {
  supplement::InstallDragSourceHook();
  try {
    supplement::DragChannel::Instance().BecomeSource(name);
  } catch (const std::exception&) {
  }
  return 0;
}

SUPPLEMENT_EXPORT std::intptr_t UnHookDragSource() {
  supplement::RemoveDragSourceHook();
  return 0;
}

SUPPLEMENT_EXPORT bool DropTargetNotify(bool before, bool saveFiles, const char16_t* method, IDataObject* data,
                                        DWORD keyState, const POINT* point, DWORD* effect) {
  try {
    return supplement::DragChannel::Instance().Report(before, saveFiles, method, data, keyState, point, effect);
  } catch (const std::exception&) {
    return false;  // a report that could not be made vetoes nothing
  }
}
