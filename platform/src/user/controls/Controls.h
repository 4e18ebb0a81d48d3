// What the system's own controls (button, edit, list box, combo box) share: their procedures
// for the system class table, the WM_COMMAND notification of the parent, and the item list that
// list boxes and combo boxes share. Each runs on the window's thread.
#pragma once

#include <memory>

#include "user/windows/UserState.h"

namespace tw::user {

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Tells the control's parent about it with WM_COMMAND and the notification code. No lock held.
inline void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  const int id = GetDlgCtrlID(control);
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

// With UserLock() held: a disabled control takes no keyboard or mouse input.
inline bool AcceptsInputLocked(const Window& w) { return !(w.style & WS_DISABLED); }

// The background brush of a control about to paint, asked of its parent with the colour message
// (WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORSTATIC or WM_CTLCOLORBTN). The DC first gets
// the system's defaults, which the parent may change; a parent that answers no brush leaves the
// defaults and their brush: the window colour for edits and lists, the button face otherwise.
// No lock held.
HBRUSH ControlBackground(HWND control, HDC dc, UINT colourMessage);

// Draws a child control's own border (the platform gives child windows no non-client area): a
// 1 px frame for WS_BORDER, a sunken 2 px edge for WS_EX_CLIENTEDGE. Answers the rectangle
// inside it. No lock held.
RECT DrawControlBorder(HWND control, HDC dc, RECT rect);

// The DC a control paints into: the one WM_PAINT brings in wParam (as WM_PRINTCLIENT does), or
// the window's own between BeginPaint and EndPaint; null for a hidden control's own paint.
class ControlPaintDc {
 public:
  ControlPaintDc(HWND control, WPARAM given);
  ~ControlPaintDc();
  ControlPaintDc(const ControlPaintDc&) = delete;
  ControlPaintDc& operator=(const ControlPaintDc&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND control_;
  HDC dc_;
  bool own_;
  PAINTSTRUCT paint_{};
};

// The control's font, else the default GUI font, selected into the DC for the object's life.
class SelectedControlFont {
 public:
  SelectedControlFont(HDC dc, HFONT font);
  ~SelectedControlFont();
  SelectedControlFont(const SelectedControlFont&) = delete;
  SelectedControlFont& operator=(const SelectedControlFont&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// The height of the control's font (the default GUI font when null) on its window. No lock held.
int ControlFontHeight(HWND control, HFONT font);

// The item messages of list boxes and, with `combo`, of combo boxes (whose messages map onto the
// list box ones); any other message goes to the default procedure. No lock held.
LRESULT ItemsMessage(const std::shared_ptr<Window>& w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                     bool combo);

}  // namespace tw::user
