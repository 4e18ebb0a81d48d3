/*
 * Wraps the common progress bar control and lets a skin take over its drawing. With a skin, the
 * erase step lays down the background and the paint step puts the indicator over it; without one,
 * both messages go to the base class. The control itself keeps range and position, and painting
 * asks it for them each time.
 */
#include "ombrixlib/YProgressBar.h"

#include <algorithm>

#include "window/HostModules.h"
#include "core_library/RefHolder.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"

YProgressBar::YProgressBar() = default;
YProgressBar::~YProgressBar() = default;

bool YProgressBar::Create(DWORD style, const RECT* rect, HWND parent, UINT id) {
  if (!YWnd::Create(PROGRESS_CLASSW, u"", style, rect, parent, id)) return false;
  UpdateSysColor();
  return true;
}

bool YProgressBar::UseSkin() {
  ComPtr<YISkinManager> skin = SkinModule();
  return skin && skin->HasProgressBarSkin();
}

// The static edge is dropped when a skin or a loaded theme draws the bar, and set otherwise. It is
// a window style, so nothing happens before the window exists; Create calls this once it does.
void YProgressBar::UpdateSysColor() {
  if (!m_hWnd) return;
  YThemeManager* themes = YyxGetThemeManager();
  const LONG exStyle = ::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
  if (UseSkin() || (themes && themes->IsLoaded()))
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, exStyle & ~WS_EX_STATICEDGE);
  else
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, exStyle | WS_EX_STATICEDGE);
}

LRESULT YProgressBar::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && UseSkin()) {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(window, &ps);
    if (dc) OnPaint(dc);
    ::EndPaint(window, &ps);
    return 0;
  }
  if (message == WM_ERASEBKGND && UseSkin()) return OnEraseBkgnd(reinterpret_cast<HDC>(wParam)) ? 1 : 0;
  return YWnd::WndProc(window, message, wParam, lParam);
}

bool YProgressBar::OnEraseBkgnd(HDC dc) {
  ComPtr<YISkinManager> skin = SkinModule();
  if (!skin || !skin->HasProgressBarSkin()) return false;
  RECT client{};
  GetClientRect(&client);
  skin->DrawProgressBar(dc, &client);
  return true;
}

void YProgressBar::OnPaint(HDC dc) {
  ComPtr<YISkinManager> skin = SkinModule();
  if (!skin) return;
  RECT client{};
  GetClientRect(&client);
  // With position 30 and upper limit 200 the share is 30 * 100 / 200 = 15. The 64-bit type keeps
  // the product from overflowing.
  const long long position = ::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0);
  const long long upper = ::SendMessageW(m_hWnd, PBM_GETRANGE, FALSE, 0);
  // An empty range shows no progress rather than dividing by zero; a range reaching below 0
  // must not hand the skin a share outside 0 to 100.
  const long long share = upper > 0 ? position * 100 / upper : 0;
  const int percent = static_cast<int>(std::clamp<long long>(share, 0, 100));
  skin->DrawProgressBarIndicator(dc, &client, percent);
}
