// The library's tool bars: wrappers of the common-controls tool bar that draw their buttons
// themselves through NM_CUSTOMDRAW, so that buttons can be skinned by the host's skin module,
// carry drop-down arrows, show a label to the right of the image, take their images from
// per-state image lists and ask the parent for images chosen at run time (message
// WM_TOOLBAR_QUERYIMAGE). Every button carries a YIToolBarButtonData in its item data. The
// parent passes the tool bar's custom-draw notifications to CustomDraw and answers with its
// result.
//
// YToolBar draws with the control's own image lists; YToolBarEx keeps normal, hot and disabled
// lists of its own (and host image lists for image type 1) and swallows mixed right and left
// clicks over a hot button; YToolBarEx2 adds glass and customizing modes and double-buffered
// painting; YToolBarEx3 keeps per-state text colour, background colour and font in a property
// map. The host derives from YToolBarEx3 and places these virtual members in its own tables, so
// their order is part of the interface.
//
// UI thread. Image list handles are borrowed; YToolBarEx holds a reference on each host image
// list it keeps. Fonts stored in the property map are not destroyed.
#pragma once

#include <map>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YWnd.h"
#include "platform/commctrl.h"

class YIImageListEx;

// Sent to the parent for a button whose image index is 1000: WPARAM the NMTBCUSTOMDRAW, LPARAM
// the RECT where the image goes; the answer is the index to draw, or negative for none.
#define WM_TOOLBAR_QUERYIMAGE 0x0CAD

class YYX_API YToolBar : public YWnd {
 public:
  YToolBar();
  ~YToolBar() override;

  using YWnd::Create;
  virtual bool Create(DWORD style, const RECT* rect, HWND parent, UINT id);

  // True when the result was produced: only NM_CUSTOMDRAW from this tool bar is answered.
  bool CustomDraw(UINT code, NMTBCUSTOMDRAW* draw, LRESULT* result);
  // The advance width of the drop-down arrow glyph, measured once.
  int GetDropDownWidth();
  // Forgets the measured arrow width after system metrics or colours changed.
  void UpdateSysColor();
  bool IsAutoHideDropDown();
  // While set, drop-down arrows show only when the host's client asks for them.
  void AutoHideDropDown(bool hide);

 protected:
  int m_nDropDownWidth;
  bool m_bAutoHideDropDown;
};

class YYX_API YToolBarEx : public YWnd {
 public:
  YToolBarEx();
  ~YToolBarEx() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual bool CustomDraw(UINT code, NMTBCUSTOMDRAW* draw, LRESULT* result);
  virtual int GetDropDownWidth();
  virtual void UpdateSysColor();
  using YWnd::Create;
  virtual bool Create(DWORD style, const RECT* rect, HWND parent, UINT id);
  virtual bool IsAutoHideDropDown();
  virtual void AutoHideDropDown(bool hide);
  virtual void SetHImageList(HIMAGELIST list);
  virtual void SetHHotImageList(HIMAGELIST list);
  virtual void SetHDisabledImageList(HIMAGELIST list);
  virtual void SetImageListEx(YIImageListEx* list);
  virtual void SetHotImageListEx(YIImageListEx* list);
  virtual void SetDisabledImageListEx(YIImageListEx* list);

 protected:
  int m_nDropDownWidth;
  bool m_bAutoHideDropDown;
  HIMAGELIST m_hImageList;
  HIMAGELIST m_hHotImageList;
  HIMAGELIST m_hDisabledImageList;
  YIImageListEx* m_pImageListEx;
  YIImageListEx* m_pHotImageListEx;
  YIImageListEx* m_pDisabledImageListEx;
};

class YYX_API YToolBarEx2 : public YToolBarEx {
 public:
  YToolBarEx2();
  ~YToolBarEx2() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool CustomDraw(UINT code, NMTBCUSTOMDRAW* draw, LRESULT* result) override;
  virtual void SetGlassMode(bool glass, bool glassDropDown);
  virtual void SetCustomizing(bool customizing);

 protected:
  bool m_bGlassMode;
  bool m_bCustomizing;
  bool m_bGlassDropDown;
};

class YYX_API YToolBarEx3 : public YToolBarEx2 {
 public:
  YToolBarEx3();
  ~YToolBarEx3() override;

  bool CustomDraw(UINT code, NMTBCUSTOMDRAW* draw, LRESULT* result) override;
  // Property ids: 1-3 text colour, 4-6 background colour, 7-9 font (HFONT), each of the
  // states 1 normal, 2 disabled, 3 hot. Values are pointer-sized and not owned.
  virtual void* SetProperty(UINT id, void* value);
  virtual bool GetProperty(UINT id, void** value);
  virtual void* RemoveProperty(UINT id);
  virtual void SetTextColor(int state, COLORREF color);
  virtual bool GetTextColor(int state, COLORREF* color);
  virtual void SetBackgroundColor(int state, COLORREF color);
  virtual bool GetBackgroundColor(int state, COLORREF* color);
  using YWnd::SetFont;
  using YWnd::GetFont;
  virtual void SetFont(int state, HFONT font);
  virtual bool GetFont(int state, HFONT* font);

 protected:
  std::map<UINT, void*> m_properties;
};
