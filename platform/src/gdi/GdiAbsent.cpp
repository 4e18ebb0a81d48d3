// The absent answers of DWM, Direct2D, DirectWrite and visual styles.
#include "platform/gdi/absent.h"

HRESULT DwmIsCompositionEnabled(BOOL* enabled) {
  if (!enabled) return E_INVALIDARG;
  *enabled = FALSE;
  return S_OK;
}

BOOL DwmDefWindowProc(HWND, UINT, WPARAM, LPARAM, LRESULT* result) {
  if (result) *result = 0;
  return FALSE;
}

HRESULT DwmExtendFrameIntoClientArea(HWND, const MARGINS*) { return E_NOTIMPL; }
HRESULT DwmSetWindowAttribute(HWND, DWORD, LPCVOID, DWORD) { return E_NOTIMPL; }
HRESULT DwmGetWindowAttribute(HWND, DWORD, LPVOID, DWORD) { return E_NOTIMPL; }
HRESULT DwmGetColorizationColor(DWORD*, BOOL*) { return E_NOTIMPL; }
HRESULT DwmEnableMMCSS(BOOL) { return E_NOTIMPL; }
HRESULT DwmSetIconicThumbnail(HWND, HBITMAP, DWORD) { return E_NOTIMPL; }
HRESULT DwmSetIconicLivePreviewBitmap(HWND, HBITMAP, POINT*, DWORD) { return E_NOTIMPL; }
HRESULT DwmInvalidateIconicBitmaps(HWND) { return E_NOTIMPL; }

HRESULT D2D1CreateFactory(int, REFIID, const void*, void** factory) {
  if (factory) *factory = nullptr;
  return E_NOTIMPL;
}

HRESULT DWriteCreateFactory(int, REFIID, void** factory) {
  if (factory) *factory = nullptr;
  return E_NOTIMPL;
}

HTHEME OpenThemeData(HWND, LPCWSTR) {
  // What uxtheme answers while visual styles are off.
  SetLastError(static_cast<DWORD>(0x80070490));  // HRESULT_FROM_WIN32(ERROR_NOT_FOUND)
  return nullptr;
}

HRESULT CloseThemeData(HTHEME theme) { return theme ? E_HANDLE : S_OK; }
BOOL IsThemeActive() { return FALSE; }
BOOL IsAppThemed() { return FALSE; }

HRESULT DrawThemeText(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*) { return E_HANDLE; }
