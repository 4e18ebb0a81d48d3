// The data object of one status-bar pane: style, width, text, icon, owner drawing and the
// click and menu actions that YStatusBarEx asks each pane for, plus the pane's tool-tip
// interface. The host derives its panes from YStatusBarItemData. COM-style data object with a
// fixed slot order; the count is interlocked, the rest belongs to the UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YDataObject.h"
#include "ombrixlib/YObject.h"
#include "platform/gdi/types.h"

// Pane style bits.
enum YStatusBarPaneStyle : UINT {
  YSBPS_TEXT = 1,        // draw the text of GetPaneText
  YSBPS_ICON = 2,        // draw the 16 x 16 icon of GetPaneIconHandle at the pane's left
  YSBPS_OWNERDRAW = 4,   // only OnPaneDraw is called
  YSBPS_CENTERICON = 8,  // with YSBPS_ICON: the icon is centred horizontally
};

class YIStatusBarItemData4 : public IDispatch {
 public:
  virtual UINT STDMETHODCALLTYPE GetPaneStyle() = 0;
  virtual UINT STDMETHODCALLTYPE GetPaneWidth() = 0;
  // The icon drawn for style bit YSBPS_ICON.
  virtual HICON STDMETHODCALLTYPE GetPaneIconHandle() = 0;
  // A YyxAlloc copy of the text, or null for none.
  virtual void STDMETHODCALLTYPE GetPaneText(WCHAR** text) = 0;
  virtual void STDMETHODCALLTYPE OnPaneDraw(HDC dc, RECT* rect) = 0;
  virtual bool STDMETHODCALLTYPE OnPaneAction() = 0;
  virtual bool STDMETHODCALLTYPE OnPaneMenu() = 0;
  // The pane's window rectangle comes with the call.
  virtual bool STDMETHODCALLTYPE OnPaneActionWithWindowRect(UINT left, UINT top, UINT right, UINT bottom) = 0;
  virtual bool STDMETHODCALLTYPE OnPaneMenuWithWindowRect(UINT left, UINT top, UINT right, UINT bottom) = 0;
  // A slot the library never calls; the deriving class decides what it does.
  virtual UINT_PTR STDMETHODCALLTYPE Reserved1() = 0;
  virtual bool STDMETHODCALLTYPE IsEnableAction() = 0;
  virtual HBITMAP STDMETHODCALLTYPE GetPaneIcon(bool large) = 0;
};
TW_DECLARE_INTERFACE_ID(YIStatusBarItemData4, "1EFBDFDF-C196-427D-A30A-FBFB7B2353C8")
// The ids of the earlier pane interfaces, answered with the same interface.
inline constexpr IID IID_YIStatusBarItemData = tw::GuidFromText("7C25C739-1B8C-4F97-9A2B-D023102298D8");
inline constexpr IID IID_YIStatusBarItemData2 = tw::GuidFromText("7EB75843-7065-4EE1-A5B2-E82D793FD346");
inline constexpr IID IID_YIStatusBarItemData5 = tw::GuidFromText("39CBCF3C-1595-4225-97EB-92776FCF64BA");

class YIToolTip : public IDispatch {
 public:
  // A YyxAlloc copy of the tool tip's text; the library never calls it.
  virtual void STDMETHODCALLTYPE GetToolTipText(WCHAR** text) = 0;
};
TW_DECLARE_INTERFACE_ID(YIToolTip, "8E3CF9C2-92D0-455F-AFFA-D8A1575912AE")

class YYX_API YStatusBarItemData : public YIStatusBarItemData4, public YIToolTip, public YObject {
 public:
  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  UINT STDMETHODCALLTYPE GetPaneStyle() override;
  UINT STDMETHODCALLTYPE GetPaneWidth() override;
  void STDMETHODCALLTYPE GetPaneText(WCHAR** text) override;
  void STDMETHODCALLTYPE OnPaneDraw(HDC dc, RECT* rect) override;
  bool STDMETHODCALLTYPE OnPaneAction() override;
  bool STDMETHODCALLTYPE OnPaneMenu() override;
  // Both ignore the rectangle and call the plain forms, so that a pane overriding only those
  // is still called.
  bool STDMETHODCALLTYPE OnPaneActionWithWindowRect(UINT left, UINT top, UINT right, UINT bottom) override;
  bool STDMETHODCALLTYPE OnPaneMenuWithWindowRect(UINT left, UINT top, UINT right, UINT bottom) override;
  bool STDMETHODCALLTYPE IsEnableAction() override;
  HBITMAP STDMETHODCALLTYPE GetPaneIcon(bool large) override;
  ~YStatusBarItemData() override;

 protected:
  YStatusBarItemData();

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
};
