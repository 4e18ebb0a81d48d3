// YThemeManager: access to the visual-styles library, loaded by name and never linked. It
// reports whether visual styles are in use and keeps, per window, the theme handles opened for
// it, so that drawing names a window and an index and every handle can be reopened when the
// system theme changes. Where the library is missing, incomplete or inactive the manager
// reports itself not loaded and callers draw the classic way. Made and initialised by YyxInit,
// finalised and deleted by YyxTerminate. UI thread.
#pragma once

#include <vector>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"
#include "platform/gdi/absent.h"

struct DTTOPTS;
struct BP_PAINTPARAMS;
using HPAINTBUFFER = HANDLE;

// One opened theme: its handle (null when opening failed), the window and the class list.
class YYX_API YThemeMap {
 public:
  YThemeMap();
  YThemeMap(const YThemeMap& other);
  YThemeMap& operator=(const YThemeMap& other);
  ~YThemeMap();

  HTHEME m_hTheme;
  HWND m_hWnd;
  YString m_strClassList;
};

class YYX_API YThemeManager : public YObject {
 public:
  YThemeManager();
  ~YThemeManager() override;
  YThemeManager(const YThemeManager&) = delete;
  YThemeManager& operator=(const YThemeManager&) = delete;

  // Loads "UXTHEME.DLL" with its required functions (kept only while themes are active) and
  // keeps "dwmapi.dll" loaded for the desktop-window-manager access.
  void Initialize();
  // Unloads both libraries.
  void Finalize();
  bool IsLoaded() const { return m_hUxTheme != nullptr; }
  // Reloads the library and reopens every recorded theme, keeping the entries' order.
  void ThemeChanged();

  // The window's theme index counts its entries from 0 in order of opening; a window or index
  // without an entry draws with a null theme.
  bool IsThemeEnabled(HWND window) const;
  // Records an entry whether or not a handle was obtained; true when one was.
  bool OpenThemeData(HWND window, const WCHAR* classList);
  HRESULT CloseThemeData(HWND window);
  int GetThemeCount(HWND window) const;
  HRESULT DrawThemeBackground(HWND window, HDC dc, int part, int state, const RECT* rect, const RECT* clip,
                              int index);
  HRESULT DrawThemeText(HWND window, HDC dc, int part, int state, const WCHAR* text, int count, DWORD flags,
                        DWORD flags2, const RECT* rect, int index);
  HRESULT DrawThemeTextEx(HWND window, HDC dc, int part, int state, const WCHAR* text, int count, DWORD flags,
                          RECT* rect, const DTTOPTS* options, int index);
  HRESULT GetThemeBackgroundContentRect(HWND window, HDC dc, int part, int state, const RECT* bounds, RECT* content,
                                        int index);
  bool IsClientThemed();
  HRESULT GetThemeColor(HWND window, int part, int state, int property, COLORREF* color, int index);
  COLORREF GetColor(HWND window, int property, int systemColorIndex);
  HRESULT SetWindowTheme(HWND window, const WCHAR* subAppName, const WCHAR* subIdList);
  HRESULT DrawThemeIconOnGlass(HWND window, HDC dc, HICON icon, const RECT* rect, int index);
  HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size);
  HRESULT GetThemeSysFont(HTHEME theme, int fontId, LOGFONTW* font);
  HRESULT GetThemeSysFont(HWND window, int fontId, LOGFONTW* font, int index);
  HRESULT BufferedPaintInit();
  HRESULT BufferedPaintUnInit();
  HPAINTBUFFER BeginBufferedPaint(HDC dc, const RECT* rect, int format, BP_PAINTPARAMS* parameters, HDC* paintDc);
  HRESULT EndBufferedPaint(HPAINTBUFFER buffer, BOOL updateTarget);

 protected:
  HTHEME FindTheme(const std::vector<YThemeMap>& list, HWND window, int index) const;

 private:
  // An optional function of the library, looked up once per load.
  void* OptionalFunction(int slot, const char* name);
  void* Required(int slot) const { return m_required[slot]; }
  HTHEME OpenHandle(HWND window, const WCHAR* classList);

  std::vector<YThemeMap> m_themes;
  HMODULE m_hUxTheme;
  void* m_required[6];
  bool m_optionalResolved[11];
  void* m_optional[11];
};
