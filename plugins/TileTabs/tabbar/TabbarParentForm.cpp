#include "tabbar/TabbarParentForm.h"

#include "framework/AnimationDriver.h"
#include "framework/ResourceReleaser.h"
#include "framework/WindowClass.h"
#include "images/TabbarImageRes.h"
#include "platform/gdi.h"

namespace {

constexpr char16_t kFormClass[] = u"TTabbarParentForm";
constexpr COLORREF kBarBackground = RGB(222, 226, 232);  // without the skin's background

void UnregisterFormClass() { UnregisterClassW(kFormClass, nullptr); }

bool RegisterFormClass(WNDPROC procedure) {
  const TWindowClassRegistration made = RegisterWindowClassOnce(kFormClass, procedure, LoadCursorW(nullptr, IDC_ARROW));
  // The class goes with the module's last window, so that the module can unload.
  if (made == TWindowClassRegistration::Registered) RegisterReleaseOnLastUse(&UnregisterFormClass);
  return made != TWindowClassRegistration::Failed;
}

}  // namespace

TTabbarParentForm::TTabbarParentForm(TTabbarImageRes* imageRes, IServiceCoreWrap* serviceCore, HWND mainWindow,
                                     std::u16string cacheDir)
    : imageRes_(imageRes), thumbnails_(std::move(cacheDir)) {
  // Before the bar's first animation; a second bar (or the cabinet icon bar) finds it installed.
  InstallAnimationDriver();
  if (!RegisterFormClass(&TTabbarParentForm::WindowProc)) return;
  RECT main{};
  if (mainWindow) GetWindowRect(mainWindow, &main);
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kFormClass, u"", WS_POPUP | WS_CLIPCHILDREN, main.left, main.top,
                            main.right - main.left, kTabbarHeight, nullptr, nullptr, nullptr, this);
  if (window_) frame_ = std::make_unique<TTabbarFrame>(imageRes_, serviceCore, window_, &thumbnails_);
}

TTabbarParentForm::~TTabbarParentForm() {
  frame_.reset();
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

TRectD TTabbarParentForm::GetChildFrameRect() const {
  RECT client{};
  if (!window_ || !GetClientRect(window_, &client)) return {};
  POINT topLeft{0, 0};
  ClientToScreen(window_, &topLeft);
  return BoundsD(topLeft.x, topLeft.y, client.right, client.bottom);
}

void TTabbarParentForm::SaveThumbnailCache(IServiceCoreWrap* wrap) {
  std::vector<std::u16string> open, privateIds;
  CollectTabIds(wrap, &open, &privateIds);
  thumbnails_.SaveThumbnailCache(open, privateIds);
}

void TTabbarParentForm::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  RECT client{};
  GetClientRect(window_, &client);
  TBitmap* back = imageRes_ ? imageRes_->Image(u"TabbarBack") : nullptr;
  if (frame_) {
    frame_->Paint(dc, client);
  } else if (back) {
    Gdiplus::Graphics graphics(dc);
    graphics.DrawImage(back, Gdiplus::Rect(0, 0, client.right, client.bottom));
  } else {
    HBRUSH brush = CreateSolidBrush(kBarBackground);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  EndPaint(window_, &paint);
}

LRESULT TTabbarParentForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TTabbarParentForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form && message == WM_PAINT) {
    form->Paint();
    return 0;
  }
  if (form && form->frame_) {
    if (message == WM_LBUTTONDOWN) {
      form->frame_->OnMouseDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    }
    if (message == WM_SIZE) form->frame_->layoutSubviews(false);
  }
  // The main window took the form's window with it: the strip and its tabs go now, so that
  // nothing of the tab model outlives the window that showed it.
  if (form && message == WM_NCDESTROY) {
    form->frame_.reset();
    form->window_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}
