// "colormanager.yx": a thin forwarder to the skin manager's colour table for old-interface code
// that loads it by file name. Each call asks the host for the skin manager and its colour
// interface and holds them only for the call. UI thread.
#pragma once

#include "modules/LegacyModule.h"

// The first two members of the skin manager's colour interface, under the same id.
class YIColorManagerModule : public YIPlugin {
 public:
  // 0 when the skin manager cannot be reached.
  virtual int STDMETHODCALLTYPE GetColorSource(int colorId) = 0;
  virtual COLORREF STDMETHODCALLTYPE GetColor(int colorId) = 0;
};
TW_DECLARE_INTERFACE_ID(YIColorManagerModule, "6C3DEE9F-03DB-4672-81B3-CB929D80F6B9")

class ColorManagerModule final : public LegacyModule<YIColorManagerModule> {
 public:
  ColorManagerModule();
  int STDMETHODCALLTYPE GetColorSource(int colorId) override;
  COLORREF STDMETHODCALLTYPE GetColor(int colorId) override;

 private:
  ~ColorManagerModule() override = default;
};
