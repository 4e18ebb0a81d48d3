// The tab bar's top-level form: the native window that the plug-in re-parents into the core's
// main window, which places and sizes it as part of its layout. It fills itself with the bar's
// background, holds the tab strip frame and hands it the pointer; its two hooks on the UI thread
// bring the wheel to the strip wherever the focus is and the touch messages to the frame, and
// its empty parts let hits through to the main window. One form lives at a time. UI thread; the
// form owns its window.
#pragma once

#include <memory>
#include <string>

#include "framework/ControlToolTip.h"
#include "images/ThumbnailCache.h"
#include "layout/DoubleTypes.h"
#include "tabbar/TabbarFrame.h"
#include "platform/user.h"

class IDropTarget;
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
  // This form's window or one inside it.
  bool IsSelfWindow(HWND window) const;
  // Whether a hit at the screen point goes to the window below.
  bool IsHitTestTranparent(int x, int y) const;
  // The first touch record of a WM_TOUCH message, to the frame.
  void HandleTouchMessage(WPARAM wParam, LPARAM lParam);
  // The buttons' tips while the window shows, where the buttons are now.
  void UpdateToolTip();
  TCustomControlToolTip* ToolTip() const { return ToolTip_.get(); }
  // The bar's bottom line: the light one when a bar follows below it (the bookmark bar or the
  // cabinet bar), else the normal one.
  void UpdateRebarBorder();
  TBitmap* RebarBorder() const { return rebarBorder_; }

  // The tab group bar, which comes with its own piece: until then it never shows.
  bool ShowingTabgroupBar() const { return false; }
  void ShowTabGroupbar() {}
  void HideTabGroupbar() {}
  void UpdateActiveGroup() {}
  void EditGroupTitle() {}
  void HideEditAndUpdateTitle(bool) {}
  void InitGroupButtons() {}

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT WheelRedirectHookProc(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT SentMessageHookProc(int code, WPARAM wParam, LPARAM lParam);
  void InstallHooks();
  void RemoveHooks();
  void Paint();
  // The pointer's messages to the frame; true when handled.
  bool HandlePointer(UINT message, WPARAM wParam, LPARAM lParam);
  void BuildRebarBorders();
  // Links and files dropped anywhere on the form open in new tabs.
  void RegisterDropTarget();
  void RevokeDropTarget();
  tw::ComRef<IDropTarget> dropTarget_;
  bool trackingLeave_ = false;
  ComPtr<IServiceCoreWrap> serviceCore_;
  std::unique_ptr<TCustomControlToolTip> ToolTip_;
  bool ShowingToolTip_ = false;
  std::unique_ptr<TBitmap> RebarBorderBitmap_, RebarBorderBitmapLight_;
  TBitmap* rebarBorder_ = nullptr;

  TTabbarImageRes* imageRes_;  // borrowed from the plug-in object
  TTabImageCacheMgr thumbnails_;
  std::unique_ptr<TTabbarFrame> frame_;
  HWND window_ = nullptr;
};

// The height of the bar, in pixels at any DPI.
inline constexpr int kTabbarHeight = 53;
