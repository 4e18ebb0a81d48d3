#include "core_library/RuntimeBoundFunctions.h"

#include <initializer_list>

#include "platform/kernel/module.h"

namespace {

// One module handle per DLL slot, loaded on first need and kept.
HMODULE LoadSlot(HMODULE& slot, LPCWSTR name) {
  if (!slot) slot = LoadLibraryW(name);
  return slot;
}

HMODULE g_dwmapi = nullptr;
HMODULE g_kernel32 = nullptr;
HMODULE g_shell32 = nullptr;

// The function from `from` when every DLL of the row loads and it has the name, else the stub.
template <class Function>
Function Bind(std::initializer_list<std::pair<HMODULE*, LPCWSTR>> dlls, HMODULE* from, const char* name,
              Function stub) {
  for (const auto& [slot, file] : dlls)
    if (!LoadSlot(*slot, file)) return stub;
  FARPROC address = GetProcAddress(*from, name);
  return address ? reinterpret_cast<Function>(address) : stub;
}

template <class Result>
Result Missing(Result failure) {
  SetLastError(kMissingFunctionError);
  return failure;
}

}  // namespace

BOOL DwmDefWindowProcDynamic(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  using F = BOOL (*)(HWND, UINT, WPARAM, LPARAM, LRESULT*);
  static F bound = Bind<F>({{&g_dwmapi, u"dwmapi.dll"}}, &g_dwmapi, "DwmDefWindowProc",
                           [](HWND, UINT, WPARAM, LPARAM, LRESULT*) -> BOOL { return Missing<BOOL>(FALSE); });
  return bound(window, message, wParam, lParam, result);
}

HRESULT DwmEnableMMCSSDynamic(BOOL enable) {
  using F = HRESULT (*)(BOOL);
  static F bound = Bind<F>({{&g_dwmapi, u"dwmapi.dll"}}, &g_dwmapi, "DwmEnableMMCSS",
                           [](BOOL) -> HRESULT { return Missing<HRESULT>(E_NOTIMPL); });
  return bound(enable);
}

HRESULT DwmExtendFrameIntoClientAreaDynamic(HWND window, const MARGINS* margins) {
  using F = HRESULT (*)(HWND, const MARGINS*);
  static F bound = Bind<F>({{&g_dwmapi, u"dwmapi.dll"}}, &g_dwmapi, "DwmExtendFrameIntoClientArea",
                           [](HWND, const MARGINS*) -> HRESULT { return Missing<HRESULT>(E_NOTIMPL); });
  return bound(window, margins);
}

HRESULT DwmGetColorizationColorDynamic(DWORD* color, BOOL* opaqueBlend) {
  using F = HRESULT (*)(DWORD*, BOOL*);
  static F bound = Bind<F>({{&g_dwmapi, u"dwmapi.dll"}}, &g_dwmapi, "DwmGetColorizationColor",
                           [](DWORD*, BOOL*) -> HRESULT { return Missing<HRESULT>(E_NOTIMPL); });
  return bound(color, opaqueBlend);
}

HRESULT DwmIsCompositionEnabledDynamic(BOOL* enabled) {
  using F = HRESULT (*)(BOOL*);
  static F bound = Bind<F>({{&g_dwmapi, u"dwmapi.dll"}}, &g_dwmapi, "DwmIsCompositionEnabled",
                           [](BOOL*) -> HRESULT { return Missing<HRESULT>(E_NOTIMPL); });
  return bound(enabled);
}

HRESULT DwmFlushDynamic() {
  using F = HRESULT (*)();
  static F bound =
      Bind<F>({{&g_dwmapi, u"dwmapi.dll"}}, &g_dwmapi, "DwmFlush", []() -> HRESULT { return Missing<HRESULT>(E_NOTIMPL); });
  return bound();
}

GetProcessDEPPolicyFunction GetProcessDEPPolicyDynamic() {
  static GetProcessDEPPolicyFunction bound = Bind<GetProcessDEPPolicyFunction>(
      {{&g_kernel32, u"Kernel32.dll"}, {&g_shell32, u"Shell32.dll"}}, &g_kernel32, "GetProcessDEPPolicy",
      [](HANDLE, LPDWORD, BOOL*) -> BOOL { return Missing<BOOL>(FALSE); });
  return bound;
}

HRESULT SetCurrentProcessExplicitAppUserModelIDDynamic(LPCWSTR id) {
  using F = HRESULT (*)(LPCWSTR);
  static F bound = Bind<F>({{&g_kernel32, u"Kernel32.dll"}, {&g_shell32, u"Shell32.dll"}}, &g_shell32,
                           "SetCurrentProcessExplicitAppUserModelID",
                           [](LPCWSTR) -> HRESULT { return Missing<HRESULT>(E_NOTIMPL); });
  return bound(id);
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
