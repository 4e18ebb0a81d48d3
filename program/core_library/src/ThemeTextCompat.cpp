#include "core_library/ThemeTextCompat.h"

#include <mutex>

#include "platform/kernel.h"

namespace {

using DrawThemeTextExFunction = HRESULT (*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, LPRECT, const DTTOPTS*);

HRESULT MissingDrawThemeTextEx(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, LPRECT, const DTTOPTS*) {
  SetLastError(0xE0000001);
  return E_NOTIMPL;
}

std::once_flag g_bindOnce;
DrawThemeTextExFunction g_drawThemeTextEx = MissingDrawThemeTextEx;

}  // namespace

HRESULT DrawThemeTextExCompat(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text, int length, DWORD flags,
                              LPRECT rect, const DTTOPTS* options) {
  std::call_once(g_bindOnce, [] {
    // The library stays loaded for the rest of the process once it is found.
    HMODULE uxtheme = GetModuleHandleW(u"uxtheme.dll");
    if (!uxtheme) uxtheme = LoadLibraryW(u"uxtheme.dll");
    if (!uxtheme) return;
    if (FARPROC function = GetProcAddress(uxtheme, "DrawThemeTextEx"))
      g_drawThemeTextEx = reinterpret_cast<DrawThemeTextExFunction>(function);
  });
  return g_drawThemeTextEx(theme, dc, partId, stateId, text, length, flags, rect, options);
}
