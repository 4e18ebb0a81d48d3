// YThemeManager: access to the visual-styles library, loaded by name and never linked. Where it
// is missing, incomplete or inactive the manager reports itself not loaded and callers draw the
// classic way. Made and initialised by YyxInit, finalised and deleted by YyxTerminate. UI
// thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"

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

 private:
  HMODULE m_hUxTheme;
};
