// The library's colour-set classes. In this system they are inert: the library makes none of
// them (YyxGetColorManager and its siblings answer null) and every operation is empty or
// answers 0 or false, so a caller asking for a colour gets 0 or takes its own fallback.
// UI thread.
#pragma once

#include <vector>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"

class YYX_API YColorManager : public YObject {
 public:
  YColorManager();
  void Initialize();
  void Finalize();
  void OnSysColorChange();
  void OnThemeChanged();
  bool GetThemeColor();

 protected:
  COLORREF GetColor(int colorId, int index);

 private:
  DWORD m_colors[24];
};

class YYX_API YColorManager2 : public YObject {
 public:
  YColorManager2();
  ~YColorManager2() override;
  void Initialize();
  void Finalize();
  void LoadSysColors();
  void OnSkinChanged();
  void OnSysColorChange();
  void OnThemeChanged();
  void ResetColors();
  void SetSkinColor(int colorId, COLORREF color);
  COLORREF GetColor(int colorId, int index, HWND window, const WCHAR* classList, int part);
  // Always null: menus keep no window of the manager's.
  HWND GetMenuWindowHandle();

 private:
  struct ColorGroup {
    DWORD value;
    BYTE first[16];
    BYTE second[16];
  };
  std::vector<DWORD> m_colors;
  ColorGroup m_groups[4];
};

class YYX_API YColorManager3 : public YObject {
 public:
  YColorManager3();
  ~YColorManager3() override;
  void Initialize();
  void Finalize();
  void LoadSysColors();
  void LoadThemeColors();
  void OnSkinChanged();
  void OnSysColorChange();
  void OnThemeChanged();
  void ResetColors();
  void SetSkinColor(int colorId, COLORREF color);
  COLORREF GetColor(int colorId, int index, HWND window, const WCHAR* classList, int part);
  int GetColorType(int colorId);
  COLORREF GetSysColor(int index);

 private:
  DWORD m_state;
  std::vector<DWORD> m_lists[5];
};
