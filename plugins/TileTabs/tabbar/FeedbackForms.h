// The strip's gesture feedback: THoldAndGoFeedbackForm, an icon that jumps at the pointer when
// the core starts a hold-and-go gesture and fades away; and TFlickWipeFeedbackWindow, the picture
// over a tab that is being flicked down to close it. Both show without taking the focus. UI
// thread; the tab bar frame owns them.
#pragma once

#include <array>

#include "framework/FloatAnimation.h"
#include "framework/TimerService.h"
#include "images/TabbarImageRes.h"
#include "tabbar/BaseForm.h"

class THoldAndGoFeedbackForm final : public TBaseFormXE7 {
 public:
  // What restarts the fade-out, whatever the jump is doing.
  static constexpr UINT kRestartFadeOut = 0x8071;
  static constexpr int kSize = 64;

  THoldAndGoFeedbackForm(TTabbarImageRes* imageRes, HWND parentHandle);
  ~THoldAndGoFeedbackForm() override;

  // The icon's bottom edge 8 pixels below the screen point; it jumps after 200 ms.
  void StartHoldAndGo(POINT point);
  POINT Origin() const { return Origin_; }
  double YPositionOffset() const { return YPositionOffset_; }
  // Moves the window by the offset from its origin, upwards for negative values.
  void SetYPositionOffset(double offset);
  double ImageOpacity() const { return opacity_; }

 private:
  void Paint(HDC dc, const RECT& client) override;
  bool WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void SetOpacity(double opacity);
  void StartFadeOut();

  TTabbarImageRes* ImageRes_;
  HWND ParentHandle_;
  POINT Origin_{};
  double YPositionOffset_ = 0;
  double opacity_ = 1;
  TMMTimer tmStart_;  // on a service of its own: the toolkit registers none for a plain TTimer
  std::array<TFloatAnimation, 4> jumps_;
  TFloatAnimation FadeoutFloatAnimation_;
};

class TFlickWipeFeedbackWindow final : public TBaseFormXE7 {
 public:
  static constexpr int kWidth = 100, kHeight = 67;
  TFlickWipeFeedbackWindow(TTabbarImageRes* imageRes, HWND parentHandle);
  // Over the tab whose top-left corner is at the screen point, a pixel left and down.
  void ShowAt(POINT tabTopLeft);

 private:
  void Paint(HDC dc, const RECT& client) override;
  TTabbarImageRes* ImageRes_;
  HWND ParentHandle_;
};
