#include "core_library/ThemeTextCompat.h"

#include "platform/kernel/module.h"

HRESULT DrawThemeTextExCompat(HTHEME theme, HDC dc, int partId, int stateId, LPCWSTR text, int length, DWORD flags,
                              LPRECT rect, const DTTOPTS* options) {
  using Signature = HRESULT(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, LPRECT, const DTTOPTS*);
  // The library stays loaded for the rest of the process once it is found.
  static tw::OptionalLibrary uxtheme{u"uxtheme.dll"};
  static tw::OptionalFunction<Signature> slot;
  return slot.Get({&uxtheme}, "DrawThemeTextEx", &tw::AbsentFunction<Signature>::Answer<E_NOTIMPL>)(
      theme, dc, partId, stateId, text, length, flags, rect, options);
}
