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
#include "core_library/DibImage.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITaskService.h"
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
  // A copy of the tab's "snapshot-image", made on the UI thread and only read after that.
  std::shared_ptr<DibImage> picture;
};

// The skin's pictures of the strip, loaded once and kept for later slides; a picture that did
// not load is null and left out of the drawing.
struct TouchSliderImages {
  std::shared_ptr<DibImage> background;  // opaque
  std::shared_ptr<DibImage> gap;
  std::shared_ptr<DibImage> noPreview;  // opaque
  std::shared_ptr<DibImage> addPage;
};

class TouchSliderWindow : public YzWindow {
 public:
  explicit TouchSliderWindow(TouchSliderOwner* owner);
  // UI thread. The owner is going: a slide still running (the window may outlive it through a
  // reference of its own) then reads no touch state. Waits for a read of the slide thread that
  // is under way, so that the owner may go as soon as this returns.
  void DetachOwner();

  // UI thread. True also when nothing started because the indicator is shown or a slide runs;
  // false when the page area or a service is missing.
  bool Start(int screenX, int screenY, bool preferLater);
  bool IsSliding() const { return running_; }
  // Any thread. A wheel chord ran: a slide under way ends at its next frame (a slide that starts
  // later clears the request).
  void Abort() { abort_.exchange(true); }
  bool AbortRequested() const { return abort_; }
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
  // UI thread: the skin pictures not loaded yet, through GraphicResourceService.
  void LoadImages();
  // W: the page-area width plus the gap picture's width, less the page edge of 18 pixels.
  int PageStep(int areaWidth) const;
  // Composes the strip as it stands into `buffer` (at least PageStep(windowWidth) wide) for a
  // slider window of windowWidth x windowHeight. The slide thread's, or a test's.
  void DrawStrip(DibImage& buffer, int windowWidth, int windowHeight);

  // For the tests and the drawing: copies taken under the lock.
  std::vector<SlideItem> Slides() const;
  TouchSlideMotion Motion() const;
  void SetWantPictures(bool wanted) { picturesWanted_ = wanted; }
  void SetRunningForTesting(bool running) { running_ = running; }
  void SetEndPendingForTesting() { endPending_ = true; }
  void SetBarLayoutForTesting(bool bookmarkBarSetting, bool searchDockWasVisible);
  void SetMotionForTesting(const TouchSlideMotion& motion);
  bool EndPending() const { return endPending_; }

 private:
  ~TouchSliderWindow() override;
  void RunSlide();
  HWND OpenSlideWindow(HWND main, const ComPtr<TouchSliderWindow>& self);
  void RunSlidePass(HWND window, HWND main, const ComPtr<TouchSliderWindow>& self);
  void CloseSlideWindow(HWND window);
  void OnPaint(HWND window);
  void DrawGap(DibImage& buffer, const RECT& rect, DibImage* gap);
  // The page's right-most columns over the gap, fading while the strip moves.
  void DrawPageEdge(DibImage& buffer, const DibImage& picture, int x, BYTE alpha);
  int StartX() const;
  bool RightButtonDown();
  // Runs on the UI thread through TaskService: the window order and z-order services are the
  // UI thread's.
  void OnUiThread(std::function<void()> work);

  // Runs `read` on the owner while it is attached, else gives `absent`; either thread.
  template <class Read, class Value>
  Value ReadOwner(Read read, Value absent) {
    std::lock_guard<std::mutex> guard(ownerLock_);
    return owner_ ? read(*owner_) : absent;
  }

  // Borrowed; cleared by DetachOwner under ownerLock_, which every use of it holds, since the
  // slide thread reads it while the owner may be going on the UI thread.
  std::mutex ownerLock_;
  TouchSliderOwner* owner_;
  // Looked up when the window is made; the slide thread posts through `tasks_` as well.
  const ComPtr<YzITaskService> tasks_;
  const ComPtr<YzIDirectoryService> directories_;
  mutable std::mutex lock_;  // slides_, motion_, scrollTotal_, lastScrollTime_, startPoint_, images_, the bar layout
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
  std::atomic<bool> pictureBusy_{false};
  std::atomic<bool> abort_{false};
  POINT startPoint_{};
  RECT pageArea_{};
  HWND mainWindow_ = nullptr;  // set by Start before the slide thread reads it
  TouchSliderImages images_;
  bool bookmarkBarSetting_ = false;
  // The search dock is DockManager's, which has no interface yet: it is never hidden, so the
  // strip's top band never makes room for it.
  bool searchDockWasVisible_ = false;
  HWND sliderWindow_ = nullptr;           // the slide thread's
  std::unique_ptr<DibImage> backBuffer_;  // the slide thread's
};

}  // namespace tab
