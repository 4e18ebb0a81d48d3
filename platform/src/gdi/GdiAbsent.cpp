// The absent answers of DWM, Direct2D, DirectWrite and visual styles.
#include "platform/gdi/absent.h"

#include <cstdint>
#include <mutex>

// The query succeeds and says composition is off, so callers see a valid answer and not a failed
// call.
HRESULT DwmIsCompositionEnabled(BOOL* enabled) {
  if (!enabled) return E_INVALIDARG;
  *enabled = FALSE;
  return S_OK;
}

// FALSE tells the window procedure that the message was not handled and its own processing should
// go on.
BOOL DwmDefWindowProc(HWND, UINT, WPARAM, LPARAM, LRESULT* result) {
  if (result) *result = 0;
  return FALSE;
}

// These calls leave their output parameters unwritten, so a caller must check the HRESULT before
// reading them.
HRESULT DwmExtendFrameIntoClientArea(HWND, const MARGINS*) { return E_NOTIMPL; }
HRESULT DwmSetWindowAttribute(HWND, DWORD, LPCVOID, DWORD) { return E_NOTIMPL; }
HRESULT DwmGetWindowAttribute(HWND, DWORD, LPVOID, DWORD) { return E_NOTIMPL; }
HRESULT DwmGetColorizationColor(DWORD*, BOOL*) { return E_NOTIMPL; }
HRESULT DwmEnableMMCSS(BOOL) { return E_NOTIMPL; }
HRESULT DwmSetIconicThumbnail(HWND, HBITMAP, DWORD) { return E_NOTIMPL; }
HRESULT DwmSetIconicLivePreviewBitmap(HWND, HBITMAP, POINT*, DWORD) { return E_NOTIMPL; }
HRESULT DwmInvalidateIconicBitmaps(HWND) { return E_NOTIMPL; }

// The pointer is cleared as well, for callers that test it and not the HRESULT.
HRESULT D2D1CreateFactory(int, REFIID, const void*, void** factory) {
  if (factory) *factory = nullptr;
  return E_NOTIMPL;
}

HRESULT DWriteCreateFactory(int, REFIID, void** factory) {
  if (factory) *factory = nullptr;
  return E_NOTIMPL;
}

namespace {

constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);  // HRESULT_FROM_WIN32(ERROR_NOT_FOUND)

// The one theme handle of a test's visual style; never a real object.
HTHEME const kTestTheme = reinterpret_cast<HTHEME>(static_cast<std::uintptr_t>(0x7E5E0001));

// Guards the settings object. VisualStyle returns a bare reference, so its callers hold this lock
// while they use it.
std::mutex g_visualStyleLock;
tw::VisualStyleSettings& VisualStyle() {
  static tw::VisualStyleSettings settings;
  return settings;
}

// Takes the lock itself, and std::mutex is not recursive: calling this or IsTestTheme with the
// lock held would deadlock.
bool Active() {
  std::lock_guard<std::mutex> lock(g_visualStyleLock);
  return VisualStyle().active;
}

// The handle stops being valid as soon as the settings turn inactive, even if it was opened
// before.
bool IsTestTheme(HTHEME theme) { return theme == kTestTheme && Active(); }

}  // namespace

namespace tw {

// Returns a copy made under the lock, so later changes do not reach the caller's settings.
VisualStyleSettings CurrentVisualStyleSettings() {
  std::lock_guard<std::mutex> lock(g_visualStyleLock);
  return VisualStyle();
}

void SetVisualStyleSettings(const VisualStyleSettings& settings) {
  std::lock_guard<std::mutex> lock(g_visualStyleLock);
  VisualStyle() = settings;
}

}  // namespace tw

// Nothing is allocated: each successful call gives the same handle, whatever class list was named.
HTHEME OpenThemeData(HWND, LPCWSTR classList) {
  if (Active() && classList) return kTestTheme;
  // What uxtheme answers while visual styles are off.
  SetLastError(static_cast<DWORD>(kNotFound));
  return nullptr;
}

// Null closes without error, but the test handle gives E_HANDLE once the style is inactive.
HRESULT CloseThemeData(HTHEME theme) {
  if (!theme || IsTestTheme(theme)) return S_OK;
  return E_HANDLE;
}
BOOL IsThemeActive() { return Active() ? TRUE : FALSE; }
BOOL IsAppThemed() { return Active() ? TRUE : FALSE; }

HRESULT DrawThemeText(HTHEME theme, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*) {
  return IsTestTheme(theme) ? S_OK : E_HANDLE;
}

HRESULT DrawThemeBackground(HTHEME theme, HDC, int, int, const RECT* rect, const RECT*) {
  if (!IsTestTheme(theme)) return E_HANDLE;
  return rect ? S_OK : E_POINTER;
}

// The content rectangle is the full bounds, with no border taken off.
HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC, int, int, const RECT* bounds, RECT* content) {
  if (!IsTestTheme(theme)) return E_HANDLE;
  if (!bounds || !content) return E_POINTER;
  *content = *bounds;
  return S_OK;
}

// Looks up by property alone, ignoring part and state; the first matching entry wins. The handle
// check must precede the lock because it takes the same mutex.
HRESULT GetThemeColor(HTHEME theme, int, int, int property, COLORREF* colour) {
  if (!IsTestTheme(theme)) return E_HANDLE;
  if (!colour) return E_POINTER;
  std::lock_guard<std::mutex> lock(g_visualStyleLock);
  for (const auto& entry : VisualStyle().colours)
    if (entry.first == property) {
      *colour = entry.second;
      return S_OK;
    }
  return kNotFound;
}
