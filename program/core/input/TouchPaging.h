// Touch paging, the second mode of the pointer gestures, for fingers, touchpads and the right
// button with Ctrl: a vertical drag scrolls the page with the pointer and lets it glide after the
// release (the touch scroll), a sideways one hands over to the touch slider that pages through
// the tabs, and the drag's shape is matched against fixed rules whose action's picture follows
// the drag and runs at the release. Also the wheel swipe down then right that closes the tab, and
// hold-and-go: a press held still on a link opens it as a middle click would.
// Owned by the input handler. The scroll state is under its own lock, since the hooks start and
// calm the scroll on whichever thread retrieves the pointer message; every task runs on the UI
// thread. Owns the embedded touch slider and the hold record it shares with a waiting task.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GestureStrokes.h"
#include "HelperChannel.h"
#include "TouchSliderWindow.h"
#include "core_library/RefHolder.h"

namespace input {

// The action of the fixed rules for a drag's cleaned strokes; empty below 100 pixels in all or
// when no rule holds. history: the back and forward shapes are offered; swapped: they trade
// their actions.
std::u16string MatchTouchPagingRules(const std::vector<Stroke>& strokes, bool history, bool swapped);
// No stroke longer than three times the shortest, unless the first such one is the last.
bool IsBalancedGesture(const std::vector<Stroke>& strokes);
// No stroke longer than four times the average.
bool IsRoundGesture(const std::vector<Stroke>& strokes);
// One clockwise turn on the screen, or two (with up to two stray letters on the second).
bool IsCircleGesture(const std::vector<Stroke>& strokes);
bool IsDoubleCircleGesture(const std::vector<Stroke>& strokes);

// The letters of wheel turns that come without a pause of more than 500 ms.
class WheelSwipe {
 public:
  // Adds a turn (wheel units; down and right positive); true when the letters became "DR", after
  // which they start again.
  bool Turn(int dx, int dy, DWORD now);

 private:
  std::u16string letters_;
  int x_ = 0, y_ = 0;
  DWORD last_ = 0;
};

class TouchPaging final : public tab::TouchSliderOwner {
 public:
  // What touch paging reads of its owner, on the calling thread.
  struct Reads {
    std::function<std::vector<Stroke>()> strokes;  // the drag's cleaned strokes
    std::function<bool()> touching;                // a finger touches
    std::function<bool()> rightHeld;               // the right button is held
    std::function<int()> mode;                     // the gesture mode (2: touch paging)
    std::function<RECT()> pageRect;                // the page area in screen coordinates
  };

  TouchPaging(HelperChannel* channel, Reads reads);
  ~TouchPaging();

  POINT LastTouchPoint() override;
  DWORD InputStateWord(int index) override;
  void ClearTouchBit() override;
  void SetLastTouchPoint(POINT point);
  // A contact went down or up (WM_TOUCH): the touch word, and the slider's start point.
  void NoteTouchContact(bool down);

  // Any thread. Start answers whether a scroll began (one that runs goes on unchanged).
  bool StartTouchScroll(POINT point);
  void StopTouchScroll();
  bool IsScrolling() const;
  // A button press stops the glide; a tab change also ends the scroll at its next tick; a wheel
  // turn only lets it end once nothing is held.
  void ZeroVelocities();
  void Calm();
  void WheelTurned();
  // UI thread, every 10 ms while the scroll runs.
  void TouchScrollTick();

  // UI thread. The picture of the action a mode-2 drag would run, after each step.
  void ShowIndicatorFor(const std::u16string& action, HWND window);
  // The release of a mode-2 drag with its matched action: hides the picture and runs the action;
  // false without TaskService.
  bool Finish(const std::u16string& action);
  void HideActionIndicator(int interval, bool shrink);
  // The wheel swipe; true when it closed the tab. Then the horizontal wheel's task.
  bool WheelGesture(int dx, int dy);
  void OnHWheelTask(WPARAM wParam, LPARAM lParam);
  bool ScrollTouchSlider(POINT point, int delta, bool forward);

  // Hold-and-go, from a left press over the page (any thread) and cancelled by its release or
  // another button.
  void StartHoldAndGo(int delay);
  void CancelHoldAndGo();

  tab::TouchSliderWindow* Slider() const { return slider_.Get(); }

 private:
  struct HoldRecord {
    POINT start{};
    bool cancelled = false;
  };
  struct TickStep {
    int ix = 0, iy = 0;
    POINT at{};
    bool scroll = true;
  };
  bool ComputeTick(TickStep* step, bool* slide);
  void ScrollPage(const TickStep& step);
  void HoldAndGo(const std::shared_ptr<HoldRecord>& record);
  void ResetSliderTotal();

  HelperChannel* channel_;
  Reads reads_;
  ComPtr<tab::TouchSliderWindow> slider_;
  mutable std::mutex lock_;
  POINT touchPoint_{};
  // The touch scroll.
  bool running_ = false, fling_ = false;
  POINT last_{};
  POINT scrolled_{};
  double accumulatedX_ = 0, accumulatedY_ = 0, velocityX_ = 0, velocityY_ = 0;
  int verticalTravel_ = 0, horizontalTravel_ = 0;
  double carryX_ = 0, carryY_ = 0;  // under a pixel, kept from one scroll to the next
  std::u16string shownAction_;
  WheelSwipe wheel_;
  std::shared_ptr<HoldRecord> hold_;
};

}  // namespace input
