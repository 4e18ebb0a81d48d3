// TTabScrollBox, the strip's sideways scroll box: one coordinate of view (ViewportX, kept
// within 0 and the content's overflow), the wheel always sideways by a fifth of the viewport per
// notch, and a drag with inertia that only touch input starts. The inertia runs on a 5 ms
// multimedia timer, so it follows the platform's replaceable clock. It owns no control: the frame
// feeds it the pointer and listens to its changes. UI thread.
#pragma once

#include <functional>

#include "framework/TimerService.h"

class TTabScrollBox {
 public:
  TTabScrollBox();
  ~TTabScrollBox();
  TTabScrollBox(const TTabScrollBox&) = delete;
  TTabScrollBox& operator=(const TTabScrollBox&) = delete;

  // The viewport's width; the content's width comes from OnGetContentWidth (the box's own
  // width without a handler).
  double Width = 0;
  std::function<double()> OnGetContentWidth;

  double ViewportX() const { return viewportX_; }
  // Limited to 0 .. MaxViewportX.
  void SetViewportX(double x);
  double MaxViewportX() const;

  // One wheel message of `delta` (120 a notch, positive away from the user): the view moves
  // by -(delta / 120) x Width / 5. True when it moved; OnAfterMouseWheel follows either way.
  bool MouseWheel(int delta);

  // A drag of the view (touch only): the view follows the pointer; the release goes on with the
  // velocity of the last moves, slowing down, when inertia is on.
  void AniMouseDown(double x);
  void AniMouseMove(double x);
  void AniMouseUp(double x);
  bool Pressed() const { return pressed_; }
  // Whether the view moved since the press.
  bool Moved() const { return moved_; }
  // Whether the view runs on by itself after a release.
  bool Scrolling() const { return inertiaTimer_.Enabled(); }
  void StopScrolling();

  bool Animation = true;  // inertia after a release
  int Interval() const { return inertiaTimer_.Interval(); }
  void SetInterval(int ms);

  std::function<void(double oldX, double newX)> OnViewportPositionChange;
  std::function<void()> OnAfterMouseWheel;
  std::function<void()> OnAniMouseMove;
  std::function<void(bool scrolling)> OnScrollingChanged;

 private:
  void Tick();
  void SetScrolling(bool scrolling);

  double viewportX_ = 0;
  bool pressed_ = false;
  bool moved_ = false;
  double pressX_ = 0, pressViewport_ = 0;
  double lastX_ = 0;
  DWORD lastMove_ = 0;
  double velocity_ = 0;  // content pixels per second, positive moves the view right
  DWORD lastTick_ = 0;
  TMMTimer inertiaTimer_;
};
