// What the system's controls share when they paint: the colours their parent chooses, their own
// border, the DC of a paint and the font. Runs on the thread that owns the control.
#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "user/controls/Controls.h"

namespace tw::user {

HBRUSH ControlBackground(HWND control, HDC dc, UINT colourMessage) {
  const bool windowFace = colourMessage == WM_CTLCOLOREDIT || colourMessage == WM_CTLCOLORLISTBOX;
  const int face = windowFace ? COLOR_WINDOW : COLOR_BTNFACE;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(face));
  SetBkMode(dc, OPAQUE);
  HWND parent = GetParent(control);
  if (parent) {
    const LRESULT brush = SendMessageW(parent, colourMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    if (brush) return reinterpret_cast<HBRUSH>(brush);
  }
  return GetSysColorBrush(face);
}

RECT DrawControlBorder(HWND control, HDC dc, RECT rect) {
  if (GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
    DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else if (GetWindowLongPtrW(control, GWL_STYLE) & WS_BORDER) {
    FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&rect, -1, -1);
  }
  return rect;
}

ControlPaintDc::ControlPaintDc(HWND control, WPARAM given)
    : control_(control), dc_(reinterpret_cast<HDC>(given)), own_(given == 0) {
  if (!own_) return;
  BeginPaint(control, &paint_);
  // A hidden control's paint only validates it: showing it asks for a paint again, and until then
  // it must not draw over what stands where it would be.
  dc_ = IsWindowVisible(control) ? paint_.hdc : nullptr;
}

ControlPaintDc::~ControlPaintDc() {
  if (own_) EndPaint(control_, &paint_);
}

SelectedControlFont::SelectedControlFont(HDC dc, HFONT font)
    : dc_(dc), previous_(SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT))) {}

SelectedControlFont::~SelectedControlFont() {
  if (previous_) SelectObject(dc_, previous_);
}

int ControlFontHeight(HWND control, HFONT font) {
  HDC dc = GetDC(control);
  TEXTMETRICW metrics{};
  {
    SelectedControlFont selected(dc, font);
    GetTextMetricsW(dc, &metrics);
  }
  ReleaseDC(control, dc);
  return metrics.tmHeight;
}

}  // namespace tw::user
