// YStatusBar and YStatusBarEx: the system status bar, painted whole by the host's skin when the
// skin has status-bar pictures (double-buffered: background and pane frames from the skin,
// pane 0 with the bar's own text and icon, panes from 2 on by the host's pane objects), with
// clicks on panes reported to the parent by one message the owner chooses. YStatusBarEx adds
// an image for pane 0, owns its icon, clips owner-drawn panes and skips very narrow panes.
// Pane 1 is never drawn by the library. UI thread only.
#pragma once

#include "ombrixlib/YDC.h"
#include "ombrixlib/YWnd.h"
#include "platform/user/owner_draw.h"

class YIImage;
class YISkinImages;
class YIStatusBarItemData4;

// The host's status-bar item manager module ("statusbaritemmanager.yx"): the pane objects drawn
// from pane 2 on. The host has no such module built in and answers null for its id, so those
// panes stay empty.
class YIStatusBarItemManager : public IUnknown {
 public:
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  // The pane object's interface with a new reference, or null.
  virtual YIStatusBarItemData4* STDMETHODCALLTYPE GetItem(int index) = 0;
};
TW_DECLARE_INTERFACE_ID(YIStatusBarItemManager, "C9BA3DE5-DCCE-4EF1-A61F-532ED7A21CE4")
template <class B>
struct YStatusBarWork;  // the painting and click code both bars share

// What the notify message's WPARAM points to while it is sent (LPARAM is 0).
struct YStatusBarClick {
  int nPane;    // -1: the icon or image area of pane 0
  int nButton;  // 1 left, 0 right
  RECT rcPane;  // screen coordinates
};

class YYX_API YStatusBar : public YWnd {
 public:
  YStatusBar();
  ~YStatusBar() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual bool OnEraseBkgnd(HDC dc);
  virtual void OnSize(UINT type, int width, int height);
  virtual void OnPaint(HDC dc);
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnRButtonDown(UINT flags, POINT point);
  virtual bool UseSkin();
  using YWnd::Create;
  virtual bool Create(DWORD style, const RECT* rect, HWND parent, UINT id);

  bool DrawItem(DRAWITEMSTRUCT* item);
  void DrawPane(HDC dc, RECT* rect, int pane);
  void SetIcon(HICON icon);  // not owned
  void SetNotifyMessage(UINT message);
  void SetProgressBarState(int state);
  void UpdateSysColor();

 protected:
  template <class B>
  friend struct YStatusBarWork;
  UINT m_uNotifyMessage;
  int m_nProgressBarState;
  HICON m_hIcon;
  YMemDC m_memDC;
};

class YYX_API YStatusBarEx : public YWnd {
 public:
  YStatusBarEx();
  ~YStatusBarEx() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual bool DrawItem(DRAWITEMSTRUCT* item);
  virtual void UpdateSysColor();
  virtual bool OnEraseBkgnd(HDC dc);
  virtual void OnSize(UINT type, int width, int height);
  virtual void OnPaint(HDC dc);
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnRButtonDown(UINT flags, POINT point);
  virtual bool UseSkin();
  virtual void DrawPane(HDC dc, RECT* rect, int pane);
  using YWnd::Create;
  virtual bool Create(DWORD style, const RECT* rect, HWND parent, UINT id);
  virtual void SetNotifyMessage(UINT message);
  virtual void SetProgressBarState(int state);
  // The bar takes the icon over (destroying the one it replaces) and drops the image.
  virtual void SetIcon(HICON icon);
  virtual void SetImage(YIImage* image);

 protected:
  template <class B>
  friend struct YStatusBarWork;
  UINT m_uNotifyMessage;
  int m_nProgressBarState;
  HICON m_hIcon;  // owned
  YMemDC m_memDC;
  YIImage* m_pImage;         // one reference held
  YISkinImages* m_pDrawing;  // one reference held
};
