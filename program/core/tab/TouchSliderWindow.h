// The touch slider: pages through the tabs of the current group with a horizontal swipe or
// scroll, showing a strip of page pictures over the page area that springs to the nearest page.
// Start, the tick, the picture task, the new-tab task and the clean-up run on the UI thread; the
// slide loop, its window and its painting run on one TaskService worker. What both threads
// touch (the slide list with its pictures, the motion, the scroll total) is under one lock and
// the flags are atomic; the worker hands its calls of UI-thread services to the UI thread.
// Owned by the input handler, which it reads the touch point and input state from.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TouchSlideMotion.h"
#include "core_library/RefHolder.h"
#include "core_library/YzWindow.h"
#include "platform/user.h"

namespace tab {

// What the slider reads of the input handler that owns it.
class TouchSliderOwner {
 public:
  virtual POINT LastTouchPoint() = 0;
  // The shared input-state words written by the input helper (0 and 1: button masks, 2: the
  // touch bit 0x10000).
  virtual DWORD InputStateWord(int index) = 0;
  virtual void ClearTouchBit() = 0;

 protected:
  ~TouchSliderOwner() = default;
};

struct SlideItem {
  int tabIndex = 0;
  bool pictureReady = false;
  bool siteUpdatesPage = false;
  std::u16string tabId;
  UnknownPtr picture;  // the bitmap of the tab's "snapshot-image", or none
};

class TouchSliderWindow : public YzWindow {
 public:
  explicit TouchSliderWindow(TouchSliderOwner* owner);

  // UI thread. True also when nothing started because the indicator is shown or a slide runs;
  // false when the page area or a service is missing.
  bool Start(int screenX, int screenY, bool preferLater);
  bool IsSliding() const { return running_; }
  // The horizontal scroll accumulator; it restarts at 0 after 300 ms without an access.
  bool AddScrollDelta(int delta);
  int GetScrollDelta();
  void SetIndicatorShown(bool shown) { indicatorShown_ = shown; }
  void TakeStartPointFromTouch();

  // The slides of the active tab's group; the current page is the active tab's.
  void BuildSlides(bool preferLater);
  // UI thread, every 100 ms: activates the tab under the target page, acknowledges an ended slide.
  void OnMainThreadTick();
  // UI thread, every 10 ms: the picture of the unpictured page nearest the start page.
  void CreateNextSlideImage();
  void OpenPulledNewTab();
  // One frame of the slide loop, under the lock; true when a pull opened a new page.
  bool SlideFrame(const TouchSlideFrameInput& input);
  void BeginMotion(int startX, int pageStep, DWORD now);

  // For the tests and the drawing: copies taken under the lock.
  std::vector<SlideItem> Slides() const;
  TouchSlideMotion Motion() const;
  void SetWantPictures(bool wanted) { picturesWanted_ = wanted; }
  void SetRunningForTesting(bool running) { running_ = running; }
  void SetEndPendingForTesting() { endPending_ = true; }
  bool EndPending() const { return endPending_; }

 private:
  ~TouchSliderWindow() override;
  void RunSlide();
  void OnPaint(HWND window);
  int StartX() const;
  bool RightButtonDown();
  // Runs on the UI thread through TaskService: the window order and z-order services are the
  // UI thread's.
  void OnUiThread(std::function<void()> work);

  TouchSliderOwner* owner_;
  mutable std::mutex lock_;  // slides_, motion_, scrollTotal_, lastScrollTime_, startPoint_
  std::vector<SlideItem> slides_;
  TouchSlideMotion motion_;
  int scrollTotal_ = 0;
  DWORD lastScrollTime_ = 0;
  int pictureStart_ = 0;
  bool preferLater_ = false;

  std::atomic<bool> running_{false};
  std::atomic<bool> endPending_{false};
  std::atomic<bool> picturesWanted_{false};
  std::atomic<bool> indicatorShown_{false};
  std::atomic<bool> pullNewTab_{false};
  std::atomic<bool> pictureBusy_{false};
  POINT startPoint_{};
  RECT pageArea_{};
  HWND sliderWindow_ = nullptr;  // the slide thread's
};

}  // namespace tab
