// YSpliter: a 6-pixel bar at one edge of a panel window (its target and parent). Dragging it
// shows a hatched feedback bar over the host's main window and, on release, tells the target
// the new edge position with window messages; the target resizes itself and calls
// OnSizeChange. UI thread only; owns the feedback bar's window.
#pragma once

#include "ombrixlib/YWnd.h"

// Sent to the target: a drag starts; a drag ended with a release (WPARAM: the new edge's screen
// coordinate); every drag has ended (release or cancel).
#define YSPLITER_DRAG_START 0x101C
#define YSPLITER_DRAG_DROP (WM_USER + 500)
#define YSPLITER_DRAG_END 0x101D

class YYX_API YSpliter : public YWnd {
 public:
  // Where the bar sits on the target: left, right, top or bottom edge.
  enum { STYLE_LEFT = 0, STYLE_RIGHT = 1, STYLE_TOP = 2, STYLE_BOTTOM = 3 };
  static constexpr int kThickness = 6;

  YSpliter();
  ~YSpliter() override;

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  using YWnd::Create;
  bool Create(HWND target);
  void SetStyle(unsigned style);
  void OnSizeChange(int width, int height);

 protected:
  HWND m_hWndTarget;
  HWND m_hWndMain;
  YWnd m_wndBar;
  bool m_bDragging;
  unsigned m_nStyle;
  int m_nOffset;

 private:
  bool Vertical() const;  // the bar moves left and right
  void SetSizingCursor();
  void EndDrag();
  void Paint(HDC dc);
};
