// Desktop composition, Direct2D, DirectWrite and visual styles are not present here: each
// entry point answers the way Windows answers when the feature is off or missing, so that the
// system's own GDI fall-back paths run. Tests may report a visual style as active (see
// VisualStyleSettings) to reach the code that runs under one; nothing is drawn by it.
#pragma once

#include <utility>
#include <vector>

#include "platform/gdi/types.h"

using HTHEME = HANDLE;
struct MARGINS {
  int cxLeftWidth;
  int cxRightWidth;
  int cyTopHeight;
  int cyBottomHeight;
};

// Composition is off: S_OK with FALSE (E_INVALIDARG for a null flag).
TW_PLATFORM_API HRESULT DwmIsCompositionEnabled(BOOL* enabled);
// The rest of the desktop window manager is not there: E_NOTIMPL, or FALSE for the window
// procedure hook (which never handles a message).
TW_PLATFORM_API BOOL DwmDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
TW_PLATFORM_API HRESULT DwmExtendFrameIntoClientArea(HWND window, const MARGINS* margins);
TW_PLATFORM_API HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size);
TW_PLATFORM_API HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, LPVOID value, DWORD size);
TW_PLATFORM_API HRESULT DwmGetColorizationColor(DWORD* color, BOOL* opaqueBlend);
TW_PLATFORM_API HRESULT DwmEnableMMCSS(BOOL enable);
TW_PLATFORM_API HRESULT DwmSetIconicThumbnail(HWND window, HBITMAP bitmap, DWORD flags);
TW_PLATFORM_API HRESULT DwmSetIconicLivePreviewBitmap(HWND window, HBITMAP bitmap, POINT* clientOrigin, DWORD flags);
TW_PLATFORM_API HRESULT DwmInvalidateIconicBitmaps(HWND window);

// Direct2D and DirectWrite factories cannot be made: E_NOTIMPL and a null factory.
TW_PLATFORM_API HRESULT D2D1CreateFactory(int factoryType, REFIID riid, const void* options, void** factory);
TW_PLATFORM_API HRESULT DWriteCreateFactory(int factoryType, REFIID iid, void** factory);

// Visual styles are off: no theme data, classic drawing. With a test's active visual style,
// IsThemeActive and IsAppThemed answer TRUE, OpenThemeData gives one theme for every class list,
// GetThemeColor answers the colours the test set (E_NOTFOUND for others), the content rectangle
// is the whole rectangle and drawing succeeds without drawing.
TW_PLATFORM_API HTHEME OpenThemeData(HWND window, LPCWSTR classList);
TW_PLATFORM_API HRESULT CloseThemeData(HTHEME theme);
TW_PLATFORM_API BOOL IsThemeActive();
TW_PLATFORM_API BOOL IsAppThemed();
TW_PLATFORM_API HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int length, DWORD flags,
                                      DWORD flags2, const RECT* rect);
TW_PLATFORM_API HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                            const RECT* clip);
TW_PLATFORM_API HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state, const RECT* bounds,
                                                      RECT* content);
TW_PLATFORM_API HRESULT GetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* colour);
// A control's request for another theme class (the explorer look): S_OK, and the control keeps
// the classic drawing.
TW_PLATFORM_API HRESULT SetWindowTheme(HWND hwnd, LPCWSTR subAppName, LPCWSTR subIdList);

namespace tw {

// What the platform reports about visual styles; off unless a test turns it on
// (tw::testing::ScopedVisualStyle). The colours are by theme colour property (TMT_*), the same
// for every class, part and state.
struct VisualStyleSettings {
  bool active = false;
  std::vector<std::pair<int, COLORREF>> colours;
};
TW_PLATFORM_API VisualStyleSettings CurrentVisualStyleSettings();
TW_PLATFORM_API void SetVisualStyleSettings(const VisualStyleSettings& settings);

}  // namespace tw
