// The tab bar's top-level form: the native window that the plug-in re-parents into the core's
// main window, which places and sizes it as part of its layout. It fills itself with the bar's
// background and holds the tab strip frame. UI thread; the form owns its window.
#pragma once

#include <memory>
#include <string>

#include "images/ThumbnailCache.h"
#include "layout/DoubleTypes.h"
#include "tabbar/TabbarFrame.h"
#include "platform/user.h"

class TTabbarImageRes;

class TTabbarParentForm {
 public:
  // Creates the window (a hidden popup, 53 pixels high) over the main window's screen, with the
  // thumbnail cache in `cacheDir` (ending with a delimiter).
  TTabbarParentForm(TTabbarImageRes* imageRes, IServiceCoreWrap* serviceCore, HWND mainWindow, std::u16string cacheDir);
  ~TTabbarParentForm();
  TTabbarParentForm(const TTabbarParentForm&) = delete;
  TTabbarParentForm& operator=(const TTabbarParentForm&) = delete;

  HWND Handle() const { return window_; }
  // The tab strip frame's rectangle in screen coordinates.
  TRectD GetChildFrameRect() const;
  TTabImageCacheMgr& Thumbnails() { return thumbnails_; }
  TTabbarFrame* ChildFrame() const { return frame_.get(); }
  // Writes the thumbnails of the open tabs that the wrapper's tab model lists.
  void SaveThumbnailCache(IServiceCoreWrap* wrap);

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();

  TTabbarImageRes* imageRes_;  // borrowed from the plug-in object
  TTabImageCacheMgr thumbnails_;
  std::unique_ptr<TTabbarFrame> frame_;
  HWND window_ = nullptr;
};

// The height of the bar, in pixels at any DPI.
inline constexpr int kTabbarHeight = 53;
