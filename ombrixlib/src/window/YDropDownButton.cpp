#include "ombrixlib/YDropDownButton.h"

#include <cstdlib>

#include "platform/gdi.h"

YDropDownButton::YDropDownButton() : m_bSkinEnabled(true) {}
YDropDownButton::~YDropDownButton() = default;

void YDropDownButton::DrawNormalButton(DRAWITEMSTRUCT* item, YButtonState* state) {
  DrawNormalFace(item, state, m_bSkinEnabled);
}

void YDropDownButton::DrawFlatButton(DRAWITEMSTRUCT* item, YButtonState* state) {
  DrawFlatFace(item, state, m_bSkinEnabled);
}

bool YDropDownButton::DrawItem(int id, DRAWITEMSTRUCT* item) {
  if (!YButtonEx::DrawItem(id, item)) return false;
  HDC dc = item->hDC;
  // The arrow glyph of "Marlett" at 10 points.
  const int height = -std::abs(::GetDeviceCaps(dc, LOGPIXELSY) * 100 / 720);
  HFONT font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Marlett");
  HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
  RECT rect{};
  ::GetClientRect(m_hWnd, &rect);
  rect.right -= 3;
  ::DrawTextW(dc, u"6", 1, &rect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  if (previous) ::SelectObject(dc, previous);
  if (font) ::DeleteObject(font);
  return true;
}

void YDropDownButton::EnableSkin(bool enable) { m_bSkinEnabled = enable; }
