// The action indicator: the picture of a recognised gesture's action, shown for a moment in the
// middle of the main window's browsing area in the overlay window "NotificationIndicator". It
// comes up and goes away in steps of a repeating 20 ms TaskService task. Member of the client
// widget factory, which hands it the gesture events; UI thread only. Owns the animation under
// way; the window is the widget system's, kept once made and parked off screen between uses.
#pragma once

#include <functional>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIValueObjects.h"
#include "platform/base.h"

namespace client {

// The picture's size during a shrinking hide, for the animation value x from 1 down to 0: 220,
// swelling to 264 at 0.97, back to 220 at 0.4 and below.
int IndicatorSizeCurve(double x);
// The opacity of the translucent frames for the animation value x (0 to 1): a multiple of 4
// from 0 to 252, rising fast at first.
int IndicatorFrameAlpha(double x);

class ActionIndicator {
 public:
  ActionIndicator() = default;
  ActionIndicator(const ActionIndicator&) = delete;
  ActionIndicator& operator=(const ActionIndicator&) = delete;
  ~ActionIndicator();

  // "TouchPaging.ShowActionIndicator" and "TouchPaging.HideActionIndicator"; E_FAIL without
  // parameters.
  HRESULT OnShow(YzIStringDictionary* parameters);
  HRESULT OnHide(YzIStringDictionary* parameters);

  // A new animation of the current picture over duration ms, after startDelay ms.
  void Animate(int startDelay, int duration, bool appearing, bool shrink);

  const std::u16string& image() const { return image_; }

 private:
  // Answers whether the animation goes on.
  using Step = std::function<bool(DWORD now)>;

  void StartAnimation(std::function<void()> onStart, Step step);
  void StopAnimation();
  void ShowWindow();
  void PlaceWindow();
  void ParkWindow();

  std::u16string image_;
  Step step_;
  bool startPending_ = false;
};

}  // namespace client
