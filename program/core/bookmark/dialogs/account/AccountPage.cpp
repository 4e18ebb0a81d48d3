/*
 * Places the child pages of the account dialogs and gives them their background. PageBrush draws
 * one themed pixel into a bitmap, turns it into a pattern brush and owns both until it is
 * destroyed, so the brushes it hands out must not be deleted by the caller.
 */
#include "AccountPage.h"

#include "core_library/ServiceLookup.h"

namespace bookmark_dialogs {

HWND PlaceAccountPage(HWND page, HWND parent, int top) {
  if (!page) return nullptr;
  RECT area{}, own{};
  GetClientRect(parent, &area);
  GetWindowRect(page, &own);
  // A page 300 wide in a client area of 400 starts at 50; a page wider than its parent starts at 0
  // instead of off the left edge.
  const int left = (area.right - area.left - (own.right - own.left)) / 2;
  SetWindowPos(page, nullptr, left > 0 ? left : 0, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return page;
}

PageBrush::~PageBrush() {
  if (brush_) DeleteObject(brush_);
  if (bitmap_) DeleteObject(bitmap_);
}

HBRUSH PageBrush::Panel(const DialogFrame& frame) {
  if (!frame.themed()) return nullptr;
  if (brush_) return brush_;
  HDC screen = GetDC(nullptr);
  bitmap_ = CreateCompatibleBitmap(screen, 1, 1);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(dc, bitmap_);
  HTHEME theme = OpenThemeData(frame.window(), u"TASKDIALOG");
  RECT pixel{0, 0, 1, 1};
  if (theme) {
    DrawThemeBackground(theme, dc, 1 /* primary panel */, 0, &pixel, nullptr);
    CloseThemeData(theme);
  }
  // The bitmap has to leave the device context before that is deleted and the brush is made from
  // it.
  SelectObject(dc, previous);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  brush_ = CreatePatternBrush(bitmap_);
  return brush_;
}

INT_PTR PageBrush::Answer(const DialogFrame& frame, HDC dc) {
  if (HBRUSH panel = Panel(frame)) {
    // Text is drawn without its own background, so that the panel shows behind it.
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<INT_PTR>(panel);
  }
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace bookmark_dialogs
