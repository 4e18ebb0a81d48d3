// "colormanager.yx": a thin forwarder to the skin manager's colour table for old-interface code
// that loads it by file name. Each call asks the host for the skin manager and its colour
// interface and holds them only for the call. UI thread.
#pragma once

#include "modules/LegacyModule.h"

// It answers the skin manager's colour interface under that interface's id; every call goes on to
// the skin manager, and answers 0 when the skin manager cannot be reached.
class ColorManagerModule final : public LegacyModule<ColorManagerModule, ModuleInterface<YISkinColors>> {
 public:
  ColorManagerModule();
  int STDMETHODCALLTYPE GetColorSource(int colorId) override;
  COLORREF STDMETHODCALLTYPE GetColor(int colorId) override;
  void STDMETHODCALLTYPE RefreshSystemColors() override;
  void STDMETHODCALLTYPE RefreshThemeColors() override;
  void STDMETHODCALLTYPE ResolveColors() override;
  void STDMETHODCALLTYPE SetThemeWindow(HWND window) override;
  HWND STDMETHODCALLTYPE GetThemeWindow() override;
  bool STDMETHODCALLTYPE IsThemeActive() override;

 private:
  ~ColorManagerModule() override = default;
};
