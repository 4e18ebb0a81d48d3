// YButton and YButtonEx: a push button made owner-drawn, painted in the host's skin when the
// skin module has button pictures, else in the visual-styles theme, else in the classic look,
// with a hover ("hot") look that a 10 ms timer follows while the pointer is over it. A button
// shows its caption, an image (an image-list entry, an icon or, for YButtonEx, an entry of the
// host's YIImageListEx), or both. The owner hands every WM_DRAWITEM to DrawItem.
//
// YButtonEx makes its drawing steps virtual so that derived buttons replace them; the order of
// its virtual operations is part of the interface. YButton has the same behaviour with plain
// drawing steps.
//
// UI thread only. Neither owns the image list or the icon; YButtonEx holds a reference to its
// YIImageListEx.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YWnd.h"
#include "platform/commctrl.h"

class YIImageListEx;
struct YButtonDrawing;

// The state handed to the drawing steps, read from a DRAWITEMSTRUCT's itemState.
class YYX_API YButtonState {
 public:
  YButtonState();
  virtual ~YButtonState();

  bool m_bPressed;          // ODS_SELECTED
  bool m_bFocused;          // ODS_FOCUS
  bool m_bDisabled;         // ODS_DISABLED
  bool m_bShowFocusRect;    // no ODS_NOFOCUSRECT
  DWORD m_dwReserved;
};

class YYX_API YButton : public YWnd {
 public:
  // Image sources.
  enum { kImageList = 0, kIcon = 1, kNoImage = 2 };

  YButton();
  ~YButton() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool Install(HWND window) override;
  bool Uninstall() override;
  using YWnd::Create;
  virtual bool Create(const WCHAR* caption, UINT style, RECT* rect, HWND parent, UINT id);
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual bool OnEraseBkgnd(HDC dc);

  void DrawTheIcon(HWND window, HDC* dc, int hasText, RECT* itemRect, RECT* textRect, int pressed, int disabled);
  void DrawNormalButton(DRAWITEMSTRUCT* item, YButtonState* state);
  void DrawFlatButton(DRAWITEMSTRUCT* item, YButtonState* state);
  void DrawTheTitle(DRAWITEMSTRUCT* item, YButtonState* state);
  // False when the request is for another control.
  bool DrawItem(int id, DRAWITEMSTRUCT* item);
  void SetIcon(HICON icon);
  void SetImageList(HIMAGELIST list, int index);
  void SetFlatStyle(bool flat);
  bool IsFlatStyle();

 protected:
  friend struct YButtonDrawing;

  bool m_bTimer;
  bool m_bFlat;
  int m_nImageSource;
  HIMAGELIST m_hImageList;
  int m_nImageIndex;
  HICON m_hIcon;
  bool m_bHot;
};

class YYX_API YButtonEx : public YWnd {
 public:
  // Image sources.
  enum { kImageList = 0, kIcon = 1, kImageListEx = 2, kNoImage = 3 };

  YButtonEx();
  ~YButtonEx() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool Install(HWND window) override;
  bool Uninstall() override;
  using YWnd::Create;

  virtual void DrawTheIcon(HWND window, HDC* dc, int hasText, RECT* itemRect, RECT* textRect, int pressed,
                           int disabled);
  virtual void DrawNormalButton(DRAWITEMSTRUCT* item, YButtonState* state);
  virtual void DrawFlatButton(DRAWITEMSTRUCT* item, YButtonState* state);
  virtual void DrawTheTitle(DRAWITEMSTRUCT* item, YButtonState* state);
  // False when the request is for another control.
  virtual bool DrawItem(int id, DRAWITEMSTRUCT* item);
  virtual void SetIcon(HICON icon);
  virtual void SetImageList(HIMAGELIST list, int index);
  virtual void SetFlatStyle(bool flat);
  virtual bool IsFlatStyle();
  virtual bool Create(const WCHAR* caption, UINT style, RECT* rect, HWND parent, UINT id);
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual bool OnEraseBkgnd(HDC dc);
  // Takes a reference to the new list and lets go of the old one.
  virtual void SetImageListEx(YIImageListEx* list, int index);

 protected:
  friend struct YButtonDrawing;

  // The faces behind DrawNormalButton and DrawFlatButton, for derived buttons that may leave
  // the skin's pictures out.
  void DrawNormalFace(DRAWITEMSTRUCT* item, YButtonState* state, bool useSkin);
  void DrawFlatFace(DRAWITEMSTRUCT* item, YButtonState* state, bool useSkin);

  bool m_bTimer;
  bool m_bFlat;
  int m_nImageSource;
  HIMAGELIST m_hImageList;
  int m_nImageIndex;
  HICON m_hIcon;
  bool m_bHot;
  YIImageListEx* m_pImageListEx;
};
