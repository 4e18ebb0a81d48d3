#include "PortalFieldBackdrop.h"

#include "PortalFieldSkin.h"
#include "PortalFieldWindow.h"
#include "TabModelSupport.h"
#include "core_library/DibImage.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIControl.h"
#include "core_library/YzIEventService.h"

namespace portal_field {
namespace {

constexpr UINT_PTR kFadeTimer = 1;
int S(int length) { return ScaleByDpi(length); }

// The picture in nine slices over the rectangle: corners `cornerWidth` x `cornerHeight` as they
// are, the edges and the middle stretched between them, all at the constant alpha.
void DrawNineSlices(HDC dc, const RECT& r, const DibImage& picture, int cornerWidth, int cornerHeight, BYTE alpha) {
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  const int cw = std::min(cornerWidth, picture.width / 2), ch = std::min(cornerHeight, picture.height / 2);
  const int xs[4] = {0, cw, picture.width - cw, picture.width};
  const int ys[4] = {0, ch, picture.height - ch, picture.height};
  const int xd[4] = {int(r.left), int(r.left) + cw, int(r.right) - cw, int(r.right)};
  const int yd[4] = {int(r.top), int(r.top) + ch, int(r.bottom) - ch, int(r.bottom)};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      const int width = xd[column + 1] - xd[column], height = yd[row + 1] - yd[row];
      const int sourceWidth = xs[column + 1] - xs[column], sourceHeight = ys[row + 1] - ys[row];
      if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) continue;
      AlphaBlend(dc, xd[column], yd[row], width, height, picture.dc, xs[column], ys[row], sourceWidth, sourceHeight,
                 blend);
    }
}

// Where the tab strip's tabs end on the screen, when the tab strip is there.
bool TabBarRight(int* right) {
  auto control = PluginByName<YzIControl>("TileTabsPlugin");
  INT value = 0;
  if (!control || FAILED(control->GetContentRight(&value))) return false;
  *right = value;
  return true;
}

}  // namespace

ComPtr<PortalFieldBackdrop> PortalFieldBackdrop::Make(PortalFieldWindow* field) {
  return ComPtr<PortalFieldBackdrop>::Adopt(new PortalFieldBackdrop(field));
}

bool PortalFieldBackdrop::CreateBackdrop(HWND main) {
  if (Window()) return true;
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  AddMessageHandler(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(MA_NOACTIVATE); });
  AddMessageHandler(WM_SHOWWINDOW, [this](HWND, UINT, WPARAM shown, LPARAM) {
    OnShow(shown != 0);
    return LRESULT(0);
  });
  AddMessageHandler(WM_TIMER, [this](HWND, UINT, WPARAM timer, LPARAM) {
    if (timer == kFadeTimer) OnFadeStep();
    return LRESULT(0);
  });
  AddMessageHandler(WM_SIZE, [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Redraw();
    return DefWindowProcW(window, message, wParam, lParam);
  });
  return CreateWithClass(WS_EX_LAYERED, u"YzPortalFieldBackdrop", u"", WS_POPUP, main);
}

void PortalFieldBackdrop::OnShow(bool shown) {
  if (!shown) {
    alpha_ = 0;
    KillTimer(Window(), kFadeTimer);
    return;
  }
  alpha_ = field_->mode == 1 ? 255 : 0;
  Redraw();
  if (field_->mode == 1)
    FireSoftKeyboard();
  else
    SetTimer(Window(), kFadeTimer, kFadeInterval, nullptr);
}

void PortalFieldBackdrop::OnFadeStep() {
  alpha_ = BYTE(std::min(255, alpha_ + kFadeStep));
  Redraw();
  if (alpha_ < 255) return;
  KillTimer(Window(), kFadeTimer);
  field_->Layout();  // the drop-down may show now
  SetWindowPos(Window(), field_->Window(), 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  FireSoftKeyboard();
}

void PortalFieldBackdrop::FireSoftKeyboard() {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  auto parameters = tab::MakeParameters({{u"visible", u"true"}});
  events->FireEvent(u"PortalField.SoftKeyboard", u"", parameters.Get(), false, false, nullptr);
}

void PortalFieldBackdrop::Redraw() {
  if (!Window()) return;
  RECT client{};
  GetClientRect(Window(), &client);
  const int width = std::max<int>(client.right, 1), height = std::max<int>(client.bottom, 1);
  DibImage image;
  image.Create(width, height);
  DibImage left, background;
  if (SUCCEEDED(left.LoadFileDirect(PortalFieldSkinFile(u"FieldStretchedBackgroundLeft.png").c_str())))
    AlphaBlend(image.dc, S(4), 0, S(25), std::min(S(54), height), left.dc, 0, 0, left.width, left.height,
               BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  if (SUCCEEDED(background.LoadFileDirect(PortalFieldSkinFile(u"SearchServicesBackground.png").c_str())))
    DrawNineSlices(image.dc, RECT{0, S(54), width, height}, background, S(35), S(40), alpha_);
  if (HBITMAP bitmap = image.CopyToBitmap()) {
    UpdateLayeredWindowInPlace(Window(), bitmap, width, height, 255);
    DeleteObject(bitmap);
  }
  // Only where the backdrop draws: a display without a compositor shows the transparent rest
  // as black over the main window instead of what lies below. The field window covers all
  // but the backdrop's left strip, its left shadow and its lower shadow.
  HRGN region = CreateRectRgn(S(4), 0, S(4) + S(25), std::min(S(54), height));
  if (field_->mode != 1) {
    // The lower band starts under the field window's rounded bottom edge, which its region leaves out.
    for (const RECT& shadow : {RECT{0, S(54), S(25), height}, RECT{0, height - S(25) - S(4), width, height}}) {
      HRGN part = CreateRectRgnIndirect(&shadow);
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
    }
  }
  RECT place{};
  GetWindowRect(Window(), &place);
  if (int tabsRight = 0; TabBarRight(&tabsRight) && tabsRight < place.left + S(20)) {
    HRGN cut = CreateRectRgn(0, 0, S(20), S(54));
    CombineRgn(region, region, cut, RGN_DIFF);
    DeleteObject(cut);
  }
  SetWindowRgn(Window(), region, TRUE);
}

}  // namespace portal_field
