#include "core_library/RuntimeBoundFunctions.h"

#include "platform/kernel/module.h"

namespace {

using tw::AbsentFunction;
using tw::OptionalFunction;

// The library slots the wrappers share, loaded on first need and kept.
tw::OptionalLibrary g_dwmapi{u"dwmapi.dll"};
tw::OptionalLibrary g_kernel32{u"Kernel32.dll"};
tw::OptionalLibrary g_shell32{u"Shell32.dll"};

}  // namespace

BOOL DwmDefWindowProcDynamic(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  using Signature = BOOL(HWND, UINT, WPARAM, LPARAM, LRESULT*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_dwmapi}, "DwmDefWindowProc", &AbsentFunction<Signature>::Answer<FALSE>)(window, message, wParam,
                                                                                              lParam, result);
}

HRESULT DwmEnableMMCSSDynamic(BOOL enable) {
  using Signature = HRESULT(BOOL);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_dwmapi}, "DwmEnableMMCSS", &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(enable);
}

HRESULT DwmExtendFrameIntoClientAreaDynamic(HWND window, const MARGINS* margins) {
  using Signature = HRESULT(HWND, const MARGINS*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_dwmapi}, "DwmExtendFrameIntoClientArea", &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(
      window, margins);
}

HRESULT DwmGetColorizationColorDynamic(DWORD* color, BOOL* opaqueBlend) {
  using Signature = HRESULT(DWORD*, BOOL*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_dwmapi}, "DwmGetColorizationColor", &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(
      color, opaqueBlend);
}

HRESULT DwmIsCompositionEnabledDynamic(BOOL* enabled) {
  using Signature = HRESULT(BOOL*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_dwmapi}, "DwmIsCompositionEnabled", &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(enabled);
}

HRESULT DwmFlushDynamic() {
  using Signature = HRESULT();
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_dwmapi}, "DwmFlush", &AbsentFunction<Signature>::Answer<E_NOTIMPL>)();
}

GetProcessDEPPolicyFunction GetProcessDEPPolicyDynamic() {
  using Signature = BOOL(HANDLE, LPDWORD, BOOL*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_kernel32, &g_shell32}, "GetProcessDEPPolicy", &AbsentFunction<Signature>::Answer<FALSE>);
}

HRESULT SetCurrentProcessExplicitAppUserModelIDDynamic(LPCWSTR id) {
  using Signature = HRESULT(LPCWSTR);
  // Both libraries must load; the function is Shell32's.
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_shell32, &g_kernel32}, "SetCurrentProcessExplicitAppUserModelID",
                  &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(id);
}

HRESULT SetAppUserModelId(LPCWSTR id) { return SetCurrentProcessExplicitAppUserModelIDDynamic(id); }

void SetFontOnChildrenRecursive(HFONT font, HWND window) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    SetFontOnChildrenRecursive(font, child);
    if (font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

bool ForceForegroundWindow(HWND window) {
  const HWND foreground = GetForegroundWindow();
  if (window == foreground) return true;
  const DWORD mine = GetWindowThreadProcessId(window, nullptr);
  const DWORD theirs = GetWindowThreadProcessId(foreground, nullptr);
  AttachThreadInput(mine, theirs, TRUE);
  DWORD timeout = 0;
  SystemParametersInfoW(0x2000 /* SPI_GETFOREGROUNDLOCKTIMEOUT */, 0, &timeout, 0);
  SystemParametersInfoW(0x2001 /* SPI_SETFOREGROUNDLOCKTIMEOUT */, 0, nullptr, 0);
  const bool moved = SetForegroundWindow(window) != FALSE;
  SystemParametersInfoW(0x2001, 0, reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(timeout)), 0);
  AttachThreadInput(mine, theirs, FALSE);
  return moved;
}
