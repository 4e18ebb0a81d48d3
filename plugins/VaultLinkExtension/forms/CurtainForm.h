// The dark translucent cover over the browser area that stays up, modal, while a dialog runs on
// it: the dialog is run from inside the curtain's modal loop and the curtain goes when the
// dialog's procedure returns, also when it fails. UI thread; made for one use.
#pragma once

#include <functional>

#include "forms/FormBase.h"

class TBriskCurtainForm : public TVaultLinkForm {
 public:
  using TProcedure = std::function<void(TBriskCurtainForm& curtain)>;
  // How dark the cover is over the page (its constant alpha) and its colour.
  static constexpr BYTE kCurtainAlpha = 128;
  static constexpr COLORREF kCurtainColour = RGB(0, 0, 0);

  // Shows the curtain over `rc` (screen coordinates) and runs the procedure in its loop.
  void Execute(HWND owner, const RECT& rc, TProcedure procedure);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  TProcedure procedure_;
  static constexpr UINT_PTR kTriggerTimer = 1;
};
