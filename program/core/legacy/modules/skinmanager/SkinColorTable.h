// The skin manager's 41 named colours in three layers: what the skin file sets, what the
// current visual style gives, and the system colours; the resolved colour of an id is the first
// layer that sets it (ids 36 to 41 fall back to the resolved colour of an earlier id before the
// theme and system layers). OmbrixLib's YyxGetColor and the colour manager module read it
// through the skin manager's YISkinColors. UI thread.
#pragma once

#include <array>

#include "platform/gdi.h"

inline constexpr COLORREF SkinColorUnset = 0xFF000000;
inline constexpr int kSkinColorCount = 41;

class SkinColorTable {
 public:
  // Ids 1 to 41; the [Colors] key of each id.
  static const char16_t* KeyOf(int id);

  // Empties every layer but the theme one, reloads theme and system colours and resolves.
  void Reset();
  void SetSkinColor(int id, COLORREF color);

  // 1 set by the skin, 2 by the visual style, 3 by the system only.
  int GetColorSource(int id) const;
  COLORREF GetColor(int id) const;
  void RefreshSystemColors();
  void RefreshThemeColors();
  void Resolve();
  void SetThemeWindow(HWND window) { themeWindow_ = window; }
  HWND GetThemeWindow() const { return themeWindow_; }
  bool IsThemeActive() const;

 private:
  using Layer = std::array<COLORREF, kSkinColorCount>;
  static bool Valid(int id) { return id >= 1 && id <= kSkinColorCount; }
  void LoadSystemColors();
  void LoadThemeColors();

  bool loaded_ = false;
  HWND themeWindow_ = nullptr;
  Layer resolved_ = Unset();
  Layer skin_ = Unset();
  Layer theme_ = Unset();
  Layer system_ = Unset();

  static Layer Unset() {
    Layer layer;
    layer.fill(SkinColorUnset);
    return layer;
  }
};
