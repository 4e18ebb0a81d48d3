// YProgressBar: the system progress bar, painted by the host's skin when the skin has pictures
// for it. UI thread only.
#pragma once

#include "ombrixlib/YWnd.h"

class YYX_API YProgressBar : public YWnd {
 public:
  YProgressBar();
  ~YProgressBar() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  using YWnd::Create;
  virtual bool Create(DWORD style, const RECT* rect, HWND parent, UINT id);

  // The skin module has progress-bar pictures.
  bool UseSkin();
  bool OnEraseBkgnd(HDC dc);
  void OnPaint(HDC dc);
  // The static edge goes with the skin or the theme library and comes back without them.
  void UpdateSysColor();
};
